// Writes the run's shots off the main thread. A shot is an output of the run, not data the game
// keeps, so it is encoded on its own thread and not forced to disk: the frame loop only draws the
// frame and hands the pixels over. `finish` waits for every shot handed over so far and tells
// which could not be written; the runner calls it before it reports the run's outcome.
//
// Owned by the runner; `write` and `finish` are called on the main thread only.
#pragma once

#include <future>
#include <string>
#include <vector>

#include "engine/render/texture.h"

namespace host {

class ShotWriter {
  public:
    struct Outcome {
        int written = 0;
        std::vector<std::string> failed;  // paths, in the order the shots were taken
    };

    ShotWriter() = default;
    ShotWriter(const ShotWriter&) = delete;
    ShotWriter& operator=(const ShotWriter&) = delete;
    ~ShotWriter();

    // Encodes `pixels` (an opaque frame) into `path`. At most kInFlight shots are encoded at
    // once; past that the oldest is waited for first.
    void write(std::string path, mt::PixelBuffer pixels);
    // Waits for every shot handed over; the outcome of those since the last call.
    Outcome finish();

  private:
    static constexpr size_t kInFlight = 4;
    struct Job {
        std::string path;
        std::future<bool> done;
    };
    void settleOldest();

    std::vector<Job> jobs_;
    Outcome outcome_;
};

}  // namespace host
