/*
 * Plays keyframe data on a tree of nodes. play() and gotoFrameAndPause() choose the frame to show,
 * step() moves it on while an animation runs, and they end in apply(), which evaluates the keys at
 * that frame and writes the results to the nodes. The nodes are looked up when the action starts;
 * a frame chosen before that is remembered and shown by startWithTarget().
 */
#include "engine/timeline/timeline.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/scene/node.h"

namespace mt {

namespace {

// Frames are counted in double precision from float frame times; this much below a whole frame
// still counts as that frame, so 30 steps of 1/60 s land on frame 30, not 29.99.
constexpr double kFrameEpsilon = 1e-4;

// One object serves every timeline created without data, so data_ is not null after create() and
// the methods need no test for it.
const std::shared_ptr<const TimelineData>& emptyData() {
    static const std::shared_ptr<const TimelineData> empty = std::make_shared<TimelineData>();
    return empty;
}

// Value of a keyed property at `frame` over keys [begin, end): held before the first and after
// the last key, linear between keys, or stepped (the key at or before the frame).
void evaluate(const TimelineData::Key* begin, const TimelineData::Key* end, double frame, bool stepped,
              float out[2]) {
    // Finds the first key after the frame, so the one before it is the key in force. The range
    // must hold at least one key; apply() skips empty ones.
    const TimelineData::Key* next = std::upper_bound(
        begin, end, frame + kFrameEpsilon, [](double f, const TimelineData::Key& k) { return f < k.frame; });
    if (next == begin || next == end || stepped) {
        const TimelineData::Key& k = next == begin ? *begin : *(next - 1);
        out[0] = k.v[0];
        out[1] = k.v[1];
        return;
    }
    const TimelineData::Key& a = *(next - 1);
    const TimelineData::Key& b = *next;
    float t = static_cast<float>((frame - a.frame) / (b.frame - a.frame));
    // The tolerance can pick a key slightly before it is reached: at 29.99995 the key at 30
    // already counts, and t comes out just below 0.
    t = std::clamp(t, 0.f, 1.f);
    out[0] = a.v[0] + (b.v[0] - a.v[0]) * t;
    out[1] = a.v[1] + (b.v[1] - a.v[1]) * t;
}

}  // namespace

Timeline* Timeline::create(std::shared_ptr<const TimelineData> data) {
    auto* t = new Timeline();
    t->data_ = data ? std::move(data) : emptyData();
    t->autorelease();
    return t;
}

// The clone shares the keyframes but not the current animation, frame or pose.
Action* Timeline::clone() const {
    return create(data_);
}

void Timeline::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    nodes_.clear();
    for (const TimelineData::Track& track : data_->tracks) {
        Node* node = track.path.empty() ? target : target->getChildByPath(track.path);
        if (!node)
            log("timeline: no node \"%s\" under the timeline's root; its keyframes are skipped",
                track.path.c_str());
        // A missing node is stored as null too, because apply() pairs nodes_ with the tracks by
        // index.
        nodes_.emplace_back(node);
    }
    apply();
}

float Timeline::step(float dt) {
    if (!playing_ || !current_) return 0.f;
    frame_ += static_cast<double>(dt) * data_->fps;
    if (frame_ >= current_->end - kFrameEpsilon) {
        // Looping keeps the overshoot: in a range of 10 to 40, frame 43 becomes 10 + fmod(33, 30)
        // = 13 and 40 becomes 10. A range of one frame has length 0, cannot wrap, and stops.
        int length = current_->end - current_->start;
        if (loop_ && length > 0) {
            frame_ = current_->start + std::fmod(frame_ - current_->start, static_cast<double>(length));
            // fmod leaves a value just under the end as it is: 39.99995 stays, though it already
            // counts as frame 40.
            if (frame_ >= current_->end - kFrameEpsilon) frame_ = current_->start;
        } else {
            frame_ = current_->end;
            playing_ = false;
        }
    }
    apply();
    return 0.f;
}

void Timeline::gotoFrameAndPause(int frame) {
    // Without a current animation apply() uses all keys of a track instead of one range.
    current_ = nullptr;
    playing_ = false;
    frame_ = frame;
    posed_ = true;
    apply();
}

void Timeline::play(const std::string& animationName, bool loop) {
    auto it = std::find_if(data_->animations.begin(), data_->animations.end(),
                           [&](const TimelineData::Animation& a) { return a.name == animationName; });
    if (it == data_->animations.end()) {
        log("timeline: no animation \"%s\"", animationName.c_str());
        return;
    }
    // Points into data_, which stays the same object for the timeline's whole life. An unknown
    // name has returned above, so whatever was playing goes on.
    current_ = &*it;
    loop_ = loop;
    playing_ = true;
    frame_ = it->start;
    posed_ = true;
    apply();
}

int Timeline::getCurrentFrame() const {
    return static_cast<int>(std::floor(frame_ + kFrameEpsilon));
}

bool Timeline::hasAnimation(const std::string& animationName) const {
    return std::any_of(data_->animations.begin(), data_->animations.end(),
                       [&](const TimelineData::Animation& a) { return a.name == animationName; });
}

void Timeline::apply() {
    if (!target_ || !posed_) return;
    for (size_t i = 0; i < data_->tracks.size() && i < nodes_.size(); ++i) {
        Node* node = nodes_[i].get();
        if (!node) continue;
        const TimelineData::Track& track = data_->tracks[i];
        for (int p = 0; p < TimelineData::kPropertyCount; ++p) {
            const std::vector<TimelineData::Key>& keys = track.keys[p];
            const TimelineData::Key* begin = keys.data();
            const TimelineData::Key* end = keys.data() + keys.size();
            if (current_) {
                // Only the keys inside the playing animation's range.
                auto inRange = [&](const TimelineData::Key& k) { return k.frame >= current_->start; };
                // With keys at 0, 20, 50 and 80 and a range of 10 to 60, only 20 and 50 remain.
                // Frame 10 then shows the value of key 20, not a blend with key 0.
                begin = std::find_if(begin, end, inRange);
                end = std::find_if(begin, end,
                                   [&](const TimelineData::Key& k) { return k.frame > current_->end; });
            }
            if (begin == end) continue;
            float v[2];
            evaluate(begin, end, frame_, p == TimelineData::kVisible, v);
            switch (p) {
                case TimelineData::kPosition:
                    node->setPosition(v[0], v[1]);
                    break;
                case TimelineData::kScale:
                    node->setScale(v[0], v[1]);
                    break;
                case TimelineData::kRotation:
                    node->setRotation(v[0]);
                    break;
                case TimelineData::kOpacity:
                    node->setOpacity(static_cast<uint8_t>(std::clamp(std::lround(v[0]), 0l, 255l)));
                    break;
                case TimelineData::kVisible:
                    node->setVisible(v[0] != 0.f);
                    break;
            }
        }
    }
}

}  // namespace mt
