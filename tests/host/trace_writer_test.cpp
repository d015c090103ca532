// The trace's lines: "t" with three decimals, then "ev", then the event's own fields in the
// order the reporter set them, for every kind of event of the runner's trace.
#include "host/trace_writer.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/log.h"
#include "engine/core/trace.h"

namespace {

TEST(TraceWriter, WritesEachKindOfEventInItsExactShape) {
    // The JSON columns are raw strings, so a backslash in them belongs to the JSON and not to C++.
    const struct {
        // Seconds, rounded and not cut to three decimals: 3.0666667 is written as 3.067 and
        // 3.0333333 as 3.033.
        double t;
        const char* ev;
        // Null and an empty object both give a line with only "t" and "ev", as the background and
        // foreground rows show.
        const char* fields;  // as the reporter builds them; null: no fields
        const char* line;
    } cases[] = {
        {0, "scene", R"({"class":"Policy"})", R"({"t":0.000,"ev":"scene","class":"Policy"})"},
        {0.4, "entered", R"({"class":"Splash"})", R"({"t":0.400,"ev":"entered","class":"Splash"})"},
        {1.9, "effect", R"({"file":"a/b.mp3","loop":false,"id":1})",
         R"({"t":1.900,"ev":"effect","file":"a/b.mp3","loop":false,"id":1})"},
        {2, "stop_effects", nullptr, R"({"t":2.000,"ev":"stop_effects"})"},
        {2, "music", R"({"file":"sounds/bg.mp3","loop":true})",
         R"({"t":2.000,"ev":"music","file":"sounds/bg.mp3","loop":true})"},
        {2, "music_volume", R"({"volume":0.5})", R"({"t":2.000,"ev":"music_volume","volume":0.5})"},
        {3.0333333, "bridge_out", R"({"json":"{\"calling_method_name\":\"showAd\"}"})",
         R"({"t":3.033,"ev":"bridge_out","json":"{\"calling_method_name\":\"showAd\"}"})"},
        {3.0666667, "bridge_in", R"({"json":"{\"calling_method_name\":\"onCloseReturn\"}"})",
         R"({"t":3.067,"ev":"bridge_in","json":"{\"calling_method_name\":\"onCloseReturn\"}"})"},
        {4, "open_url", R"({"url":"market://details?id=com.x"})",
         R"({"t":4.000,"ev":"open_url","url":"market://details?id=com.x"})"},
        {4, "setting", R"({"key":"adData","value":100})",
         R"({"t":4.000,"ev":"setting","key":"adData","value":100})"},
        {4, "setting", R"({"key":"scaleY","value":true})",
         R"({"t":4.000,"ev":"setting","key":"scaleY","value":true})"},
        {4, "setting", R"({"key":"k","value":"NULL"})",
         R"({"t":4.000,"ev":"setting","key":"k","value":"NULL"})"},
        {5, "log", R"({"text":"scale of scene 0.843750"})",
         R"({"t":5.000,"ev":"log","text":"scale of scene 0.843750"})"},
        {5, "stderr", R"({"text":"error: on line 1: \"bad\"\ttab"})",
         R"({"t":5.000,"ev":"stderr","text":"error: on line 1: \"bad\"\ttab"})"},
        {6, "http", R"({"url":"http://h/p.txt","tag":"Get Response"})",
         R"({"t":6.000,"ev":"http","url":"http://h/p.txt","tag":"Get Response"})"},
        {6, "http_done", R"({"url":"http://h/p.txt","status":0})",
         R"({"t":6.000,"ev":"http_done","url":"http://h/p.txt","status":0})"},
        {7, "download", R"({"url":"http://h/e.png","path":"/w/exitImage.png","batch":"exitLoader"})",
         R"({"t":7.000,"ev":"download","url":"http://h/e.png","path":"/w/exitImage.png","batch":"exitLoader"})"},
        {7, "download_done", R"({"batch":"exitLoader","ok":false})",
         R"({"t":7.000,"ev":"download_done","batch":"exitLoader","ok":false})"},
        {8, "capture", R"({"file":"/w/GalleryImageName.png","ok":true})",
         R"({"t":8.000,"ev":"capture","file":"/w/GalleryImageName.png","ok":true})"},
        {9, "background", nullptr, R"({"t":9.000,"ev":"background"})"},
        {9, "foreground", "{}", R"({"t":9.000,"ev":"foreground"})"},
        {123.4565, "exit", R"({"status":0})", R"({"t":123.457,"ev":"exit","status":0})"},
        // Text beyond ASCII is escaped, so every line is plain ASCII.
        {1, "log", R"({"text":"caf\u00e9"})", R"({"t":1.000,"ev":"log","text":"caf\u00E9"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // json_loads returns a new reference that this loop owns, or null if the text doesn't
        // parse.
        json_t* fields = c.fields ? json_loads(c.fields, JSON_DECODE_ANY, nullptr) : nullptr;
        if (c.fields) {
            // Without this check a mistyped row would pass null on and be formatted as an event
            // without fields.
            ASSERT_TRUE(fields);
        }
        EXPECT_EQ(host::TraceWriter::formatLine(c.t, c.ev, fields), c.line);
        // The reference is released here, after the call, so formatLine must only borrow the
        // fields and not release them itself. json_decref ignores null, which covers the rows
        // without fields.
        json_decref(fields);
    }
}

TEST(TraceWriter, RecordsTheEngineTraceLogAndStderrAsLinesOnTheClock) {
    const std::string path = ::testing::TempDir() + "trace_writer_test.jsonl";
    // Declared outside the block so that it outlives the writer, whose clock reads it by
    // reference.
    double now = 1.25;
    {
        host::TraceWriter writer(path, [&] { return now; });
        ASSERT_TRUE(writer.ok());
        // Has to come before the three messages below, since the sinks it sets are what carries
        // them to the file.
        writer.install();
        mt::setLogEcho(false);
        mt::trace("stop_effects");
        // Moving the clock between events shows that the time is read for each line: the first is
        // stamped 1.250, the next two 2.500.
        now = 2.5;
        mt::log("device scene height %d", 640);
        mt::printStderr("error: on line %d: %s\n", 1, "bad");
        // Echo is switched by a free function, not by the writer, so the test puts it back on
        // itself, before the checks.
        mt::setLogEcho(true);
        // Written as they happen: the file is complete before the writer goes.
        std::ifstream in(path);
        // The extra parentheses around the first iterator keep this from being parsed as the
        // declaration of a function.
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(all,
                  "{\"t\":1.250,\"ev\":\"stop_effects\"}\n"
                  "{\"t\":2.500,\"ev\":\"log\",\"text\":\"device scene height 640\"}\n"
                  "{\"t\":2.500,\"ev\":\"stderr\",\"text\":\"error: on line 1: bad\"}\n");
    }
    // The writer was destroyed at the brace above. A sink left behind would call into a dead
    // object at the next trace.
    EXPECT_FALSE(mt::hasTraceSink()) << "the writer takes its sinks with it";
    std::remove(path.c_str());

    // The folder is missing, so the file can't be opened. The constructor must still return
    // normally and leave the failure to ok(), which callers check before install().
    host::TraceWriter unwritable("/nonexistent-folder/trace.jsonl", [] { return 0.0; });
    EXPECT_FALSE(unwritable.ok());
}

}  // namespace
