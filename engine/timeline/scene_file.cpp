/*
 * Turns a JSON scene document into live engine objects: a tree of nodes and sprites, or the
 * keyframe data behind a Timeline. Both entry points load the document through the same check of
 * its outer form, then hand one member of it, "root" or "timeline", to a strict reader. The
 * readers pass down a path naming the spot being read, and the first rule that fails throws a
 * BrokenFile, which the entry point logs before it returns an empty result. Nothing is kept
 * between calls, so asking for both the tree and the timeline parses the file twice.
 */
#include "engine/timeline/scene_file.h"

#include <jansson.h>

#include <cmath>
#include <memory>
#include <set>

#include "engine/core/log.h"
#include "engine/scene/node.h"
#include "engine/scene/sprite.h"
#include "engine/storage/file_utils.h"
#include "engine/timeline/timeline.h"

namespace mt {

namespace {

// A reason the file cannot be used; thrown while reading and caught at the entry points.
struct BrokenFile {
    std::string what;
};

// Puts the place in the document before the message. The root node is read with an empty path,
// hence "root"; a node "arm" under the root's child "body" shows up as "/body/arm: ...". It never
// returns, so the code after a call may rely on the rule just tested.
[[noreturn]] void broken(const std::string& where, const std::string& what) {
    throw BrokenFile{(where.empty() ? std::string("root") : where) + ": " + what};
}

// Drops the one reference that json_loadb hands out, also when an exception unwinds a reader.
// Values from json_object_get and json_array_get are borrowed from the document: they must not be
// released, nor used once it is gone.
struct JsonDeleter {
    void operator()(json_t* j) const { json_decref(j); }
};
using JsonPtr = std::unique_ptr<json_t, JsonDeleter>;

JsonPtr loadDocument(const std::string& file) {
    FileUtils* files = FileUtils::getInstance();
    std::string path = files->fullPathForFilename(file);
    // An unresolved path and an empty file end in the same message, because both leave the text
    // empty.
    std::string text = path.empty() ? std::string() : files->getStringFromFile(path);
    if (text.empty()) throw BrokenFile{"missing or empty file"};
    json_error_t err;
    // Duplicate keys are refused here, so the readers may take each field as unique. Otherwise a
    // property given twice in one track would silently lose one of its key lists.
    JsonPtr doc(json_loadb(text.data(), text.size(), JSON_REJECT_DUPLICATES, &err));
    if (!doc) throw BrokenFile{"not JSON (line " + std::to_string(err.line) + ": " + err.text + ")"};
    if (!json_is_object(doc.get())) throw BrokenFile{"the document is not an object"};
    json_t* format = json_object_get(doc.get(), "format");
    if (!json_is_string(format) || std::string(json_string_value(format)) != "meadowtale-scene")
        throw BrokenFile{"\"format\" is not \"meadowtale-scene\""};
    json_t* version = json_object_get(doc.get(), "version");
    // The jansson type macros are false for null, so this also catches an absent field; the
    // readers below lean on the same behaviour. A version of 1.0 is a real to jansson and is
    // refused.
    if (!json_is_integer(version) || json_integer_value(version) != 1)
        throw BrokenFile{"unsupported \"version\""};
    return doc;
}

float number(json_t* j, const std::string& where, const char* what) {
    if (!json_is_number(j)) broken(where, std::string(what) + " must be a number");
    double v = json_number_value(j);
    // 1e30 is a valid JSON number but stops here, before the narrowing to float.
    if (!std::isfinite(v) || std::fabs(v) > 1e7) broken(where, std::string(what) + " out of range");
    return static_cast<float>(v);
}

int frameNumber(json_t* j, const std::string& where) {
    // A missing frame arrives as null and fails the integer test, so callers need no check of
    // their own for it. The upper bound is tested before the cast to int, which could cut a large
    // value.
    if (!json_is_integer(j) || json_integer_value(j) < 0 || json_integer_value(j) > 1000000)
        broken(where, "frames are whole numbers from 0");
    return static_cast<int>(json_integer_value(j));
}

// The count must match exactly. `out` needs room for n floats and is filled completely when this
// returns; a bad element throws with the ones before it already written.
void numbers(json_t* j, const std::string& where, const char* what, size_t n, float* out) {
    if (!json_is_array(j) || json_array_size(j) != n)
        broken(where, std::string(what) + " must be an array of " + std::to_string(n) + " numbers");
    for (size_t i = 0; i < n; ++i) out[i] = number(json_array_get(j, i), where, what);
}

bool boolean(json_t* j, const std::string& where, const char* what) {
    if (!json_is_boolean(j)) broken(where, std::string(what) + " must be true or false");
    return json_is_true(j);
}

// --- Node tree

Node* readNode(json_t* j, const std::string& where, int depth);

void readChildren(Node* parent, json_t* children, const std::string& where, int depth) {
    if (!json_is_array(children)) broken(where, "\"children\" must be an array");
    size_t i;
    json_t* c;
    json_array_foreach(children, i, c) {
        // This runs before the child is validated, so the item may be something other than an
        // object. Named children are reported by name, others by index: an unnamed third child of
        // the root is "/#2".
        json_t* name = json_is_object(c) ? json_object_get(c, "name") : nullptr;
        std::string childWhere =
            where + "/" + (json_is_string(name) ? json_string_value(name) : "#" + std::to_string(i));
        // The child is built with its whole subtree before it is attached, so an error deeper down
        // leaves the parent without it.
        Node* child = readNode(c, childWhere, depth + 1);
        // "z" is read here and not in readNode because it is an argument of addChild. By now
        // readNode has made sure that the item is an object.
        json_t* z = json_object_get(c, "z");
        if (z && !json_is_integer(z)) broken(childWhere, "\"z\" must be an integer");
        parent->addChild(child, z ? static_cast<int>(json_integer_value(z)) : 0);
    }
}

// Values are applied as they are validated, so an error can come after the node was created.
// create() returns autoreleased objects, so a half-built node needs no clean-up here.
Node* readNode(json_t* j, const std::string& where, int depth) {
    // The root has depth 0, so 33 levels are accepted. The limit bounds the mutual recursion with
    // readChildren.
    if (depth > 32) broken(where, "nested too deeply");
    if (!json_is_object(j)) broken(where, "a node must be an object");
    static const std::set<std::string> kKeys = {"type",  "name",     "position",       "anchor",  "size",
                                                "scale", "rotation", "opacity",        "visible", "file",
                                                "rect",  "z",        "cascadeOpacity", "children"};
    const char* key;
    json_t* value;
    json_object_foreach(j, key, value) {
        // Refusing unknown fields turns a misspelt one into an error instead of a setting without
        // effect. A new field has to be added to kKeys as well as read below.
        if (!kKeys.count(key)) broken(where, std::string("unknown field \"") + key + "\"");
    }
    json_t* type = json_object_get(j, "type");
    if (!json_is_string(type)) broken(where, "\"type\" must be \"node\" or \"sprite\"");
    std::string kind = json_string_value(type);

    Node* node = nullptr;
    if (kind == "node") {
        node = Node::create();
        if (json_t* size = json_object_get(j, "size")) {
            float s[2];
            numbers(size, where, "\"size\"", 2, s);
            if (s[0] < 0 || s[1] < 0) broken(where, "\"size\" must not be negative");
            node->setContentSize(Size(s[0], s[1]));
        }
        // Both names are in kKeys, so without this test a plain node would accept them and ignore
        // them.
        if (json_object_get(j, "file") || json_object_get(j, "rect"))
            broken(where, "only sprites have \"file\" and \"rect\"");
    } else if (kind == "sprite") {
        json_t* file = json_object_get(j, "file");
        if (!json_is_string(file) || !*json_string_value(file)) broken(where, "a sprite needs a \"file\"");
        if (json_object_get(j, "size")) broken(where, "a sprite takes its size from its picture or \"rect\"");
        Sprite* sprite = Sprite::create(json_string_value(file));
        if (json_t* rect = json_object_get(j, "rect")) {
            float r[4];
            numbers(rect, where, "\"rect\"", 4, r);
            if (r[2] < 0 || r[3] < 0) broken(where, "\"rect\" must not have a negative size");
            sprite->setTextureRect(Rect(r[0], r[1], r[2], r[3]));
        }
        node = sprite;
    } else {
        broken(where, "\"type\" must be \"node\" or \"sprite\"");
    }

    if (json_t* name = json_object_get(j, "name")) {
        if (!json_is_string(name)) broken(where, "\"name\" must be a string");
        node->setName(json_string_value(name));
    }
    // Scratch space for the pairs below. A field that is absent leaves the value the node got from
    // create().
    float v[2];
    if (json_t* p = json_object_get(j, "position")) {
        numbers(p, where, "\"position\"", 2, v);
        node->setPosition(v[0], v[1]);
    }
    if (json_t* a = json_object_get(j, "anchor")) {
        numbers(a, where, "\"anchor\"", 2, v);
        node->setAnchorPoint(Vec2(v[0], v[1]));
    }
    // A single number scales both axes: 2 and [2, 2] give the same result.
    if (json_t* s = json_object_get(j, "scale")) {
        if (json_is_number(s))
            v[0] = v[1] = number(s, where, "\"scale\"");
        else
            numbers(s, where, "\"scale\"", 2, v);
        node->setScale(v[0], v[1]);
    }
    if (json_t* r = json_object_get(j, "rotation")) node->setRotation(number(r, where, "\"rotation\""));
    if (json_t* o = json_object_get(j, "opacity")) {
        if (!json_is_integer(o) || json_integer_value(o) < 0 || json_integer_value(o) > 255)
            broken(where, "\"opacity\" must be an integer from 0 to 255");
        node->setOpacity(static_cast<uint8_t>(json_integer_value(o)));
    }
    if (json_t* vis = json_object_get(j, "visible")) node->setVisible(boolean(vis, where, "\"visible\""));
    if (json_t* c = json_object_get(j, "cascadeOpacity"))
        node->setCascadeOpacityEnabled(boolean(c, where, "\"cascadeOpacity\""));
    if (json_t* children = json_object_get(j, "children")) readChildren(node, children, where, depth);
    return node;
}

// --- Timeline

std::shared_ptr<TimelineData> readTimeline(json_t* j) {
    auto data = std::make_shared<TimelineData>();
    // A scene without a "timeline" is valid and gives the default rate with no animations and no
    // tracks.
    if (!j) return data;
    const std::string where = "timeline";
    if (!json_is_object(j)) broken(where, "must be an object");
    if (json_t* fps = json_object_get(j, "fps")) {
        data->fps = number(fps, where, "\"fps\"");
        // Timeline::step() multiplies the elapsed time by this rate: at 0 an animation would never
        // advance, below 0 it would run backwards.
        if (data->fps <= 0.f || data->fps > 1000.f) broken(where, "\"fps\" must be above 0");
    }
    json_t* animations = json_object_get(j, "animations");
    if (animations) {
        if (!json_is_array(animations)) broken(where, "\"animations\" must be an array");
        size_t i;
        json_t* a;
        json_array_foreach(animations, i, a) {
            std::string at = where + "/animations/#" + std::to_string(i);
            json_t* name = json_object_get(a, "name");
            // An item that is not an object ends here too, since json_object_get gives null for
            // it.
            if (!json_is_string(name) || !*json_string_value(name))
                broken(at, "an animation needs a \"name\"");
            TimelineData::Animation anim;
            anim.name = json_string_value(name);
            anim.start = frameNumber(json_object_get(a, "start"), at);
            anim.end = frameNumber(json_object_get(a, "end"), at);
            // Equal frames are allowed: a range of one frame is a pose, which the first step()
            // ends even when it was asked to loop.
            if (anim.end < anim.start) broken(at, "\"end\" comes before \"start\"");
            // play() takes the first match, so a second animation of the same name could never be
            // reached.
            for (const auto& other : data->animations)
                if (other.name == anim.name) broken(at, "animation \"" + anim.name + "\" appears twice");
            data->animations.push_back(anim);
        }
    }
    json_t* tracks = json_object_get(j, "tracks");
    if (tracks) {
        if (!json_is_array(tracks)) broken(where, "\"tracks\" must be an array");
        // The order must follow TimelineData::Property, because the index found here also picks
        // the list in track.keys: "scale" is 1, which is kScale.
        static const char* kNames[TimelineData::kPropertyCount] = {"position", "scale", "rotation", "opacity",
                                                                   "visible"};
        size_t i;
        json_t* t;
        json_array_foreach(tracks, i, t) {
            std::string at = where + "/tracks/#" + std::to_string(i);
            if (!json_is_object(t)) broken(at, "a track must be an object");
            json_t* node = json_object_get(t, "node");
            if (!json_is_string(node)) broken(at, "a track needs the \"node\" path (\"\" for the root)");
            TimelineData::Track track;
            track.path = json_string_value(node);
            const char* key;
            json_t* keys;
            json_object_foreach(t, key, keys) {
                if (std::string(key) == "node") continue;
                int p = 0;
                while (p < TimelineData::kPropertyCount && std::string(key) != kNames[p]) ++p;
                if (p == TimelineData::kPropertyCount)
                    broken(at, std::string("unknown property \"") + key + "\"");
                std::string pat = at + "/" + key;
                if (!json_is_array(keys)) broken(pat, "keyframes must be an array");
                // The number of values after the frame: [12, 5, 7] is a position key of width 2,
                // [12, 90] a rotation key of width 1.
                size_t width = (p == TimelineData::kPosition || p == TimelineData::kScale) ? 2 : 1;
                size_t k;
                json_t* kf;
                json_array_foreach(keys, k, kf) {
                    if (!json_is_array(kf) || json_array_size(kf) != width + 1)
                        broken(pat,
                               "each keyframe is [frame, " + std::string(width == 2 ? "x, y]" : "value]"));
                    TimelineData::Key key1;
                    key1.frame = frameNumber(json_array_get(kf, 0), pat);
                    // evaluate() depends on strictly rising frames: its binary search needs sorted
                    // keys, and it divides by the gap between two neighbours, which must not be 0.
                    if (!track.keys[p].empty() && key1.frame <= track.keys[p].back().frame)
                        broken(pat, "keyframes must be in rising frame order");
                    json_t* v = json_array_get(kf, 1);
                    if (p == TimelineData::kVisible) {
                        // Visibility is stored as 1 or 0 so that all properties share one Key
                        // type; apply() reads it back as "not 0".
                        key1.v[0] = boolean(v, pat, "visibility") ? 1.f : 0.f;
                    } else if (p == TimelineData::kOpacity) {
                        key1.v[0] = number(v, pat, "opacity");
                        if (key1.v[0] < 0.f || key1.v[0] > 255.f) broken(pat, "opacity runs from 0 to 255");
                    } else {
                        for (size_t c = 0; c < width; ++c)
                            key1.v[c] = number(json_array_get(kf, c + 1), pat, "a value");
                    }
                    track.keys[p].push_back(key1);
                }
            }
            data->tracks.push_back(std::move(track));
        }
    }
    return data;
}

}  // namespace

// An error anywhere in the tree discards all of it, so the caller gets the complete scene or one
// empty node, not a part.
Node* SceneFile::createNode(const std::string& file) {
    try {
        JsonPtr doc = loadDocument(file);
        json_t* root = json_object_get(doc.get(), "root");
        if (!root) throw BrokenFile{"no \"root\" node"};
        return readNode(root, "", 0);
    } catch (const BrokenFile& e) {
        log("scene file %s: %s; using an empty node", file.c_str(), e.what.c_str());
        return Node::create();
    }
}

Timeline* SceneFile::createTimeline(const std::string& file) {
    try {
        JsonPtr doc = loadDocument(file);
        // Track paths are not compared with the node tree here. A path that leads nowhere is
        // noticed when the timeline starts on its target.
        return Timeline::create(readTimeline(json_object_get(doc.get(), "timeline")));
    } catch (const BrokenFile& e) {
        log("scene file %s: %s; using an empty timeline", file.c_str(), e.what.c_str());
        // Timeline::create() replaces null by its shared empty data.
        return Timeline::create(nullptr);
    }
}

}  // namespace mt
