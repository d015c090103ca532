// Loader of scene files: a node tree and its timeline, made in a layout tool and stored in our
// own JSON text format (docs/scene-file-format.md; the files keep their ".csb" names).
//
// Each call reads and checks the file anew. A missing or broken file is one clear log line
// and an empty result (an empty node, a timeline without animations), never a crash.
//
// Ownership: both return autoreleased objects, as every create() does.
#pragma once

#include <string>

namespace mt {

class Node;
class Timeline;

class SceneFile {
  public:
    // The file's node tree; its root is a plain node.
    static Node* createNode(const std::string& file);
    // The file's timeline, to run on the root that createNode gave.
    static Timeline* createTimeline(const std::string& file);
};

}  // namespace mt
