// The settings benchmarks' writable folder: a fresh one in the working directory (on the disk the
// game's files are on, not a memory file system, so that fsync costs what it costs), made the
// engine's writable folder; removed, with the settings store, when the benchmark ends.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/storage/file_utils.h"
#include "engine/storage/settings.h"

struct BenchFolder {
    BenchFolder() {
        char pattern[] = "./bench-settings-XXXXXX";
        path = std::filesystem::absolute(mkdtemp(pattern));
        mt::FileUtils::getInstance()->setWritablePath(path.string());
    }
    ~BenchFolder() {
        mt::Settings::destroyInstance();
        std::filesystem::remove_all(path);
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;
    std::filesystem::path path;
};
