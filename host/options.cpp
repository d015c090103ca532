/*
 * Turns the command line into an Options value, or into one error text for main to print above the
 * usage. parseOptions looks each word up in the kFlags table, and the entry's apply function
 * checks the value and stores it. The names seen are collected on the way, and once all words are
 * read consistent judges the combinations. The first problem ends the parse, so main never sees
 * half-filled options. A new option needs its row in kFlags, its usage text and, where it depends
 * on or excludes others, an entry in the tables that consistent reads.
 */
#include "host/options.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "app/game_session.h"

namespace host {
namespace {

// Accepts a finite number of zero or more that fills the whole text: "2.5" passes, "2s" stops at
// the "s" and fails, and "-1", "inf" and "nan" fail the last tests. `out` may be written even when
// the result is false, so callers use it only after true.
bool parseDouble(const std::string& s, double& out) {
    // Without this test an empty text would pass as 0: strtod converts nothing, and `end` then
    // points at the terminating zero.
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end && *end == '\0' && std::isfinite(out) && out >= 0;
}

// Takes a whole decimal number with an optional sign; ranges are left to the callers. Base 10
// means "010" is ten and "0x10" is refused at the "x". As in parseDouble, `out` can change on
// failure.
bool parseLong(const std::string& s, long& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtol(s.c_str(), &end, 10);
    return end && *end == '\0';
}

// scheme://host[:port] with an http or https scheme (a path after it is kept: the game puts the
// list paths behind the whole address).
bool isServerAddress(const std::string& v) {
    // Cuts the text into scheme, authority and path, then the authority into host and port. Only
    // the form is judged; nothing is looked up or connected to.
    const size_t sep = v.find("://");
    if (sep == std::string::npos) return false;
    const std::string scheme = v.substr(0, sep);
    if (scheme != "http" && scheme != "https") return false;
    const std::string rest = v.substr(sep + 3);
    // Since list paths are put behind the whole address, a query or fragment here would swallow
    // them.
    if (rest.find_first_of("?# \t") != std::string::npos) return false;
    // Without a slash, find gives npos and the whole rest is the authority. "host:8080/sub" leaves
    // "host:8080".
    const std::string authority = rest.substr(0, rest.find('/'));
    std::string host = authority, port;
    if (!authority.empty() && authority.front() == '[') {  // [IPv6]
        // The brackets are handled first because the colons inside them would otherwise be taken
        // for the port separator. "[a:b]:80" gives the host "[a:b]" and the port "80".
        const size_t close = authority.find(']');
        if (close == std::string::npos) return false;
        host = authority.substr(0, close + 1);
        const std::string after = authority.substr(close + 1);
        // After the bracket there may be nothing, or a colon with a non-empty port. The port is
        // assigned inside the condition, so the order of the tests matters.
        if (!after.empty() && (after[0] != ':' || (port = after.substr(1)).empty())) return false;
    } else if (const size_t colon = authority.find(':'); colon != std::string::npos) {
        // Splits at the first colon; a second one lands in the port, as in "a:b:c", and fails the
        // digit test below.
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
        // Has to be refused here, because the last line reads an empty port as "no port given" and
        // would let "host:" through.
        if (port.empty()) return false;
    }
    // An empty port passes both port tests, as find_first_not_of finds nothing in it. The host
    // test refuses texts such as ":80" and a bare scheme.
    return !host.empty() && port.size() <= 5 && port.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

// Returns a string literal, so the caller must not free it. The defaults and ranges named in it
// are plain text, not taken from Options or the setters, and have to be changed along with them.
const char* usageText() {
    return "usage: meadowtale [options]\n"
           "  --headless               no window: frames are stepped on a virtual clock (1/30 s) as fast as\n"
           "                           the machine allows (at real time while a request, download or "
           "capture\n"
           "                           is outstanding)\n"
           "  --script FILE            input script; \"-\" reads standard input\n"
           "  --seconds S              stop after S seconds of game time (headless default: when the script\n"
           "                           ends; without a script, 10 s of the start-up)\n"
           "  --trace FILE             write the trace as JSON Lines; \"-\" is standard output\n"
           "  --out DIR                where shot and dump files go (default ./out), created if missing\n"
           "  --assets DIR             asset root (default: the placeholder pack built with the project)\n"
           "  --writable DIR           the app's writable folder (headless default: a fresh temporary "
           "folder,\n"
           "                           removed at the end; window default: the per-user data folder)\n"
           "  --screen WxH             window size in pixels (default 960x640)\n"
           "  --promo off|embedded|URL promotion server: none, the bundled sample server on loopback, or\n"
           "                           scheme://host[:port] (default: embedded)\n"
           "  --banner PX              banner height reported after \"loadAdMobBanner\" (default 100; 0 = "
           "never)\n"
           "  --interstitial S|never   seconds an interstitial stays up (default 2)\n"
           "  --seed N                 seed of the exit dialog's pseudo-random row (default 1)\n"
           "  --autoplay [SEED]        play the whole day by following only the hints on screen (seed of\n"
           "                           the order in which it tries ambiguous hints, default 1)\n"
           "  --prefix-events K        with --autoplay: K random touches, drags and keys first\n"
           "  --monkey SEED[:EVENTS]   random input across the whole day (default 2000 events), then a "
           "check\n"
           "                           that the screen still has a way on\n"
           "  --check-assets DIR       check an asset folder against every file the game loads, print one\n"
           "                           line per finding and a summary, exit 1 when something is missing or\n"
           "                           unreadable or a picture is more than twice its size (--json: the\n"
           "                           report as JSON; --allow-size: sizes are only warned about)\n"
           "  --scene CLASS            start at that scene once the start-up has run, as the day reaches it\n"
           "                           (CLASS: Policy, Splash, MainMenu, GamePlayScenePostComes, ...); a\n"
           "                           script begins there, and without one a headless run plays 10 s of it\n"
           "  --verbose                in a window, also print the engine's log on the terminal (it always\n"
           "                           goes to the trace)\n"
           "  --gpu                    with --headless: shots and captures are drawn through the window\n"
           "                           backend on the GPU, in a hidden window (needs a display)\n"
           "  --draw-every-frame       with --headless: draw every frame as a window does, not only\n"
           "                           those a shot needs, so the renderer's threads run all day (for a\n"
           "                           thread checker); the shots and the trace stay the same\n"
           "  --version                the game's version\n"
           "  --help                   this text\n"
           "\n"
           "script commands (one a line, '#' comments; points are design points, 960 x 640, y up):\n"
           "  wait S                   advance S seconds of game time\n"
           "  tap X Y                  touch down, one frame, up\n"
           "  down X Y | move X Y | up X Y    one touch event each\n"
           "  drag X1 Y1 X2 Y2 N       touch down at 1, N moves to 2 (one a frame), up at 2\n"
           "  key back|backspace|other a key pressed and released\n"
           "  background | foreground  the app leaves / comes back\n"
           "  shot NAME                OUT/NAME.png of the next frame, as drawn\n"
           "  dump NAME                OUT/NAME.json: the node tree of the running scene\n"
           "  java TEXT                the Java side calls the native entry with TEXT (JSON)\n"
           "  quit                     stop now\n"
           "  space layer|design       after 'space layer' points are the running scene layer's own\n"
           "                           coordinates, put where the layer is drawn at each touch\n"
           "  expect scene CLASS       the shown scene is CLASS, or becomes it within 2 s of game time\n"
           "  expect visible NAME      a node of that name or picture is drawn (visible, not transparent,\n"
           "                           on the screen)\n"
           "  expect enabled NAME      a button (menu or menu item) of that name or picture is enabled\n"
           "                           (an expect that does not hold ends the run with status 4)\n"
           "\n"
           "in a window: the mouse is one finger, Esc the back key, Backspace the backspace key;\n"
           "minimising the window sends the game to the background, closing it ends the run.\n"
           "\n"
           "example: the whole day headless, its shots, trace and saved photo kept in ./day:\n"
           "  meadowtale --headless --script host/scripts/day.txt \\\n"
           "             --out day --trace day/trace.jsonl --writable day/writable\n";
}

namespace {

// One option: its name, whether a value follows it, and what the value does to the options (false
// with `error` set when the value does not fit).
struct Flag {
    // Matched against the whole word, and also the text stored in `given`, so the tables further
    // down must spell it the same way.
    const char* name;
    // When true, parseOptions takes the next word whatever it looks like, so "-" can be a value
    // and so can a word that starts with dashes.
    bool takesValue;
    // A plain function pointer, so table lambdas must not capture anything. For a flag without a
    // value `v` is empty. The result means "accepted": switches return the true they have just
    // assigned, and path options use the comma operator to return true after storing the text.
    bool (*apply)(Options& o, const std::string& v, std::string& error);
};

bool setSeconds(Options& o, const std::string& v, std::string& error) {
    double s;
    // `s` is read only after a successful parse. Zero is accepted, since parseDouble refuses only
    // negative numbers.
    if (!parseDouble(v, s)) {
        error = "--seconds needs a number of seconds, not \"" + v + "\"";
        return false;
    }
    o.seconds = s;
    return true;
}

bool setScreen(Options& o, const std::string& v, std::string& error) {
    int w = 0, h = 0;
    char x = 0, extra = 0;
    // Exactly three conversions means number, character, number and then the end of the text.
    // "960x640" gives 3; "960x640p" also fills `extra` and gives 4, and "960" gives 1. %c does not
    // skip blanks, so "960 x640" reads a space as the separator and is refused.
    if (std::sscanf(v.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X') || w <= 0 ||
        h <= 0 || w > 16384 || h > 16384) {
        error = "--screen needs WxH, not \"" + v + "\"";
        return false;
    }
    o.screenWidth = w;
    o.screenHeight = h;
    return true;
}

bool setPromo(Options& o, const std::string& value, std::string& error) {
    std::string v = value;
    while (v.size() > 8 && v.back() == '/') v.pop_back();
    // The two words are tried before the address check, which would refuse them for having no
    // scheme.
    if (v != "off" && v != "embedded" && !isServerAddress(v)) {
        error = "--promo needs off, embedded or an http(s) address, not \"" + v + "\"";
        return false;
    }
    o.promo = v;
    return true;
}

bool setBanner(Options& o, const std::string& v, std::string& error) {
    long px;
    // The range is tested while the value is still a long, so the cast to int below cannot lose
    // anything. The parse comes first in the condition because `px` has no value until it
    // succeeds. 0 is let through, being the documented way to say "never".
    if (!parseLong(v, px) || px < 0 || px > 100000) {
        error = "--banner needs a height in pixels, not \"" + v + "\"";
        return false;
    }
    o.bannerPx = static_cast<int>(px);
    return true;
}

bool setInterstitial(Options& o, const std::string& v, std::string& error) {
    double s;
    if (v == "never") {
        // Clearing the optional is how "never" is stored. It has to be done explicitly, because an
        // earlier --interstitial on the same line, or the default, may have left a number there.
        o.interstitialSeconds.reset();
    } else if (parseDouble(v, s)) {
        o.interstitialSeconds = s;
    } else {
        error = "--interstitial needs seconds or never, not \"" + v + "\"";
        return false;
    }
    return true;
}

bool setSeed(Options& o, const std::string& v, std::string& error) {
    // Writes straight into the options; on failure parseOptions discards them, so a spoiled seed
    // is not seen. Negative seeds are accepted, unlike --monkey's.
    if (!parseLong(v, o.seed)) {
        error = "--seed needs an integer, not \"" + v + "\"";
        return false;
    }
    return true;
}

bool setPrefixEvents(Options& o, const std::string& v, std::string& error) {
    long k;
    // Bounded before the cast to int, as in setBanner. Whether --autoplay was given as well is
    // left to consistent, since it may come later on the line.
    if (!parseLong(v, k) || k < 0 || k > 1000000) {
        error = "--prefix-events needs a number of events, not \"" + v + "\"";
        return false;
    }
    o.prefixEvents = static_cast<int>(k);
    return true;
}

bool setScene(Options& o, const std::string& v, std::string& error) {
    // The names come from the game session, so a scene added to that list is accepted, and named
    // in the error, without a change here. The match is exact, including case.
    const std::vector<std::string>& classes = GameSession::sceneClasses();
    if (std::find(classes.begin(), classes.end(), v) == classes.end()) {
        error = "--scene needs one of";
        for (const std::string& c : classes) error += " " + c;
        error += ", not \"" + v + "\"";
        return false;
    }
    o.scene = v;
    return true;
}

bool setMonkey(Options& o, const std::string& v, std::string& error) {
    // "7:500" gives seed 7 and 500 events. With "7" alone, find returns npos, so substr takes the
    // whole text and the event count stays at MonkeySpec's default. "7:" is refused because
    // parseLong rejects the empty part, and "7:1:2" because parsing stops at the second colon.
    const size_t colon = v.find(':');
    long seed = 0, events = MonkeySpec{}.events;
    if (!parseLong(v.substr(0, colon), seed) || seed < 0 ||
        (colon != std::string::npos && (!parseLong(v.substr(colon + 1), events) || events < 0))) {
        error = "--monkey needs SEED[:EVENTS] (whole numbers), not \"" + v + "\"";
        return false;
    }
    // The seed was checked for being negative above; the cast would otherwise turn -1 into a huge
    // unsigned number.
    o.monkey = MonkeySpec{static_cast<unsigned long>(seed), events};
    return true;
}

// --autoplay takes its seed only when the next word is a number (see parseOptions).
const Flag kFlags[] = {
    {"--headless", false, [](Options& o, const std::string&, std::string&) { return o.headless = true; }},
    {"--help", false, [](Options& o, const std::string&, std::string&) { return o.help = true; }},
    {"-h", false, [](Options& o, const std::string&, std::string&) { return o.help = true; }},
    {"--version", false, [](Options& o, const std::string&, std::string&) { return o.version = true; }},
    {"--check-assets", true,
     [](Options& o, const std::string& v, std::string&) { return o.checkAssetsDir = v, true; }},
    {"--json", false, [](Options& o, const std::string&, std::string&) { return o.json = true; }},
    {"--allow-size", false, [](Options& o, const std::string&, std::string&) { return o.allowSize = true; }},
    {"--scene", true, setScene},
    {"--verbose", false, [](Options& o, const std::string&, std::string&) { return o.verbose = true; }},
    {"--gpu", false, [](Options& o, const std::string&, std::string&) { return o.gpu = true; }},
    {"--draw-every-frame", false,
     [](Options& o, const std::string&, std::string&) { return o.drawEveryFrame = true; }},
    {"--script", true, [](Options& o, const std::string& v, std::string&) { return o.scriptPath = v, true; }},
    {"--trace", true, [](Options& o, const std::string& v, std::string&) { return o.tracePath = v, true; }},
    {"--out", true, [](Options& o, const std::string& v, std::string&) { return o.outDir = v, true; }},
    {"--assets", true, [](Options& o, const std::string& v, std::string&) { return o.assetsDir = v, true; }},
    {"--writable", true,
     [](Options& o, const std::string& v, std::string&) { return o.writableDir = v, true; }},
    {"--seconds", true, setSeconds},
    {"--screen", true, setScreen},
    {"--promo", true, setPromo},
    {"--banner", true, setBanner},
    {"--interstitial", true, setInterstitial},
    {"--seed", true, setSeed},
    {"--autoplay", false, [](Options& o, const std::string&, std::string&) { return o.autoplay = true; }},
    {"--prefix-events", true, setPrefixEvents},
    {"--monkey", true, setMonkey},
};

// Compares complete names, so abbreviations and the "--seed=3" form are unknown options. The
// pointer leads into the static table and stays valid; null means no such flag.
const Flag* flagNamed(const std::string& name) {
    for (const Flag& f : kFlags)
        if (name == f.name) return &f;
    return nullptr;
}

// Flags that belong to another: given without it, they would be ignored without a word.
struct Belonging {
    // Both names are looked up in `given` as text, so they must match kFlags letter for letter; a
    // misspelt flag would switch the check off, and a misspelt owner would make the flag always
    // fail.
    const char* flag;
    const char* owner;
};
const Belonging kBelongings[] = {
    {"--json", "--check-assets"},         {"--allow-size", "--check-assets"},
    {"--prefix-events", "--autoplay"},    {"--gpu", "--headless"},  // a window draws on the GPU where it can
    {"--draw-every-frame", "--headless"},                           // a window draws every frame anyway
};
// What a run does; --check-assets checks a folder and plays nothing, so these would be ignored.
const char* const kRunFlags[] = {
    "--script", "--seconds",       "--trace",   "--out",          "--assets", "--writable",
    "--screen", "--promo",         "--banner",  "--interstitial", "--seed",   "--autoplay",
    "--monkey", "--prefix-events", "--verbose", "--scene",        "--gpu",    "--draw-every-frame"};

// Options that only make sense together, or not at all together.
bool consistent(const Options& o, const std::set<std::string>& given, std::string& error) {
    // Works from the names given rather than the values, because an option set to its default
    // looks the same in Options as one left out.
    for (const Belonging& b : kBelongings) {
        if (given.count(b.flag) && !given.count(b.owner)) {
            error = std::string(b.flag) + " goes with " + b.owner;
            return false;
        }
    }
    if (given.count("--check-assets")) {
        // Names the first clash in table order, not in command-line order. A new option that only
        // affects a run has to be added to kRunFlags, or --check-assets would ignore it silently.
        for (const char* flag : kRunFlags) {
            if (given.count(flag)) {
                error = std::string(flag) + " belongs to a run: --check-assets only checks the folder";
                return false;
            }
        }
    }
    // `monkey` is tested for holding a value at all, so seed 0 counts as given.
    if (o.autoplay && o.monkey) {
        error = "--autoplay and --monkey are two ways of playing: give one";
        return false;
    }
    if (o.autoplay && !o.scriptPath.empty()) {
        error = "--autoplay plays without a script";
        return false;
    }
    return true;
}

}  // namespace

// Returns the options, or nothing with `error` set. A later option overwrites an earlier one of
// the same name. --help and --version do not cut the parse short: main acts on them only after
// success, so a bad option elsewhere on the line is reported instead.
std::optional<Options> parseOptions(int argc, char** argv, std::string& error) {
    Options o;
    std::set<std::string> given;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const Flag* flag = flagNamed(arg);
        if (!flag) {
            error = "unknown option " + arg;
            return std::nullopt;
        }
        std::string v;
        if (flag->takesValue) {
            if (i + 1 >= argc) {
                error = "missing value for " + arg;
                return std::nullopt;
            }
            // Stepping over the value keeps the loop from reading it as the next option.
            v = argv[++i];
        }
        // The apply function has already written the error text.
        if (!flag->apply(o, v, error)) return std::nullopt;
        given.insert(flag->name);
        // The autoplay's seed is optional: a following word that is no number is the next option.
        long seed;
        // "--autoplay 7 --headless" takes 7 as the seed and skips it; in "--autoplay --headless"
        // the next word does not parse, so it is left for the loop and the default seed stays. The
        // separate local is needed because parseLong may write to its output even when it fails. A
        // negative number also counts as a seed.
        if (arg == "--autoplay" && i + 1 < argc && parseLong(argv[i + 1], seed)) {
            o.autoplaySeed = seed;
            ++i;
        }
    }
    // Checked only after the last word, so the order of options does not matter: --json may come
    // before the --check-assets it belongs to.
    if (!consistent(o, given, error)) return std::nullopt;
    return o;
}

}  // namespace host
