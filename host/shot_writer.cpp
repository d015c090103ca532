/*
 * Hands each frame to a background encoder and keeps the pending results in a first-in, first-out
 * list, so failed paths are collected in the order of the calls.
 */
#include "host/shot_writer.h"

#include <cstdio>
#include <memory>
#include <utility>

#include "engine/render/png_writer.h"

namespace host {

ShotWriter::~ShotWriter() {
    finish();
}

void ShotWriter::write(std::string path, mt::PixelBuffer pixels) {
    if (jobs_.size() >= kInFlight) settleOldest();
    auto frame = std::make_shared<mt::PixelBuffer>(std::move(pixels));
    // The task has its own copy of the path and shares the pixels, so it needs nothing from the
    // caller's frame; a failed encode removes what it left at the path.
    std::future<bool> done = std::async(std::launch::async, [path, frame] {
        if (mt::writePng(path, *frame, true, false)) return true;
        std::remove(path.c_str());
        return false;
    });
    jobs_.push_back({std::move(path), std::move(done)});
}

void ShotWriter::settleOldest() {
    Job job = std::move(jobs_.front());
    jobs_.erase(jobs_.begin());
    if (job.done.get()) {
        ++outcome_.written;
    } else {
        outcome_.failed.push_back(std::move(job.path));
    }
}

ShotWriter::Outcome ShotWriter::finish() {
    while (!jobs_.empty()) settleOldest();
    return std::exchange(outcome_, Outcome());
}

}  // namespace host
