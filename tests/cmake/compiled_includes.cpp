// Checks the layers against what the build really compiled: for every object of every layer
// target, the header search paths of its compile command (compile_commands.json) and every file
// the compiler read for it (ninja's dependency log, `ninja -t deps`) against the folders that
// layer may see (the manifest cmake/layers.cmake writes).
//
//   compiled_includes <source dir> <build dir> <manifest> <ninja>
//
// A layer's object may read:
// - files through its own include root (build/include-roots/<root>/...), never another's;
// - the stand-ins of its guard folder (they stop the build, so they never show here);
// - files of the source tree that lie in a folder of its root (a quoted include next to the
//   source, or one that climbs with "../"): "engine-api" stands for engine/<subsystem>/*.h;
// - anything outside the source and build trees (the compiler's and the system's headers: the
//   guards keep the libraries a layer may not use out).
// Its compile command may search, inside the source and build trees, only its root and its guard
// folder. Prints each breach and fails; fails too when a layer has no recorded object (not built).
#include <jansson.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Folders = std::vector<std::string>;

struct Layer {
    std::string root;
    std::set<std::string> objects;
};

// `path` inside `dir`: the rest of it, or empty when outside.
std::string inside(const fs::path& path, const fs::path& dir) {
    const fs::path rel = path.lexically_relative(dir);
    if (rel.empty() || *rel.begin() == "..") return "";
    return rel.generic_string();
}

std::string firstPart(const std::string& rel) {
    return rel.substr(0, rel.find('/'));
}

// True when `rel` (a path of the source tree) lies in one of `folders`.
bool sees(const Folders& folders, const std::string& rel) {
    for (const std::string& folder : folders) {
        if (folder == "engine-api") {
            const fs::path p(rel);
            if (std::distance(p.begin(), p.end()) == 3 && *p.begin() == "engine" && p.extension() == ".h")
                return true;
        } else if (firstPart(rel) == folder) {
            return true;
        }
    }
    return false;
}

// A root's folder `f` shows nothing beyond `own`.
bool within(const Folders& own, const std::string& f) {
    auto has = [&](const char* name) { return std::find(own.begin(), own.end(), name) != own.end(); };
    return has(f.c_str()) || (f == "engine-api" && has("engine"));
}

std::string listed(const Folders& folders) {
    std::string out;
    for (const std::string& f : folders) out += (out.empty() ? "" : " ") + f;
    return out;
}

// "CMakeFiles/<target>.dir/..." -> target; anything else (a subfolder's target) -> "".
std::string targetOf(const std::string& object) {
    const std::string prefix = "CMakeFiles/";
    const size_t end = object.find(".dir/");
    if (object.rfind(prefix, 0) != 0 || end == std::string::npos) return "";
    return object.substr(prefix.size(), end - prefix.size());
}

class Check {
  public:
    Check(fs::path source, fs::path build) : source_(std::move(source)), build_(std::move(build)) {}

    bool readManifest(const std::string& file) {
        std::ifstream in(file);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream words(line);
            std::string kind, name, root;
            words >> kind >> name;
            if (kind == "root") {
                Folders& folders = roots_[name];
                for (std::string f; words >> f;) folders.push_back(f);
            } else if (kind == "layer" && words >> root) {
                layers_[name].root = root;
            }
        }
        for (const auto& [target, layer] : layers_)
            if (!roots_.count(layer.root)) {
                std::cerr << "compiled_includes: " << target << "'s root " << layer.root << " is not in "
                          << file << "\n";
                return false;
            }
        if (layers_.empty()) std::cerr << "compiled_includes: no layer in " << file << "\n";
        return !layers_.empty();
    }

    // The search paths of every layer object's compile command.
    bool readCommands() {
        json_error_t error;
        const std::string file = (build_ / "compile_commands.json").string();
        std::unique_ptr<json_t, void (*)(json_t*)> all(json_load_file(file.c_str(), 0, &error), json_decref);
        if (!all || !json_is_array(all.get())) {
            std::cerr << "compiled_includes: cannot read " << file << ": " << error.text << "\n";
            return false;
        }
        size_t i;
        json_t* entry;
        json_array_foreach(all.get(), i, entry) {
            const char* command = json_string_value(json_object_get(entry, "command"));
            if (!command) continue;
            std::istringstream words(command);
            std::vector<std::string> args;
            for (std::string w; words >> w;) args.push_back(w);
            std::string object;
            std::vector<std::string> searched;
            for (size_t k = 0; k < args.size(); ++k) {
                const std::string& a = args[k];
                const bool next = k + 1 < args.size();
                if (a == "-o" && next) object = args[k + 1];
                if ((a == "-I" || a == "-isystem" || a == "-iquote") && next) searched.push_back(args[k + 1]);
                if (a.size() > 2 && a.rfind("-I", 0) == 0) searched.push_back(a.substr(2));
            }
            auto layer = layers_.find(targetOf(object));
            if (layer == layers_.end()) continue;
            ++commands_;
            for (const std::string& dir : searched) checkSearched(layer->first, layer->second, object, dir);
        }
        return true;
    }

    // Every file ninja recorded for each layer object.
    bool readDeps(const std::string& ninja) {
        const std::string command = "\"" + ninja + "\" -C \"" + build_.string() + "\" -t deps";
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
        if (!pipe) {
            std::cerr << "compiled_includes: cannot run " << command << "\n";
            return false;
        }
        std::string object;
        Layer* layer = nullptr;
        char buffer[4096];
        while (fgets(buffer, sizeof buffer, pipe.get())) {
            std::string line(buffer);
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
            if (line.empty()) continue;
            if (line[0] != ' ') {
                object = line.substr(0, line.find(':'));
                auto found = layers_.find(targetOf(object));
                layer = found == layers_.end() ? nullptr : &found->second;
                if (layer) layer->objects.insert(object);
                continue;
            }
            if (!layer) continue;
            ++files_;
            checkRead(targetOf(object), *layer, object, line.substr(line.find_first_not_of(' ')));
        }
        return true;
    }

    int finish() {
        for (const auto& [target, layer] : layers_)
            if (layer.objects.empty()) fault(target + ": no object in the dependency log (build first)");
        if (faults_ == 0)
            std::cout << "compiled_includes: " << layers_.size() << " layers, " << commands_
                      << " compile commands, " << files_ << " files read: each within its layer\n";
        return faults_ == 0 ? 0 : 1;
    }

  private:
    void fault(const std::string& text) {
        ++faults_;
        std::cout << text << "\n";
    }

    // Inside the two trees a layer may search its guard folder and the include roots (its own,
    // or one a library it links brings) that link only folders it sees.
    void checkSearched(const std::string& target, const Layer& layer, const std::string& object,
                       const std::string& dir) {
        fs::path p = fs::path(dir).lexically_normal();
        if (!p.has_filename()) p = p.parent_path();
        if (inside(p, source_).empty() && inside(p, build_).empty()) return;
        if (p == build_ / "include-guards" / target) return;
        const Folders& own = roots_[layer.root];
        if (p.parent_path() == build_ / "include-roots") {
            auto root = roots_.find(p.filename().string());
            if (root != roots_.end() && std::all_of(root->second.begin(), root->second.end(),
                                                    [&](const std::string& f) { return within(own, f); }))
                return;
        }
        fault(target + ": " + object + " is compiled searching " + p.string() +
              ", which is not its guard folder nor an include root of folders it sees (" + listed(own) + ")");
    }

    // Through an include root the file is the link's folder; elsewhere in the trees, the file.
    void checkRead(const std::string& target, const Layer& layer, const std::string& object,
                   const std::string& file) {
        const fs::path p = fs::path(file).lexically_normal();
        const Folders& own = roots_[layer.root];
        std::string rel = inside(p, build_);
        if (!rel.empty()) {
            const std::string roots = "include-roots/";
            if (rel.rfind("include-guards/", 0) == 0) return;
            if (rel.rfind(roots, 0) != 0) {
                fault(target + ": " + object + " read " + rel +
                      " of the build tree, outside the include roots");
                return;
            }
            rel = rel.substr(roots.size());
            rel = rel.substr(rel.find('/') + 1);
        } else {
            rel = inside(p, source_);
            if (rel.empty()) return;
        }
        if (sees(own, rel)) return;
        fault(target + ": " + object + " read " + rel + ", which its layer may not see (it sees " +
              listed(own) + ")");
    }

    fs::path source_;
    fs::path build_;
    std::map<std::string, Folders> roots_;
    std::map<std::string, Layer> layers_;
    size_t commands_ = 0;
    size_t files_ = 0;
    int faults_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: compiled_includes <source dir> <build dir> <manifest> <ninja>\n";
        return 2;
    }
    Check check(fs::path(argv[1]).lexically_normal(), fs::path(argv[2]).lexically_normal());
    if (!check.readManifest(argv[3]) || !check.readCommands() || !check.readDeps(argv[4])) return 2;
    return check.finish();
}
