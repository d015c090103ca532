// Every action family in one include, for game code that builds action trees.
#pragma once

#include "engine/action/action_instant.h"
#include "engine/action/action_interval.h"
#include "engine/action/animate.h"
#include "engine/action/ease.h"
#include "engine/action/look_actions.h"
#include "engine/action/progress_actions.h"
#include "engine/action/repeat.h"
#include "engine/action/sequence.h"
#include "engine/action/targeted_action.h"
#include "engine/action/transform_actions.h"
