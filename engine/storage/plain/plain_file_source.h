// The plain file source: opens files of the file system with the system's own calls. It cannot
// see inside an Android app's package; the SDL source is the one the game runs on.
#pragma once

#include <memory>

#include "engine/storage/file_source.h"

namespace mt {

std::unique_ptr<FileSource> createPlainFileSource();

}  // namespace mt
