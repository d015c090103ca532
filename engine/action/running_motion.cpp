/*
 * Folds the motion bits of the actions on a node into one set of flags; a null node gives the
 * defaults, all false.
 */
#include "engine/action/running_motion.h"

#include "engine/action/action.h"
#include "engine/action/action_manager.h"

namespace mt {

RunningMotion runningMotionOf(const Node* node) {
    RunningMotion m;
    if (!node) return m;
    ActionManager::instance().forEachActionOf(node, [&m](const Action& action) {
        const unsigned bits = action.motion();
        // Idle actions leave no mark, not even busy.
        if (bits & Action::kIdle) return;
        const unsigned shape =
            Action::kMovesX | Action::kMovesY | Action::kScales | Action::kTurns | Action::kSkews;
        if (bits & Action::kForever) {
            m.endless = true;
            if (bits & shape) m.loops = true;
            // An endless relative move by (0, 5) sets bobs; one by (5, 5) carries both axis bits
            // and sets neither bobs nor sways.
            const bool byX = (bits & Action::kMovesX) && (bits & Action::kRelative);
            const bool byY = (bits & Action::kMovesY) && (bits & Action::kRelative);
            if (bits & Action::kScales) m.pulses = true;
            if (byY && !(bits & Action::kMovesX)) m.bobs = true;
            if ((byX && !(bits & Action::kMovesY)) || (bits & Action::kSkews)) m.sways = true;
            return;
        }
        m.busy = true;
        if (bits & shape) m.moving = true;
    });
    return m;
}

}  // namespace mt
