// The runner's input script: one command a line, '#' starts a comment, blank lines ignored.
// Coordinates are design coordinates, or after `space layer` the running scene layer's own
// (until `space design`); only wait, tap and drag advance the clock. A `java` line
// keeps the rest of the line as its JSON text; a '#' inside a JSON string is part of the text,
// one outside starts the comment (JSON has no '#' of its own there). `expect scene|visible|enabled
// NAME` states what the run must show at that point (host/expectations.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace host {

struct ScriptCommand {
    enum class Kind {
        Wait,
        Tap,
        Down,
        Move,
        Up,
        Drag,
        Key,
        Background,
        Foreground,
        Shot,
        Dump,
        Java,
        Quit,
        Space,
        Expect
    };
    // What an `expect` line holds the run to.
    enum class Expectation { Scene, Visible, Enabled };
    Kind kind;
    int line = 0;
    double seconds = 0;    // wait
    float x1 = 0, y1 = 0;  // tap, down, move, up, drag start
    float x2 = 0, y2 = 0;  // drag end
    int steps = 0;         // drag moves
    Expectation expectation = Expectation::Scene;
    std::string text;  // key name (back, backspace, other), shot/dump name, java text,
                       // space (layer, design), expect's class, node name or picture
};

struct Script {
    std::vector<ScriptCommand> commands;
};

// Parses script text. On an error returns nullopt and sets `error` to "line N: ...".
std::optional<Script> parseScript(const std::string& text, std::string& error);

}  // namespace host
