/*
 * Compares a folder of game assets with the built-in manifest and reports what is missing,
 * unusable, of another size or unused. checkAssets() lists the folder once, claims a file for each
 * expected name in the game's search order, looks for near misses among the files left over, then
 * checks the found files by their content. The results gather in one AssetReport as counts and
 * findings, which the text and JSON writers only read. The order of the passes matters: near
 * misses may be sought only after every expected name has had its chance to claim a file.
 */
#include "host/asset_check.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <jansson.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>

#include "app/game_app.h"
#include "assets/registry.h"
#include "engine/particles/plist.h"
#include "engine/render/image_decoder.h"

namespace host {
namespace {

namespace fs = std::filesystem;

// Where the game looks for a relative name, in order: the pack's root, then its search paths.
std::vector<std::string> searchFolders() {
    std::vector<std::string> folders{""};
    // The trailing slash lets folder and name be joined by plain concatenation, in the same
    // spelling that filesUnder() gives.
    for (const char* path : GameApp::kAssetSearchPaths) folders.push_back(std::string(path) + "/");
    return folders;
}
// The texture cache takes larger sides for a corrupt header.
constexpr std::uint32_t kMaxSide = mt::kMaxAssetPictureSide;
// Particle and scene files are a few kB; anything this big is not one.
constexpr std::uintmax_t kMaxTextFile = 4 << 20;

enum class EntryKind { Picture, Sound, Particles, Scene };

struct Expected {
    std::string path;
    EntryKind kind;
    // These stay 0 for all but pictures, the one kind whose size is compared.
    int width = 0, height = 0;
};

// Flattens the manifest's three lists into one; findings about expected files come out in this
// order. An entry of m.files that is not a scene is checked as a particle file.
std::vector<Expected> expectedFiles() {
    const mtgen::Manifest& m = mtgen::assetRegistry();
    std::vector<Expected> all;
    for (const auto& p : m.pictures) all.push_back({p.path, EntryKind::Picture, p.width, p.height});
    for (const auto& t : m.tones) all.push_back({t.path, EntryKind::Sound});
    for (const auto& f : m.files)
        all.push_back(
            {f.path, f.kind == mtgen::FileEntry::Kind::Scene ? EntryKind::Scene : EntryKind::Particles});
    return all;
}

// Every regular file under `root`, relative and '/'-separated; hidden files and folders (the
// build's ".stamp") are left out.
std::set<std::string> filesUnder(const fs::path& root) {
    std::set<std::string> files;
    std::error_code ec;
    // Folders that may not be opened are skipped. If the iterator itself fails, the walk ends and
    // the names gathered so far are returned.
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!name.empty() && name[0] == '.') {
            // Skipping the entry alone would not keep a hidden folder's contents out; the walk
            // would still descend into it at the next increment.
            if (it->is_directory(ec)) it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file(ec)) files.insert(it->path().lexically_relative(root).generic_string());
    }
    return files;
}

std::string lower(std::string s) {
    // std::tolower needs a value that fits an unsigned char, while a plain char can be negative
    // for bytes above 127.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// A dot counts only after the last slash: "a.b/c" has no extension and stays whole, "a.b/c.png"
// becomes "a.b/c".
std::string withoutExtension(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash) ? path.substr(0, dot)
                                                                                   : path;
}

// True when one insertion, deletion or substitution turns a into b.
bool oneEditApart(const std::string& a, const std::string& b) {
    // Equal strings have to leave here: below, i would reach the end and i + 1 would lie past it,
    // where compare() throws.
    if (a == b) return false;
    // With s the shorter and l the longer string, the subtraction below cannot wrap, and insertion
    // and deletion become one case.
    const std::string& s = a.size() <= b.size() ? a : b;
    const std::string& l = a.size() <= b.size() ? b : a;
    if (l.size() - s.size() > 1) return false;
    size_t i = 0;
    while (i < s.size() && s[i] == l[i]) ++i;
    // With equal lengths the differing letter is skipped in both: "main" and "mein" agree again
    // after index 1.
    if (s.size() == l.size()) return s.compare(i + 1, std::string::npos, l, i + 1, std::string::npos) == 0;
    // Otherwise only the longer string skips a letter: for "cat.png" and "cart.png" i is 2, and
    // "t.png" is left of both.
    return s.compare(i, std::string::npos, l, i + 1, std::string::npos) == 0;
}

// The unclaimed file that `wanted` probably is, and how it differs ("" when none).
std::pair<std::string, std::string> nearMissFor(const std::string& wanted,
                                                const std::set<std::string>& unclaimed) {
    // The tests go from the closest kind of match to the loosest, each over the whole set. A file
    // that differs in case therefore wins over one that is a letter away, even if the latter sorts
    // first.
    for (const std::string& f : unclaimed)
        if (lower(f) == lower(wanted)) return {f, "differs in case"};
    for (const std::string& f : unclaimed)
        if (lower(withoutExtension(f)) == lower(withoutExtension(wanted)))
            return {f, "has another extension"};
    for (const std::string& f : unclaimed)
        if (oneEditApart(f, wanted)) return {f, "is one letter away"};
    return {};
}

// `got` may be smaller than `want`: a short file is no error here, so callers must test the length
// before they look at the bytes. It is not set when the file cannot be opened.
bool readPrefix(const fs::path& path, unsigned char* buf, size_t want, size_t& got) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    got = std::fread(buf, 1, want, f);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

std::uint32_t bigEndian32(const unsigned char* p) {
    // Each byte is widened before its shift, because an unsigned char would be promoted to int,
    // where 0x80 << 24 does not fit. The bytes 00 00 01 00 give 256.
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

// Unreadable: the reason. Readable: "" and the picture's size.
std::string checkPicture(const fs::path& path, int& width, int& height) {
    // 24 bytes reach just to the end of the height: 8 of signature, then 4 each for the chunk's
    // length, its type, the width and the height. The pixel data behind them is not decoded.
    unsigned char h[24];
    size_t n = 0;
    if (!readPrefix(path, h, sizeof h, n)) return "cannot be read";
    if (n == 0) return "empty file (0 bytes)";
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (n < 8 || std::memcmp(h, kSignature, 8) != 0) {
        // Every test compares n first, since bytes of h past n are uninitialised. fixFor()
        // searches these texts for ", not a PNG".
        if (n >= 3 && h[0] == 0xff && h[1] == 0xd8 && h[2] == 0xff) return "a JPEG picture, not a PNG";
        if (n >= 6 && (std::memcmp(h, "GIF87a", 6) == 0 || std::memcmp(h, "GIF89a", 6) == 0))
            return "a GIF picture, not a PNG";
        if (n >= 12 && std::memcmp(h, "RIFF", 4) == 0 && std::memcmp(h + 8, "WEBP", 4) == 0)
            return "a WebP picture, not a PNG";
        if (n >= 2 && h[0] == 'B' && h[1] == 'M') return "a BMP picture, not a PNG";
        return "not a PNG picture";
    }
    // In a PNG the first chunk must be IHDR, and its data is 13 bytes long.
    if (n < sizeof h || bigEndian32(h + 8) != 13 || std::memcmp(h + 12, "IHDR", 4) != 0)
        return "a PNG cut short or without its header";
    const std::uint32_t w = bigEndian32(h + 16), hh = bigEndian32(h + 20);
    if (w == 0 || hh == 0 || w > kMaxSide || hh > kMaxSide)
        return "its header claims " + std::to_string(w) + " x " + std::to_string(hh) + " pixels (at most " +
               std::to_string(kMaxSide) + " a side)";
    // Both are written only once every test has passed, so after a problem the caller's values are
    // unchanged.
    width = static_cast<int>(w);
    height = static_cast<int>(hh);
    return {};
}

// What SDL_mixer tells a sound by: its first bytes (the file's name says nothing, see
// engine/audio/sdl).
std::string checkSoundHeader(const fs::path& path) {
    unsigned char h[12];
    size_t n = 0;
    if (!readPrefix(path, h, sizeof h, n)) return "cannot be read";
    if (n == 0) return "empty file (0 bytes)";
    auto starts = [&](const char* magic, size_t at = 0) {
        const size_t len = std::strlen(magic);
        // The length is compared first because only n bytes of h were filled in.
        return n >= at + len && std::memcmp(h + at, magic, len) == 0;
    };
    // RIFF alone is not enough: it is a container for other formats too, WebP among them, and the
    // type stands at byte 8.
    if (starts("RIFF") && starts("WAVE", 8)) return {};
    if (starts("OggS") || starts("ID3") || starts("fLaC")) return {};
    // The mask keeps the top three bits, which together with the 0xff make the 11 set bits of the
    // frame sync. 0xfb passes; the 0xd8 of a JPEG gives 0xc0 and does not.
    if (n >= 2 && h[0] == 0xff && (h[1] & 0xe0) == 0xe0) return {};  // an MPEG audio frame
    return "not a sound SDL_mixer can open (no WAV, OGG, MP3 or FLAC header)";
}

// SDL_mixer on its dummy driver, for the full check: no sound device needed, nothing heard.
class Mixer {
  public:
    Mixer() {
        // The hint has to come before the audio subsystem starts, as that is when SDL picks its
        // driver.
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
        Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG | MIX_INIT_FLAC);
        // open() depends on this: SDL_mixer converts a chunk to the format of the open device and
        // cannot load one without it.
        open_ = Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) == 0;
    }
    ~Mixer() {
        if (open_) Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        SDL_SetHint(SDL_HINT_AUDIODRIVER, nullptr);
    }
    // One object stands for one open device; a copy would close it a second time.
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // "" when SDL_mixer decodes the file (or cannot be asked).
    std::string open(const fs::path& path) {
        // Without a device the answer is "no problem", so the header check alone decides and
        // sounds are not called broken because audio could not start.
        if (!open_) return {};
        // The 1 hands the stream to SDL_mixer to close. The file is decoded here, so damage behind
        // a good header can show up too.
        Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromFile(path.c_str(), "rb"), 1);
        if (chunk) {
            Mix_FreeChunk(chunk);
            return {};
        }
        return std::string("SDL_mixer cannot open it: ") + Mix_GetError();
    }

  private:
    bool open_ = false;
};

// Returns the file's bytes, or nullopt with the reason in `why`; on success `why` is left as it
// was.
std::optional<std::string> readText(const fs::path& path, std::string& why) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec) {
        why = "cannot be read";
        return std::nullopt;
    }
    if (size == 0) {
        why = "empty file (0 bytes)";
        return std::nullopt;
    }
    // Uses the size the file system gives, so a file above 4194304 bytes is refused before any of
    // it is loaded.
    if (size > kMaxTextFile) {
        why = "too large for a text file (" + std::to_string(size) + " bytes)";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        why = "cannot be read";
        return std::nullopt;
    }
    return text;
}

// Checks the form only, a property list with a dict at the top; the settings inside are not looked
// at.
std::string checkParticles(const fs::path& path) {
    std::string why;
    std::optional<std::string> text = readText(path, why);
    if (!text) return why;
    std::string error;
    std::optional<mt::PlistValue> plist = mt::parsePlist(*text, &error);
    if (!plist) return "not a particle file (property list): " + error;
    if (plist->type != mt::PlistValue::Type::Dict)
        return "not a particle file: the property list holds no dict";
    return {};
}

// Looks at the outer form only: format, version and a "root" object. SceneFile applies the rules
// for nodes and tracks when it loads the file, so a scene that passes here can still be refused
// there.
std::string checkScene(const fs::path& path) {
    std::string why;
    std::optional<std::string> text = readText(path, why);
    if (!text) return why;
    json_error_t error;
    json_t* root = json_loadb(text->data(), text->size(), 0, &error);
    if (!root) {
        // The editor's own binary export starts with anything but '{'.
        if (text->front() != '{' && text->front() != ' ' && text->front() != '\n')
            return "not our JSON scene format (an editor's binary export? see docs/studio-assets.md)";
        return "not our JSON scene format: line " + std::to_string(error.line) + ": " + error.text;
    }
    std::string problem;
    // On a top-level array json_object_get gives null, and json_string_value passes null on, so
    // the type can be tested together with the format below.
    const char* format = json_string_value(json_object_get(root, "format"));
    if (!json_is_object(root) || !format || std::strcmp(format, "meadowtale-scene") != 0)
        problem = "JSON, but not our scene format (\"format\": \"meadowtale-scene\")";
    else if (json_integer_value(json_object_get(root, "version")) != 1)
        problem = "a scene file of another version than 1";
    else if (!json_is_object(json_object_get(root, "root")))
        problem = "a scene file without its \"root\" node";
    // `format` points into the document, so the release has to wait until after its last use;
    // `problem` owns its text.
    json_decref(root);
    return problem;
}

// Leaves the counters of the report alone; the caller raises the matching one. The returned
// reference lets a size finding add its numbers: take it as good only until the next add().
AssetFinding& add(AssetReport& r, AssetFinding::Kind kind, AssetFinding::Severity severity, std::string path,
                  std::string detail, std::string fix = {}, std::string nearMiss = {}) {
    AssetFinding f;
    f.kind = kind;
    f.severity = severity;
    f.path = std::move(path);
    f.detail = std::move(detail);
    f.fix = std::move(fix);
    f.nearMiss = std::move(nearMiss);
    r.findings.push_back(std::move(f));
    return r.findings.back();
}

const char* severityName(AssetFinding::Severity s) {
    switch (s) {
        case AssetFinding::Severity::Error:
            return "error";
        case AssetFinding::Severity::Warning:
            return "warning";
        case AssetFinding::Severity::Note:
            return "note";
    }
    return "";
}

// The fix of a file the game cannot use, where one is plain.
std::string fixFor(EntryKind kind, const std::string& problem) {
    // The choice hangs on the wording of the problem: if a text in checkPicture() or
    // checkSoundHeader() changes, the match here must follow or the fix disappears. A PNG that is
    // cut short matches neither picture test and gets no fix.
    if (kind == EntryKind::Picture && problem.find(", not a PNG") != std::string::npos)
        return "convert to PNG";
    if (kind == EntryKind::Picture && problem == "not a PNG picture") return "convert to PNG";
    // rfind at position 0 is a starts-with test. Messages from the full decode begin differently
    // and get no fix.
    if (kind == EntryKind::Sound && problem.rfind("not a sound", 0) == 0)
        return "convert to MP3, OGG, WAV or FLAC";
    return {};
}

// The folders of a near miss that differs from the name asked for in the case of one folder only:
// {folder in the pack, folder asked for}, e.g. {"main", "Main"}; {} when it is not so.
std::pair<std::string, std::string> folderInAnotherCase(const std::string& inPack, const std::string& asked) {
    // Equal lengths keep std::mismatch, and the comparison from `end` on, inside both strings.
    if (inPack.size() != asked.size() || inPack == asked) return {};
    // For "art/main/a.png" and "art/Main/a.png" first is 4 and end is 8. The tails "/a.png" agree,
    // so the result is {"art/main", "art/Main"}.
    const size_t first = std::mismatch(inPack.begin(), inPack.end(), asked.begin()).first - inPack.begin();
    const size_t end = asked.find('/', first);
    // A difference in the file's own name, or in more than one folder, is the file's own rename.
    if (end == std::string::npos ||
        inPack.compare(end, std::string::npos, asked, end, std::string::npos) != 0)
        return {};
    return {inPack.substr(0, end), asked.substr(0, end)};
}

// The file an unclaimed near miss `wanted` probably is (its case differing, looked for under every
// search folder as the game looks), how it differs, and where it should be; {} when none.
struct NearMiss {
    std::string file, how, renameTo;
};

NearMiss nearMissOf(const std::string& wanted, const std::set<std::string>& unclaimed,
                    const std::vector<std::string>& folders) {
    // A match under a search folder makes renameTo carry that folder, so the advice keeps the file
    // where the game would look for it.
    for (const std::string& folder : folders) {
        const std::string candidate = folder + wanted;
        for (const std::string& f : unclaimed)
            if (lower(f) == lower(candidate)) return {f, "differs in case", candidate};
    }
    auto [file, how] = nearMissFor(wanted, unclaimed);
    // `file` is empty when nothing was close, but renameTo is set all the same, so callers have to
    // test `file`.
    return {file, how, wanted};
}

const char* kindName(AssetFinding::Kind k) {
    switch (k) {
        case AssetFinding::Kind::Missing:
            return "missing";
        case AssetFinding::Kind::Unreadable:
            return "unreadable";
        case AssetFinding::Kind::Size:
            return "size";
        case AssetFinding::Kind::Unused:
            return "unused";
    }
    return "";
}

// Only 1 takes the singular: 0 gives "0 files".
std::string plural(int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

AssetReport checkAssets(const std::string& dir, AssetCheckDepth depth, bool allowSize) {
    AssetReport r;
    r.dir = dir;
    const std::vector<Expected> expected = expectedFiles();
    r.expected = static_cast<int>(expected.size());
    std::error_code ec;
    // Without the folder every expected file counts as missing, but no finding is written;
    // problemList() says it in one phrase.
    if (!fs::is_directory(dir, ec)) {
        r.dirExists = false;
        r.missing = r.expected;
        return r;
    }
    const fs::path root(dir);
    const std::set<std::string> files = filesUnder(root);
    // `files` stays whole for the lookups while `unclaimed` shrinks, so two manifest entries with
    // the same path can both be found.
    std::set<std::string> unclaimed = files;
    std::optional<Mixer> mixer;
    // Only the full check starts SDL's audio; otherwise sounds are judged by their header alone.
    // The Mixer is built in place because it cannot be copied.
    if (depth == AssetCheckDepth::Full) mixer.emplace();

    // First find every expected file, so that near misses are sought only among the files that
    // nothing claims.
    std::vector<std::string> foundAt(expected.size());
    const std::vector<std::string> folders = searchFolders();
    for (size_t i = 0; i < expected.size(); ++i) {
        for (const std::string& folder : folders) {
            const std::string candidate = folder + expected[i].path;
            // The first folder that has the file wins. A second copy in a later folder stays
            // unclaimed and can end up listed as unused.
            if (files.count(candidate)) {
                foundAt[i] = candidate;
                unclaimed.erase(candidate);
                break;
            }
        }
    }
    // The near misses of the missing files; those that differ only in one folder's case are
    // told once, for the folder, where the first of them is (unless the folder asked for is
    // there too: then each file is moved on its own).
    std::vector<NearMiss> misses(expected.size());
    std::map<std::pair<std::string, std::string>, int> folderMisses;
    for (size_t i = 0; i < expected.size(); ++i) {
        if (!foundAt[i].empty()) continue;
        misses[i] = nearMissOf(expected[i].path, unclaimed, folders);
        const auto renamed = folderInAnotherCase(misses[i].file, misses[i].renameTo);
        // The counts must be complete before the next loop writes anything, because the folder's
        // single message gives the total.
        if (!renamed.first.empty() && !fs::is_directory(root / renamed.second, ec)) ++folderMisses[renamed];
    }
    std::set<std::string> nearMisses;
    std::set<std::pair<std::string, std::string>> foldersTold;
    using S = AssetFinding::Severity;
    for (size_t i = 0; i < expected.size(); ++i) {
        const Expected& e = expected[i];
        if (foundAt[i].empty()) {
            // Counts files, not findings: five files under one folder to rename add 5 here but
            // give one finding.
            ++r.missing;
            const NearMiss& m = misses[i];
            if (m.file.empty()) {
                add(r, AssetFinding::Kind::Missing, S::Error, e.path, {});
                continue;
            }
            // Recorded before the folder case can leave the loop body, so that none of these files
            // is listed as unused as well.
            nearMisses.insert(m.file);
            const auto renamed = folderInAnotherCase(m.file, m.renameTo);
            // When no folder rename applies, the pair is empty. The empty pair is never a key of
            // the map, so such a file goes on to a rename of its own.
            if (auto it = folderMisses.find(renamed); it != folderMisses.end()) {
                // insert() reports false from the second file of the folder on, so the folder is
                // told once, at its first file.
                if (!foldersTold.insert(renamed).second) continue;
                add(r, AssetFinding::Kind::Missing, S::Error, renamed.second + "/",
                    plural(it->second, "file", "files") + " the game asks for under " + renamed.second +
                        "/ " + (it->second == 1 ? "is" : "are") + " in " + renamed.first +
                        "/, which differs in case",
                    "rename folder " + renamed.first + " to " + renamed.second, renamed.first + "/");
                continue;
            }
            add(r, AssetFinding::Kind::Missing, S::Error, e.path, m.file + " " + m.how,
                "rename " + m.file + " to " + m.renameTo + " (the game asks for the name as listed)", m.file);
            continue;
        }
        // Found means present: a file that then proves unreadable counts in both numbers.
        ++r.found;
        const fs::path path = root / foundAt[i];
        std::string problem;
        int w = 0, h = 0;
        switch (e.kind) {
            case EntryKind::Picture:
                problem = checkPicture(path, w, h);
                break;
            case EntryKind::Sound:
                problem = checkSoundHeader(path);
                // Decoding is tried only after the header has passed, so a foreign format keeps
                // the message that fixFor() knows.
                if (problem.empty() && mixer) problem = mixer->open(path);
                break;
            case EntryKind::Particles:
                problem = checkParticles(path);
                break;
            case EntryKind::Scene:
                problem = checkScene(path);
                break;
        }
        if (!problem.empty()) {
            ++r.unreadable;
            add(r, AssetFinding::Kind::Unreadable, S::Error, foundAt[i], problem, fixFor(e.kind, problem));
        } else if (e.kind == EntryKind::Picture && (w != e.width || h != e.height)) {
            // Far too large, a picture covers what lies around it: taps land on it, not on them.
            const bool farTooLarge = w > 2 * e.width || h > 2 * e.height;
            // Against an expected 100 x 50, 200 x 100 is a warning and 201 x 50 an error, since
            // one side above twice is enough. With allowSize, or when the picture is too small, it
            // is a warning.
            const bool error = farTooLarge && !allowSize;
            ++(error ? r.sizeErrors : r.sizeWarnings);
            std::string detail = std::to_string(w) + " x " + std::to_string(h) + ", the layouts expect " +
                                 std::to_string(e.width) + " x " + std::to_string(e.height);
            if (farTooLarge) detail += ", more than twice that";
            detail += " (docs/assets.md)";
            std::string fix = "resize to " + std::to_string(e.width) + " x " + std::to_string(e.height);
            if (error) fix += " (or --allow-size)";
            AssetFinding& f = add(r, AssetFinding::Kind::Size, error ? S::Error : S::Warning, foundAt[i],
                                  std::move(detail), std::move(fix));
            // These four are filled for size findings only, and reportJson() writes them under the
            // same condition.
            f.width = w;
            f.height = h;
            f.expectedWidth = e.width;
            f.expectedHeight = e.height;
        }
    }
    for (const std::string& f : unclaimed) {
        // This file is already named in the finding of the missing one it resembles.
        if (nearMisses.count(f)) continue;
        ++r.unused;
        add(r, AssetFinding::Kind::Unused, AssetFinding::Severity::Note, f, {});
    }
    return r;
}

// Counts of 0 are left out, so "all in order" needs all five to be 0, unused files included.
std::string problemList(const AssetReport& r) {
    if (!r.dirExists) return "no such folder";
    std::vector<std::string> parts;
    if (r.missing) parts.push_back(std::to_string(r.missing) + " missing");
    if (r.unreadable) parts.push_back(std::to_string(r.unreadable) + " unreadable");
    if (r.sizeErrors)
        parts.push_back(plural(r.sizeErrors, "picture", "pictures") + " more than twice " +
                        (r.sizeErrors == 1 ? "its" : "their") + " size");
    if (r.sizeWarnings) parts.push_back(plural(r.sizeWarnings, "picture", "pictures") + " of another size");
    if (r.unused) parts.push_back(plural(r.unused, "unused file", "unused files"));
    if (parts.empty()) return "all in order";
    std::string list;
    for (size_t i = 0; i < parts.size(); ++i) list += (i ? ", " : "") + parts[i];
    return list;
}

std::string summaryLine(const AssetReport& r) {
    std::string line = "checked " + r.dir + ": " + plural(r.expected, "file", "files") + " expected, ";
    return line + std::to_string(r.found) + " found; " + problemList(r);
}

// Gives one line per finding, with detail and fix only where there are any, and the summary last.
// The severity appears only in the JSON.
std::string reportText(const AssetReport& r) {
    std::string out;
    for (const AssetFinding& f : r.findings) {
        out += kindName(f.kind);
        out += ": " + f.path;
        if (!f.detail.empty()) out += ": " + f.detail;
        if (!f.fix.empty()) out += ": " + f.fix;
        out += "\n";
    }
    return out + summaryLine(r) + "\n";
}

std::string reportJson(const AssetReport& r) {
    // The _new calls take over the reference to the value they are given, so the single
    // json_decref(j) at the end releases the whole tree.
    json_t* j = json_object();
    json_object_set_new(j, "dir", json_string(r.dir.c_str()));
    json_object_set_new(j, "ok", json_boolean(!r.failed()));
    json_object_set_new(j, "expected", json_integer(r.expected));
    json_object_set_new(j, "found", json_integer(r.found));
    json_object_set_new(j, "missing", json_integer(r.missing));
    json_object_set_new(j, "unreadable", json_integer(r.unreadable));
    json_object_set_new(j, "size_warnings", json_integer(r.sizeWarnings));
    json_object_set_new(j, "size_errors", json_integer(r.sizeErrors));
    json_object_set_new(j, "unused", json_integer(r.unused));
    json_t* findings = json_array();
    for (const AssetFinding& f : r.findings) {
        json_t* o = json_object();
        json_object_set_new(o, "kind", json_string(kindName(f.kind)));
        json_object_set_new(o, "severity", json_string(severityName(f.severity)));
        json_object_set_new(o, "path", json_string(f.path.c_str()));
        json_object_set_new(o, "detail", json_string(f.detail.c_str()));
        json_object_set_new(o, "near_miss", json_string(f.nearMiss.c_str()));
        json_object_set_new(o, "fix", json_string(f.fix.c_str()));
        // Inside a finding "found" and "expected" are [width, height] pairs, unlike the file
        // counts of the same names at the top level.
        if (f.kind == AssetFinding::Kind::Size) {
            json_object_set_new(o, "found", json_pack("[i,i]", f.width, f.height));
            json_object_set_new(o, "expected", json_pack("[i,i]", f.expectedWidth, f.expectedHeight));
        }
        json_array_append_new(findings, o);
    }
    json_object_set_new(j, "findings", findings);
    char* text = json_dumps(j, JSON_INDENT(1) | JSON_PRESERVE_ORDER);
    std::string out = text ? text : "{}";
    // json_dumps leaves freeing its text to the caller. On failure it gives null, which the line
    // above turns into "{}" and free() ignores.
    std::free(text);
    json_decref(j);
    return out + "\n";
}

int runAssetCheck(const std::string& dir, bool json, bool allowSize, std::FILE* out) {
    // Tested first because checkAssets() takes its list from this registry. The message goes to
    // stderr, so `out` receives a report or nothing.
    if (!mtgen::registryError().empty()) {
        std::fprintf(stderr, "meadowtale: the built-in asset manifest is broken: %s\n",
                     mtgen::registryError().c_str());
        return 1;
    }
    const AssetReport report = checkAssets(dir, AssetCheckDepth::Full, allowSize);
    const std::string text = json ? reportJson(report) : reportText(report);
    std::fputs(text.c_str(), out);
    return report.failed() ? 1 : 0;
}

}  // namespace host
