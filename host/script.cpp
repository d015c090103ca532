/*
 * Turns a script's text into a list of commands without carrying any of them out. Each line is cut
 * into its first word, the text after it and that text's words, then matched against the known
 * commands, which check their arguments and fill in a ScriptCommand. The first line that fits no
 * command ends the parse with a numbered message and no script, so a caller gets either the whole
 * script or none of it. Nothing is kept between calls.
 */
#include "host/script.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace host {
namespace {

// The carriage return counts as a blank so that lines ending in CR LF parse like the others. A
// text of blanks alone gives an empty string.
std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

bool toNumber(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    // The whole word must be used up, so "12px" fails, and the finite check refuses "nan", "inf"
    // and an overflow such as "1e999". On failure `out` may already have been overwritten.
    return end && *end == '\0' && std::isfinite(out);
}

// A shot or dump name becomes a file name in the output folder: keep it a plain name.
bool isPlainName(const std::string& s) {
    if (s.empty() || s == "." || s == "..") return false;
    for (char c : s)
        if (c == '/' || c == '\\' || c == '\0') return false;
    return true;
}

// Where a trailing comment begins in a java line: the first '#' outside a JSON string (JSON has
// no '#' anywhere else, so a '#' there cannot belong to the text).
size_t jsonCommentStart(const std::string& s) {
    bool inString = false;
    for (size_t i = 0; i < s.size(); ++i) {
        if (inString) {
            // Skips the escaped character, so that \" does not end the string. After a trailing
            // backslash the index passes the end and the loop stops.
            if (s[i] == '\\')
                ++i;
            else if (s[i] == '"')
                inString = false;
        } else if (s[i] == '"') {
            inString = true;
        } else if (s[i] == '#') {
            return i;
        }
    }
    return std::string::npos;
}

// One line of a script cut into its command word, the rest (trailing comment gone) and the
// rest's words; empty word: a blank or comment line.
struct Line {
    std::string word;
    // Trimmed at both ends but with inner spacing kept, for commands whose argument may hold
    // spaces.
    std::string rest;
    std::vector<std::string> args;
};

Line cutLine(const std::string& raw) {
    Line l;
    const std::string line = trim(raw);
    if (line.empty() || line[0] == '#') return l;
    const size_t sp = line.find_first_of(" \t");
    l.word = line.substr(0, sp);
    l.rest = sp == std::string::npos ? "" : trim(line.substr(sp));
    // The word is split off first because it decides how a comment is found. `wait 2 # pause`
    // leaves "2", while `java {"a":"#1"} # note` keeps the quoted '#'. Outside java a '#' cuts
    // even inside a word: `shot a#b` names the shot "a".
    const size_t hash = l.word == "java" ? jsonCommentStart(l.rest) : l.rest.find('#');
    if (hash != std::string::npos) l.rest = trim(l.rest.substr(0, hash));
    std::istringstream as(l.rest);
    std::string a;
    while (as >> a) l.args.push_back(a);
    return l;
}

// Exactly `n` numbers, or false.
bool numbers(const std::vector<std::string>& args, size_t n, std::vector<double>& out) {
    if (args.size() != n) return false;
    out.resize(n);
    for (size_t i = 0; i < n; ++i)
        if (!toNumber(args[i], out[i])) return false;
    return true;
}

// Fills `c` from the line; on a line that is no command, the reason.
std::optional<std::string> parseCommand(const Line& l, ScriptCommand& c) {
    const std::string& word = l.word;
    const std::vector<std::string>& args = l.args;
    std::vector<double> v;
    using K = ScriptCommand::Kind;
    if (word == "wait") {
        if (!numbers(args, 1, v) || v[0] < 0) return "wait needs a number of seconds";
        c.kind = K::Wait;
        c.seconds = v[0];
    } else if (word == "tap" || word == "down" || word == "move" || word == "up") {
        if (!numbers(args, 2, v)) return word + " needs X Y";
        c.kind = word == "tap" ? K::Tap : word == "down" ? K::Down : word == "move" ? K::Move : K::Up;
        c.x1 = static_cast<float>(v[0]);
        c.y1 = static_cast<float>(v[1]);
    } else if (word == "drag") {
        // The count is checked first, so v[4] exists when it is read, and the range is checked
        // before the cast to int. "1e3" passes as 1000; "2.5" fails because its floor is 2.
        if (!numbers(args, 5, v) || v[4] < 1 || v[4] != std::floor(v[4]) || v[4] > 100000)
            return "drag needs X1 Y1 X2 Y2 N (N a whole number of moves, at least 1)";
        c.kind = K::Drag;
        c.x1 = static_cast<float>(v[0]);
        c.y1 = static_cast<float>(v[1]);
        c.x2 = static_cast<float>(v[2]);
        c.y2 = static_cast<float>(v[3]);
        c.steps = static_cast<int>(v[4]);
    } else if (word == "key") {
        if (args.size() != 1 || (args[0] != "back" && args[0] != "backspace" && args[0] != "other"))
            return "key needs back, backspace or other";
        c.kind = K::Key;
        c.text = args[0];
    } else if (word == "background" || word == "foreground" || word == "quit") {
        if (!args.empty()) return word + " takes no arguments";
        c.kind = word == "background" ? K::Background : word == "foreground" ? K::Foreground : K::Quit;
    } else if (word == "shot" || word == "dump") {
        if (args.size() != 1 || !isPlainName(args[0])) return word + " needs a NAME (no path)";
        c.kind = word == "shot" ? K::Shot : K::Dump;
        c.text = args[0];
    } else if (word == "space") {
        if (args.size() != 1 || (args[0] != "layer" && args[0] != "design"))
            return "space needs layer or design";
        c.kind = K::Space;
        c.text = args[0];
    } else if (word == "expect") {
        // A node's name or picture may hold spaces: it is the rest of the line.
        const std::string what = args.empty() ? "" : args[0];
        // The rest is trimmed, so it starts with `what` and can be cut by its length: `visible
        // Play Button` gives "Play Button".
        const std::string name = args.size() < 2 ? "" : trim(l.rest.substr(what.size()));
        if ((what != "scene" && what != "visible" && what != "enabled") || name.empty() ||
            (what == "scene" && args.size() != 2))
            return "expect needs scene CLASS, visible NAME or enabled NAME";
        c.kind = K::Expect;
        using E = ScriptCommand::Expectation;
        c.expectation = what == "scene" ? E::Scene : what == "visible" ? E::Visible : E::Enabled;
        c.text = name;
    } else if (word == "java") {
        // Only emptiness is checked here; malformed JSON passes through as it is.
        if (l.rest.empty()) return "java needs a JSON text";
        c.kind = K::Java;
        c.text = l.rest;
    } else {
        return "unknown command \"" + word + "\"";
    }
    return std::nullopt;
}

}  // namespace

std::optional<Script> parseScript(const std::string& text, std::string& error) {
    Script script;
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        // Blank and comment lines count too, so the number in an error is the line's place in the
        // text.
        ++lineNo;
        const Line line = cutLine(raw);
        if (line.word.empty()) continue;
        ScriptCommand c{};
        c.line = lineNo;
        if (const std::optional<std::string> why = parseCommand(line, c)) {
            error = "line " + std::to_string(lineNo) + ": " + *why;
            return std::nullopt;
        }
        script.commands.push_back(std::move(c));
    }
    // Text without commands gives an empty script, which differs from the nullopt of an error.
    return script;
}

}  // namespace host
