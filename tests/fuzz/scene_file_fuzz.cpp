// Scene files: the node tree and the timeline of one file, the timeline run over its frames.
#include <cstdint>
#include <string>

#include "engine/scene/node.h"
#include "engine/timeline/scene_file.h"
#include "engine/timeline/timeline.h"
#include "fuzz_env.h"

// Loads one input as both a node tree and a timeline, then, only if both came out, moves the
// timeline by hand with seeks and fixed steps.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::setUpEngine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::writeFile("fuzz.csb", data, size);
    mt::RefPtr<mt::Node> root = mt::SceneFile::createNode(path);
    mt::RefPtr<mt::Timeline> timeline = mt::SceneFile::createTimeline(path);
    if (root && timeline) {
        root->runAction(timeline.get());
        for (int frame : {0, 1, 7, 60, 100000}) {
            timeline->gotoFrameAndPause(frame);
            timeline->step(1.f / 30.f);
        }
        for (const char* name : {"exitIn", "exitOut", "animation0", "play", ""}) {
            // Names come from a fixed list, so those the input doesn't define are skipped.
            if (!timeline->hasAnimation(name)) continue;
            timeline->play(name, false);
            // Four half-second steps cover 2 s without looping; the looped play then takes 3 s in
            // a single step.
            for (int i = 0; i < 4; ++i) timeline->step(0.5f);
            timeline->play(name, true);
            timeline->step(3.f);
        }
        // Stops the action while root and timeline are both still held.
        root->stopAllActions();
    }
    fuzz::frames(1);  // the autorelease pool
    return 0;
}
