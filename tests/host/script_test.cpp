// The script parser: every command with its arguments, comments and blank lines, and the errors
// a script writer makes, each reported with its line number.
#include "host/script.h"

#include <gtest/gtest.h>

namespace {

using K = host::ScriptCommand::Kind;

// One row of the table: the line to parse and the whole command it should become. Columns a
// command has no use for hold 0 or "", so the test also proves that the parser leaves those fields
// empty. Rows are filled by position, so a new or moved member means changing every row.
struct Parsed {
    const char* line;
    K kind;
    double seconds;
    // The commands that take one point fill x1 and y1 alone; drag fills all four and steps too.
    // "drag 10 20 300 400 12" gives (10, 20), (300, 400) and 12 steps.
    float x1, y1, x2, y2;
    int steps;
    // For expect this is just the name: the word after the command goes into a field of its own,
    // checked after the loop.
    const char* text;
};

TEST(Script, ParsesEveryCommand) {
    // Besides one plain use of each command, the rows fix what the number and space handling
    // accepts: a wait of zero, negative and fractional coordinates, an exponent ("1e2" is 100),
    // leading spaces or a tab, and a carriage return at the end, as in files with CRLF line ends.
    const Parsed cases[] = {
        {"wait 1.5", K::Wait, 1.5, 0, 0, 0, 0, 0, ""},
        {"wait 0", K::Wait, 0, 0, 0, 0, 0, 0, ""},
        {"tap 100 200.5", K::Tap, 0, 100, 200.5f, 0, 0, 0, ""},
        {"down -5 7", K::Down, 0, -5, 7, 0, 0, 0, ""},
        {"move 1e2 3", K::Move, 0, 100, 3, 0, 0, 0, ""},
        {"up 9 10", K::Up, 0, 9, 10, 0, 0, 0, ""},
        {"drag 10 20 300 400 12", K::Drag, 0, 10, 20, 300, 400, 12, ""},
        {"key back", K::Key, 0, 0, 0, 0, 0, 0, "back"},
        {"key backspace", K::Key, 0, 0, 0, 0, 0, 0, "backspace"},
        {"key other", K::Key, 0, 0, 0, 0, 0, 0, "other"},
        {"background", K::Background, 0, 0, 0, 0, 0, 0, ""},
        {"foreground", K::Foreground, 0, 0, 0, 0, 0, 0, ""},
        {"shot main_menu", K::Shot, 0, 0, 0, 0, 0, 0, "main_menu"},
        {"dump letter-1", K::Dump, 0, 0, 0, 0, 0, 0, "letter-1"},
        {"java {\"calling_method_name\":\"onCloseReturn\"}", K::Java, 0, 0, 0, 0, 0, 0,
         "{\"calling_method_name\":\"onCloseReturn\"}"},
        // The JSON text keeps a '#' inside its strings and loses a trailing comment.
        {"java {\"a\":\"x # y\"}  # closes it", K::Java, 0, 0, 0, 0, 0, 0, "{\"a\":\"x # y\"}"},
        {"java not json at all", K::Java, 0, 0, 0, 0, 0, 0, "not json at all"},
        {"  tap 1 2   # a comment after a command", K::Tap, 0, 1, 2, 0, 0, 0, ""},
        {"\tquit\r", K::Quit, 0, 0, 0, 0, 0, 0, ""},
        {"space layer", K::Space, 0, 0, 0, 0, 0, 0, "layer"},
        {"space design  # the default", K::Space, 0, 0, 0, 0, 0, 0, "design"},
        {"expect scene GamePlaySceneSpa  # next", K::Expect, 0, 0, 0, 0, 0, 0, "GamePlaySceneSpa"},
        // A node's name or picture is the rest of the line, spaces and all.
        {"expect visible 3rd/hen 1.png", K::Expect, 0, 0, 0, 0, 0, 0, "3rd/hen 1.png"},
        {"expect enabled play", K::Expect, 0, 0, 0, 0, 0, 0, "play"},
    };
    // A failed ASSERT leaves the whole test, so the rows after it are not tried; a failed EXPECT
    // lets the loop go on. The two ASSERTs guard the reads of the script and of its first command.
    for (const Parsed& c : cases) {
        SCOPED_TRACE(c.line);
        std::string error;
        auto script = host::parseScript(c.line, error);
        ASSERT_TRUE(script) << error;
        ASSERT_EQ(script->commands.size(), 1u);
        const host::ScriptCommand& got = script->commands[0];
        EXPECT_EQ(got.kind, c.kind);
        // No row holds a newline, so the line number is 1 throughout.
        EXPECT_EQ(got.line, 1);
        EXPECT_DOUBLE_EQ(got.seconds, c.seconds);
        EXPECT_FLOAT_EQ(got.x1, c.x1);
        EXPECT_FLOAT_EQ(got.y1, c.y1);
        EXPECT_FLOAT_EQ(got.x2, c.x2);
        EXPECT_FLOAT_EQ(got.y2, c.y2);
        EXPECT_EQ(got.steps, c.steps);
        EXPECT_EQ(got.text, c.text);
    }
    using E = host::ScriptCommand::Expectation;
    // The table has no column for the expectation, and all three forms share the kind Expect, so
    // only these checks tell scene, visible and enabled apart.
    std::string error;
    EXPECT_EQ(host::parseScript("expect scene A", error)->commands[0].expectation, E::Scene);
    EXPECT_EQ(host::parseScript("expect visible A", error)->commands[0].expectation, E::Visible);
    EXPECT_EQ(host::parseScript("expect enabled A", error)->commands[0].expectation, E::Enabled);
}

TEST(Script, KeepsOrderAndLineNumbersPastCommentsAndBlankLines) {
    std::string error;
    auto script = host::parseScript("# start-up\n\nwait 1\n   \n# menu\ntap 1 2\nquit\n", error);
    ASSERT_TRUE(script) << error;
    ASSERT_EQ(script->commands.size(), 3u);
    EXPECT_EQ(script->commands[0].line, 3);
    EXPECT_EQ(script->commands[1].line, 6);
    EXPECT_EQ(script->commands[2].line, 7);
    EXPECT_EQ(script->commands[2].kind, K::Quit);

    // An empty text is a valid script without commands, not an error, and so is one of comments
    // and blank lines.
    ASSERT_TRUE(host::parseScript("", error));
    EXPECT_TRUE(host::parseScript("# nothing\n\n", error)->commands.empty());
}

TEST(Script, NamesTheLineOfEachError) {
    // The message must match to the letter, line number included. Surplus arguments fail just as
    // missing ones do, and a number must take up its whole word, so "2s" is refused. Comments are
    // cut off before arguments are checked: "java # only a comment" fails like a bare "java". A
    // scene class is one word, so "expect scene A B" fails, though a visible node's name may hold
    // spaces.
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"wait 1\njump 3", "line 2: unknown command \"jump\""},
        {"wait", "line 1: wait needs a number of seconds"},
        {"wait -1", "line 1: wait needs a number of seconds"},
        {"wait 2s", "line 1: wait needs a number of seconds"},
        {"wait nan", "line 1: wait needs a number of seconds"},
        {"\n\ntap 1", "line 3: tap needs X Y"},
        {"tap 1 2 3", "line 1: tap needs X Y"},
        {"down x 2", "line 1: down needs X Y"},
        {"move 1", "line 1: move needs X Y"},
        {"up", "line 1: up needs X Y"},
        {"drag 1 2 3 4", "line 1: drag needs X1 Y1 X2 Y2 N (N a whole number of moves, at least 1)"},
        {"drag 1 2 3 4 0", "line 1: drag needs X1 Y1 X2 Y2 N (N a whole number of moves, at least 1)"},
        {"drag 1 2 3 4 2.5", "line 1: drag needs X1 Y1 X2 Y2 N (N a whole number of moves, at least 1)"},
        {"key enter", "line 1: key needs back, backspace or other"},
        {"key", "line 1: key needs back, backspace or other"},
        {"background now", "line 1: background takes no arguments"},
        {"quit 0", "line 1: quit takes no arguments"},
        {"shot", "line 1: shot needs a NAME (no path)"},
        {"shot ../escape", "line 1: shot needs a NAME (no path)"},
        {"dump a b", "line 1: dump needs a NAME (no path)"},
        {"java", "line 1: java needs a JSON text"},
        {"space", "line 1: space needs layer or design"},
        {"space screen", "line 1: space needs layer or design"},
        {"space layer design", "line 1: space needs layer or design"},
        {"java # only a comment", "line 1: java needs a JSON text"},
        {"expect", "line 1: expect needs scene CLASS, visible NAME or enabled NAME"},
        {"expect scene", "line 1: expect needs scene CLASS, visible NAME or enabled NAME"},
        {"expect scene A B", "line 1: expect needs scene CLASS, visible NAME or enabled NAME"},
        {"expect shown play", "line 1: expect needs scene CLASS, visible NAME or enabled NAME"},
        {"expect visible # a comment only", "line 1: expect needs scene CLASS, visible NAME or enabled NAME"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A fresh string for each row, so a message left from the row before can't make this one
        // pass.
        std::string error;
        EXPECT_FALSE(host::parseScript(c.text, error));
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
