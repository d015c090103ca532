/*
 * Turns the manifest text into lists of pictures, tones and plain files, one line at a time. Each
 * line loses its comment, then gives up its kind and path, which are checked the same way for
 * every kind before the rest is read by the rules of that kind. The small helpers report failure
 * only by returning false; parseManifest adds the line number and the message. Entries are
 * appended as they are read, so after a failure the output still holds those from the lines before
 * it.
 */
#include "manifest.h"

#include <cctype>
#include <charconv>
#include <iomanip>
#include <set>
#include <sstream>

namespace mtgen {
namespace {

// Splits the token at its first slash: "#ff8800/round" gives 0xff8800 and Shape::Round, and
// "#ff8800" alone gives Shape::Rect. An unknown shape name fails, but rgb has been written by
// then, so use the results only when this returns true.
bool parseColour(const std::string& token, std::uint32_t& rgb, Shape& shape) {
    std::string colour = token;
    std::string shapeName = "rect";
    if (auto slash = token.find('/'); slash != std::string::npos) {
        colour = token.substr(0, slash);
        shapeName = token.substr(slash + 1);
    }
    if (colour.size() != 7 || colour[0] != '#') return false;
    auto [end, ec] = std::from_chars(colour.data() + 1, colour.data() + 7, rgb, 16);
    // Parsing stops at the first character that is no hex digit, so the end must be checked too:
    // "#12xy56" would otherwise pass as 0x12.
    if (ec != std::errc() || end != colour.data() + 7) return false;
    static const std::pair<const char*, Shape> shapes[] = {
        {"rect", Shape::Rect},      {"round", Shape::Round}, {"inset", Shape::Inset},
        {"ground", Shape::Ground},  {"frame", Shape::Frame}, {"quad", Shape::Quad},
        {"painted", Shape::Painted}};
    for (const auto& [name, value] : shapes) {
        if (shapeName == name) {
            shape = value;
            return true;
        }
    }
    return false;
}

bool parseNumber(const std::string& token, double& value) {
    auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
    // The whole token must be used up, so "12px" is refused rather than read as 12.
    return ec == std::errc() && end == token.data() + token.size();
}

// A path stays inside the output folder: relative, no "..", no empty parts.
bool safePath(const std::string& path) {
    // The trailing slash needs its own test, because getline yields no empty last part: "a/"
    // splits into just "a".
    if (path.empty() || path.front() == '/' || path.back() == '/') return false;
    std::istringstream parts(path);
    std::string part;
    while (std::getline(parts, part, '/')) {
        if (part.empty() || part == "." || part == "..") return false;
    }
    return true;
}

// In "png a.png 8 8 #ff8800 # note" the first '#' is kept as a colour and the line is cut at the
// second. A remark written "#add" after a blank also counts as a colour and stays in the line.
std::string stripComment(const std::string& line) {
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) {
            // "#rrggbb" colours follow a blank too: only a '#' not followed by a hex digit comments.
            bool colour = i + 1 < line.size() && std::isxdigit(static_cast<unsigned char>(line[i + 1]));
            if (i == 0 || !colour) return line.substr(0, i);
        }
    }
    return line;
}

}  // namespace

std::string defaultLabel(const std::string& path) {
    // Without a slash rfind returns npos, and adding 1 wraps it to 0, so the whole path is taken.
    std::string name = path.substr(path.rfind('/') + 1);
    if (auto dot = name.rfind('.'); dot != std::string::npos) name.resize(dot);
    bool numeric = !name.empty() && name.find_first_not_of("0123456789") == std::string::npos;
    auto slash = path.rfind('/');
    // "4th/water/1.png" becomes "water/1", with only the nearest folder kept; "1.png" has no
    // folder and stays "1".
    if (numeric && slash != std::string::npos && slash > 0) {
        std::string folder = path.substr(0, slash);
        return folder.substr(folder.rfind('/') + 1) + "/" + name;
    }
    return name;
}

bool parseManifest(const std::string& text, Manifest& out, std::string& error) {
    std::istringstream lines(text);
    std::string line;
    std::set<std::string> seen;
    // The count goes up in the loop header, so blank and comment lines skipped by continue still
    // count and error messages match the file.
    for (int number = 1; std::getline(lines, line); ++number) {
        std::istringstream words(stripComment(line));
        std::string kind, path;
        if (!(words >> kind)) continue;
        auto fail = [&](const std::string& what) {
            error = "line " + std::to_string(number) + ": " + what;
            return false;
        };
        // std::quoted reads a path in double quotes with its blanks, and one without quotes as a
        // single word.
        if (!(words >> std::quoted(path)) || !safePath(path)) return fail("missing or unsafe path");
        // One set serves every kind, so a tone cannot reuse a picture's path either.
        if (!seen.insert(path).second) return fail("path listed twice: " + path);
        if (kind == "png") {
            PictureEntry entry;
            entry.path = path;
            std::string w, h, colour;
            double width = 0, height = 0;
            if (!(words >> w >> h >> colour) || !parseNumber(w, width) || !parseNumber(h, height))
                return fail("expected: png <path> <w> <h> <colour> [label]");
            // The range tests come first, so a size such as 1e12 is refused before it reaches the
            // int casts; 80.5 then fails because it differs from 80.
            if (width < 1 || height < 1 || width > 4096 || height > 4096 || width != int(width) ||
                height != int(height))
                return fail("size must be whole pixels from 1 to 4096");
            if (!parseColour(colour, entry.rgb, entry.shape)) return fail("bad colour or shape: " + colour);
            entry.width = int(width);
            entry.height = int(height);
            std::string label;
            // Takes the rest of the line, so a label may contain blanks; with nothing left it
            // stays empty and the default label is used below.
            std::getline(words >> std::ws, label);
            while (!label.empty() && std::isspace(static_cast<unsigned char>(label.back()))) label.pop_back();
            entry.label = label.empty() ? defaultLabel(path) : label == "-" ? "" : label;
            out.pictures.push_back(entry);
        } else if (kind == "tone") {
            ToneEntry entry;
            entry.path = path;
            std::string seconds, hz, flag;
            if (!(words >> seconds >> hz) || !parseNumber(seconds, entry.seconds) ||
                !parseNumber(hz, entry.hz))
                return fail("expected: tone <path> <seconds> <hz> [loop]");
            if (entry.seconds <= 0 || entry.seconds > 10 || entry.hz < 20 || entry.hz > 8000)
                return fail("tone must last up to 10 s at 20 to 8000 Hz");
            if (words >> flag) {
                if (flag != "loop") return fail("unknown tone flag: " + flag);
                entry.loop = true;
            }
            out.tones.push_back(entry);
        } else if (kind == "particles" || kind == "scene") {
            std::string extra;
            // Also catches a path with blanks that lacks its quotes: "scene my file.json" reads
            // "my" as the path and fails on "file.json".
            if (words >> extra) return fail("unexpected text after the path: " + extra);
            out.files.push_back(
                {path, kind == "scene" ? FileEntry::Kind::Scene : FileEntry::Kind::Particles});
        } else {
            return fail("unknown kind: " + kind);
        }
    }
    return true;
}

}  // namespace mtgen
