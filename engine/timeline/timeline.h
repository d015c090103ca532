// The timeline of a scene file: keyframed position, scale, rotation, opacity and visibility of
// the nodes of the file's tree, and named animations, each a range of frames. Frames run at the
// file's rate (60 per second unless the file says otherwise).
//
// A Timeline is an action: run it on the file's root node (`root->runAction(timeline)`); it
// never finishes by itself and stays until the root's actions are stopped. It shows nothing
// until told to: `gotoFrameAndPause(n)` poses every keyed property at frame n and stops there;
// `play(name, loop)` runs an animation from its first frame: once (ending paused on its last
// frame) or looping (wrapping back to the first frame).
//
// Between keyframes values are linear; visibility steps (it takes the value of the keyframe at
// or before the frame). An animation changes only the properties keyed inside its frame range,
// so playing one animation leaves the nodes of the others where they are.
//
// Ownership: the keyframe data is immutable and shared between clones; nodes are found by path
// from the target when the timeline starts and held weakly (a node that dies is skipped).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/action/action.h"
#include "engine/core/ref.h"

namespace mt {

class Node;

struct TimelineData {
    struct Key {
        int frame = 0;
        float v[2] = {0.f, 0.f};  // x, y (position, scale) or the single value in v[0]
    };
    enum Property { kPosition, kScale, kRotation, kOpacity, kVisible, kPropertyCount };
    struct Track {
        std::string path;                       // from the root, "a/b"; empty: the root itself
        std::vector<Key> keys[kPropertyCount];  // each sorted by frame, frames distinct
    };
    struct Animation {
        std::string name;
        int start = 0;
        int end = 0;
    };
    float fps = 60.f;
    std::vector<Animation> animations;
    std::vector<Track> tracks;
};

class Timeline : public Action {
  public:
    // `data` may be null: an empty timeline without animations.
    static Timeline* create(std::shared_ptr<const TimelineData> data);

    Action* clone() const override;
    void startWithTarget(Node* target) override;
    float step(float dt) override;
    bool isDone() const override { return false; }

    void gotoFrameAndPause(int frame);
    // Unknown names are logged and ignored.
    void play(const std::string& animationName, bool loop);
    bool isPlaying() const { return playing_; }
    // True while the animation of that name runs (not once it has ended paused on its last frame).
    bool isPlaying(const std::string& animationName) const {
        return playing_ && current_ && current_->name == animationName;
    }
    // Playing, it moves and changes the nodes of its tracks; paused, it changes nothing.
    unsigned motion() const override {
        return playing_ ? kMovesX | kMovesY | kLooks | (loop_ ? kForever : 0u) : kIdle;
    }
    int getCurrentFrame() const;
    bool hasAnimation(const std::string& animationName) const;
    float getFrameRate() const { return data_->fps; }

  private:
    Timeline() = default;
    void apply();

    std::shared_ptr<const TimelineData> data_;
    std::vector<WeakPtr<Node>> nodes_;                  // one per track, found at start
    const TimelineData::Animation* current_ = nullptr;  // null: free frame (gotoFrameAndPause)
    double frame_ = 0.0;
    bool playing_ = false;
    bool loop_ = false;
    bool posed_ = false;  // a frame has been asked for: the pose is applied
};

}  // namespace mt
