// The SDL file source: reads through SDL's file layer (SDL_RWops). On Android SDL_RWFromFile
// opens a relative name inside the app's package (its assets) and an absolute one on the file
// system; elsewhere it opens plain files. The asset root is "" on a phone, so the game's names
// reach the package as they are.
#pragma once

#include <memory>
#include <string>

#include "engine/storage/file_source.h"

struct SDL_RWops;

namespace mt {

std::unique_ptr<FileSource> createSdlFileSource();

// `path` opened through SDL's file layer as the SDL source opens it (a folder is no file), for
// the SDL backends that read a stream themselves (the mixer's sounds). Null when it cannot be
// opened. The caller owns the stream (SDL_RWclose, or a loader that frees its source).
SDL_RWops* openSdlFile(const std::string& path);

}  // namespace mt
