#include "painted.h"

#include <cmath>
#include <functional>
#include <map>
#include <numbers>

namespace mtgen {
namespace {

constexpr double kPi = std::numbers::pi;

struct Rgb {
    double r, g, b;
};

Rgb unpack(std::uint32_t rgb) {
    return {((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0};
}
Rgb hex(std::uint32_t rgb) {
    return unpack(rgb);
}
Rgb darker(Rgb c, double k = 0.55) {
    return {c.r * k, c.g * k, c.b * k};
}
Rgb lighter(Rgb c, double t) {
    return {c.r + (1 - c.r) * t, c.g + (1 - c.g) * t, c.b + (1 - c.b) * t};
}

void set(cairo_t* cr, Rgb c, double alpha = 1) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

// Fills the current path and strokes it with a darker edge.
void fillEdge(cairo_t* cr, Rgb fill, double edge = 2) {
    set(cr, fill);
    cairo_fill_preserve(cr);
    set(cr, darker(fill));
    cairo_set_line_width(cr, edge);
    cairo_stroke(cr);
}

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    r = std::min(r, std::min(w, h) / 2);
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
    cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
    cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
}

void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    cairo_restore(cr);
}

// Design coordinates (y up) on a picture whose top left corner lies at (left, top) in the scene:
// every painter that must line up with its scene draws through one of these.
struct Place {
    double left, top;
    double x(double dx) const { return dx - left; }
    double y(double dy) const { return top - dy; }
    static Place centred(double cx, double cy, double w, double h) { return {cx - w / 2, cy + h / 2}; }
};

// A box given by its design corners.
void box(cairo_t* cr, const Place& p, double x0, double y0, double x1, double y1) {
    cairo_rectangle(cr, p.x(x0), p.y(y1), x1 - x0, y1 - y0);
}
void polygon(cairo_t* cr, const Place& p, std::initializer_list<std::pair<double, double>> points) {
    bool first = true;
    for (auto [x, y] : points) {
        if (first)
            cairo_move_to(cr, p.x(x), p.y(y));
        else
            cairo_line_to(cr, p.x(x), p.y(y));
        first = false;
    }
    cairo_close_path(cr);
}

void text(cairo_t* cr, const std::string& s, double cx, double cy, double size, Rgb ink) {
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, s.c_str(), &ext);
    set(cr, ink);
    cairo_move_to(cr, cx - ext.width / 2 - ext.x_bearing, cy - ext.height / 2 - ext.y_bearing);
    cairo_show_text(cr, s.c_str());
}

// The ground of a scene background: its lower two thirds, so the sky and clouds show above.
void ground(cairo_t* cr, const PictureEntry& e, Rgb colour) {
    cairo_rectangle(cr, 1, e.height / 3.0, e.width - 2, e.height - e.height / 3.0 - 1);
    fillEdge(cr, colour);
}

// ------------------------------------------------------------------ pointing hands
// The hand pointing down, 80 x 100: its fingertip is the middle of the bottom edge (40, 100),
// 50 below the sprite's position, since sprites are anchored at their centre.
void handDown(cairo_t* cr, Rgb skin) {
    const Rgb sleeve = hex(0x3f6fb5);
    roundedRect(cr, 15, 1, 50, 16, 4);
    fillEdge(cr, sleeve);
    // The back of the hand with three fingers folded under it.
    roundedRect(cr, 14, 13, 52, 48, 15);
    fillEdge(cr, skin);
    set(cr, darker(skin, 0.7));
    cairo_set_line_width(cr, 2);
    for (double y : {36.0, 45.0, 54.0}) {
        cairo_move_to(cr, 50, y);
        cairo_curve_to(cr, 56, y - 2, 62, y - 2, 64, y);
        cairo_stroke(cr);
    }
    // The thumb along the left side.
    cairo_save(cr);
    cairo_translate(cr, 17, 42);
    cairo_rotate(cr, 0.35);
    ellipse(cr, 0, 0, 7, 15);
    cairo_restore(cr);
    fillEdge(cr, skin);
    // The index finger, straight down to the tip on the bottom edge.
    cairo_move_to(cr, 32, 50);
    cairo_line_to(cr, 32, 91);
    cairo_arc_negative(cr, 40, 91, 8, kPi, 0);
    cairo_line_to(cr, 48, 50);
    cairo_close_path(cr);
    fillEdge(cr, skin);
    // The nail right at the tip, so the tip reads at a glance.
    roundedRect(cr, 35, 84, 10, 10, 4);
    fillEdge(cr, lighter(hex(0xf48fb1), 0.4), 1.5);
}

void handPointingDown(cairo_t* cr, const PictureEntry& e) {
    handDown(cr, unpack(e.rgb));
}

// The hand pointing left, 100 x 80: the same hand turned a quarter clockwise, its fingertip the
// middle of the left edge (0, 40), 50 left of the sprite's position.
void handPointingLeft(cairo_t* cr, const PictureEntry& e) {
    cairo_save(cr);
    cairo_translate(cr, 100, 0);
    cairo_rotate(cr, kPi / 2);
    handDown(cr, unpack(e.rgb));
    cairo_restore(cr);
}

// ------------------------------------------------------------------ letter scene
// The girl's house, to which the door (hinged at x 398, y 209..459) and the letter box (its flap
// on (309, 282), 70 x 60) belong; the van and the postman stand in front of it.
void letterHouse(cairo_t* cr, const PictureEntry& e) {
    const Place p{0, 640};
    ground(cr, e, unpack(e.rgb));
    // The path from the door to the road.
    polygon(cr, p, {{404, 205}, {504, 205}, {600, 0}, {330, 0}});
    fillEdge(cr, hex(0xe8d8a8));
    // Fences either side.
    for (double x0 : {20.0, 660.0}) {
        const double x1 = x0 + 280;
        box(cr, p, x0, 250, x1, 262);
        fillEdge(cr, hex(0xffffff));
        for (double x = x0 + 8; x < x1; x += 36) {
            polygon(cr, p, {{x, 205}, {x + 16, 205}, {x + 16, 285}, {x + 8, 295}, {x, 285}});
            fillEdge(cr, hex(0xffffff));
        }
    }
    // Wall, roof and chimney.
    box(cr, p, 540, 480, 578, 592);
    fillEdge(cr, hex(0x8d4a3a));
    box(cr, p, 228, 200, 622, 472);
    fillEdge(cr, hex(0xf3e0b5));
    polygon(cr, p, {{200, 466}, {650, 466}, {425, 604}});
    fillEdge(cr, hex(0xc0504a));
    // The doorway behind the door (dark once the door swings open) and its step.
    box(cr, p, 392, 200, 516, 209);
    fillEdge(cr, hex(0x9e9e9e));
    box(cr, p, 398, 209, 510, 459);
    fillEdge(cr, hex(0x3b2a20));
    // The letter box on the wall left of the door: the flap closes its mouth.
    roundedRect(cr, p.x(262), p.y(356), 94, 90, 8);
    fillEdge(cr, hex(0xb71c1c));
    box(cr, p, 280, 300, 338, 314);
    fillEdge(cr, hex(0x1a1a1a));
    text(cr, "POST", p.x(309), p.y(276), 13, hex(0xffffff));
    // Windows.
    for (auto [x0, y0] : {std::pair{262.0, 378.0}, std::pair{540.0, 330.0}}) {
        box(cr, p, x0, y0, x0 + 76, y0 + 70);
        fillEdge(cr, hex(0xbfe3f5), 4);
        set(cr, hex(0x8d6e63));
        cairo_set_line_width(cr, 4);
        cairo_move_to(cr, p.x(x0 + 38), p.y(y0));
        cairo_line_to(cr, p.x(x0 + 38), p.y(y0 + 70));
        cairo_move_to(cr, p.x(x0), p.y(y0 + 35));
        cairo_line_to(cr, p.x(x0 + 76), p.y(y0 + 35));
        cairo_stroke(cr);
    }
    // Bushes by the wall.
    for (double x : {215.0, 640.0}) {
        ellipse(cr, p.x(x), p.y(215), 34, 24);
        fillEdge(cr, hex(0x558b2f));
    }
}

// ------------------------------------------------------------------ eating scene
// The girl at the table, her face around the eyes (140 x 40 at (484.7, 417.3)) and the lips
// (90 x 40 at (480, 377.5)); plate, glass and cup stand on the table.
void eatingFace(cairo_t* cr, const PictureEntry& e) {
    const Place p{0, 640};
    ground(cr, e, unpack(e.rgb));  // the kitchen wall
    const Rgb skin = hex(0xffd5b0), hair = hex(0x6d4c41);
    // Pigtails and ears behind the head.
    for (double x : {374.0, 594.0}) {
        ellipse(cr, p.x(x), p.y(446), 34, 44);
        fillEdge(cr, hair);
    }
    for (double x : {384.0, 584.0}) {
        ellipse(cr, p.x(x), p.y(400), 14, 18);
        fillEdge(cr, skin);
    }
    // Shoulders in a dress, the neck, the head.
    roundedRect(cr, p.x(344), p.y(318), 280, 140, 56);
    fillEdge(cr, hex(0xf06292));
    box(cr, p, 462, 290, 506, 318);
    fillEdge(cr, skin);
    ellipse(cr, p.x(484), p.y(402), 102, 108);
    fillEdge(cr, skin);
    // The hair over the forehead, above the eyes.
    cairo_new_sub_path(cr);
    cairo_save(cr);
    cairo_translate(cr, p.x(484), p.y(402));
    cairo_scale(cr, 104, 110);
    cairo_arc(cr, 0, 0, 1, kPi * 1.2, kPi * 1.8);
    cairo_restore(cr);
    cairo_close_path(cr);
    fillEdge(cr, hair);
    // Cheeks and a smile (the lips are drawn over it while she eats).
    for (double x : {428.0, 540.0}) {
        ellipse(cr, p.x(x), p.y(384), 14, 9);
        set(cr, hex(0xf48fb1), 0.8);
        cairo_fill(cr);
    }
    set(cr, hex(0xad1457));
    cairo_set_line_width(cr, 4);
    cairo_arc(cr, p.x(480), p.y(394), 18, kPi * 0.2, kPi * 0.8);
    cairo_stroke(cr);
    // The table.
    box(cr, p, 0, 0, 960, 196);
    fillEdge(cr, hex(0xa1887f));
    box(cr, p, 0, 184, 960, 200);
    fillEdge(cr, hex(0xbcaaa4));
}

// ------------------------------------------------------------------ market scene
// The stall: the goods (200 x 120 at (384, 217)) are unloaded in front of its counter, the
// fruits (300 x 100 at (414, 331)) lie on its top, under a striped awning.
void marketStall(cairo_t* cr, const PictureEntry& e) {
    const Place p{0, 640};
    ground(cr, e, unpack(e.rgb));
    const Rgb wood = hex(0x8d6e63);
    for (double x : {244.0, 604.0}) {
        box(cr, p, x, 270, x + 14, 470);
        fillEdge(cr, wood);
    }
    box(cr, p, 236, 96, 626, 282);
    fillEdge(cr, wood);
    set(cr, darker(wood, 0.8));
    cairo_set_line_width(cr, 2);
    for (double y = 130; y < 270; y += 36) {
        cairo_move_to(cr, p.x(238), p.y(y));
        cairo_line_to(cr, p.x(624), p.y(y));
    }
    cairo_stroke(cr);
    box(cr, p, 226, 272, 636, 286);
    fillEdge(cr, lighter(wood, 0.3));
    // The awning: red and white stripes with a scalloped edge.
    const int stripes = 8;
    const double x0 = 220, x1 = 642, w = (x1 - x0) / stripes;
    for (int i = 0; i < stripes; ++i) {
        const double a = x0 + i * w;
        cairo_move_to(cr, p.x(a), p.y(520));
        cairo_line_to(cr, p.x(a + w), p.y(520));
        cairo_line_to(cr, p.x(a + w), p.y(450));
        cairo_arc(cr, p.x(a + w / 2), p.y(450), w / 2, 0, kPi);
        cairo_close_path(cr);
        fillEdge(cr, i % 2 ? hex(0xffffff) : hex(0xe53935));
    }
    // The sign.
    roundedRect(cr, p.x(330), p.y(566), 200, 44, 8);
    fillEdge(cr, hex(0xfff3c4));
    text(cr, "MARKET", p.x(430), p.y(544), 26, hex(0x5d4037));
    // Crates beside the stall.
    for (double x : {650.0, 740.0}) {
        box(cr, p, x, 96, x + 80, 166);
        fillEdge(cr, hex(0xc69c6d));
    }
}

// ------------------------------------------------------------------ hut making
// One hut in the scene's coordinates: walls x 740..906, y 192..318; the door x 801..845 up to
// 262; the roof from the eaves (722..924 at 312) to the ridge (823, 396).
struct Hut {
    static constexpr double wallLeft = 740, wallRight = 906, floor = 192, wallTop = 318;
    static constexpr double mid = 823, eaves = 312, ridge = 396, eaveLeft = 722, eaveRight = 924;
};

void planks(cairo_t* cr, const Place& p, double x0, double x1, double y0, double y1, Rgb colour) {
    set(cr, darker(colour, 0.75));
    cairo_set_line_width(cr, 1.5);
    for (double x = x0 + 14; x < x1; x += 14) {
        cairo_move_to(cr, p.x(x), p.y(y0));
        cairo_line_to(cr, p.x(x), p.y(y1));
    }
    cairo_stroke(cr);
}

// A half of the walls and roof (left or right of the ridge): bare wood before it is painted,
// the entry's colour after.
void hutHalf(cairo_t* cr, const Place& p, bool left, Rgb colour) {
    const double x0 = left ? Hut::wallLeft : Hut::mid, x1 = left ? Hut::mid : Hut::wallRight;
    box(cr, p, x0, Hut::floor, x1, Hut::wallTop);
    fillEdge(cr, colour);
    planks(cr, p, x0, x1, Hut::floor, Hut::wallTop, colour);
    if (left)
        polygon(cr, p, {{Hut::eaveLeft, Hut::eaves}, {Hut::mid, Hut::eaves}, {Hut::mid, Hut::ridge}});
    else
        polygon(cr, p, {{Hut::mid, Hut::eaves}, {Hut::eaveRight, Hut::eaves}, {Hut::mid, Hut::ridge}});
    fillEdge(cr, darker(colour, 0.85));
}

void hutPicture(cairo_t* cr, const PictureEntry& e) {
    const Rgb colour = unpack(e.rgb);
    const std::string name = e.path.substr(e.path.rfind('/') + 1);
    // Where each picture stands in the scene (pieces where they settle on the hut).
    if (name == "6.png") {  // the site: a patch of earth and the hut's outline to build on
        const Place p = Place::centred(814, 304, e.width, e.height);
        ellipse(cr, p.x(823), p.y(188), 112, 12);
        fillEdge(cr, hex(0xa1887f));
        const double dash[] = {8, 6};
        cairo_set_dash(cr, dash, 2, 0);
        polygon(cr, p,
                {{Hut::wallLeft, Hut::floor},
                 {Hut::wallRight, Hut::floor},
                 {Hut::wallRight, Hut::eaves},
                 {Hut::eaveRight, Hut::eaves},
                 {Hut::mid, Hut::ridge},
                 {Hut::eaveLeft, Hut::eaves},
                 {Hut::wallLeft, Hut::eaves}});
        set(cr, darker(colour, 0.6));
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0);
    } else if (name == "8-8.png" || name == "8.png") {
        hutHalf(cr, Place::centred(816, 304, e.width, e.height), true, colour);
    } else if (name == "9-9.png" || name == "9.png") {
        hutHalf(cr, Place::centred(817, 304, e.width, e.height), false, colour);
    } else if (name == "7.png") {  // the door and the round window, shown once painting starts
        const Place p = Place::centred(823, 289, e.width, e.height);
        roundedRect(cr, p.x(801), p.y(262), 44, 70, 6);
        fillEdge(cr, colour);
        ellipse(cr, p.x(836), p.y(226), 3.5, 3.5);
        fillEdge(cr, hex(0xffd54f), 1);
        ellipse(cr, p.x(823), p.y(344), 16, 16);
        fillEdge(cr, hex(0xbfe3f5), 4);
    } else {  // pieces 1..5: the beams of the frame, one each
        const Place p = Place::centred(823, 289, e.width, e.height);
        const int n = name[0] - '0';
        const Rgb beam = colour;
        auto stick = [&](double xa, double ya, double xb, double yb) {
            cairo_move_to(cr, p.x(xa), p.y(ya));
            cairo_line_to(cr, p.x(xb), p.y(yb));
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            set(cr, darker(beam, 0.6));
            cairo_set_line_width(cr, 14);
            cairo_stroke_preserve(cr);
            set(cr, beam);
            cairo_set_line_width(cr, 10);
            cairo_stroke(cr);
        };
        if (n == 1) stick(732, 188, 914, 188);                                // the sill
        if (n == 2) stick(Hut::wallLeft + 2, 190, Hut::wallLeft + 2, 316);    // the left post
        if (n == 3) stick(Hut::wallRight - 2, 190, Hut::wallRight - 2, 316);  // the right post
        if (n == 4) {                                                         // the rafters
            stick(730, 312, Hut::mid, 392);
            stick(Hut::mid, 392, 916, 312);
        }
        if (n == 5) stick(734, 314, 912, 314);  // the tie beam under the roof
    }
}

// ------------------------------------------------------------------ grass cutting
// The mown field, 1384 x 686 centred at (168, 96): it must cover the tall grass up to its right
// edge (x 860) and its top (y 439), so its own top right corner lies on the meadow. Mown stripes
// across, fading into the meadow's colour towards that corner's two edges, which end in a round
// corner and a fringe of tufts: no box corner or hard edge shows.
void mownGrass(cairo_t* cr, const PictureEntry& e) {
    const Rgb green = unpack(e.rgb), meadow = hex(0xaed581);  // the colour of "4th/bg.png"
    const double w = e.width, h = e.height, r = 50, fade = 90;
    roundedRect(cr, 0, 0, w, h, r);
    cairo_save(cr);
    cairo_clip_preserve(cr);
    set(cr, green);
    cairo_fill(cr);
    for (double x = 0; x < w; x += 96) {
        cairo_rectangle(cr, x, 0, 48, h);
        set(cr, lighter(green, 0.18));
        cairo_fill(cr);
    }
    auto fadeTo = [&](double x0, double y0, double x1, double y1) {
        cairo_pattern_t* g = cairo_pattern_create_linear(x0, y0, x1, y1);
        cairo_pattern_add_color_stop_rgba(g, 0, meadow.r, meadow.g, meadow.b, 0);
        cairo_pattern_add_color_stop_rgba(g, 1, meadow.r, meadow.g, meadow.b, 1);
        cairo_set_source(cr, g);
        cairo_paint(cr);
        cairo_pattern_destroy(g);
    };
    fadeTo(w - fade, 0, w - 8, 0);
    fadeTo(0, fade, 0, 8);
    // Tufts along the top edge, where the field meets the sky.
    set(cr, darker(meadow, 0.85));
    cairo_set_line_width(cr, 2);
    for (double x = 8; x < w - r; x += 11) {
        cairo_move_to(cr, x, 13);
        cairo_line_to(cr, x + 3, 3);
        cairo_line_to(cr, x + 6, 13);
    }
    cairo_stroke(cr);
    cairo_restore(cr);
}

// ------------------------------------------------------------------ dress-up
// Decoration 3, 110 x 130 at (180, 174), stands half behind the picker (whose picture begins at
// x 160 and its drawn part at 172): the flower is in the picture's left 44 pixels, in sight.
void flowerBesidePicker(cairo_t* cr, const PictureEntry& e) {
    const Rgb petal = unpack(e.rgb);
    const double cx = 22;
    set(cr, hex(0x388e3c));
    cairo_set_line_width(cr, 5);
    cairo_move_to(cr, cx, e.height - 4);
    cairo_line_to(cr, cx, 44);
    cairo_stroke(cr);
    ellipse(cr, cx - 9, 92, 10, 5);
    fillEdge(cr, hex(0x66bb6a), 1.5);
    ellipse(cr, cx + 9, 74, 10, 5);
    fillEdge(cr, hex(0x66bb6a), 1.5);
    for (int i = 0; i < 6; ++i) {
        const double a = i * kPi / 3;
        ellipse(cr, cx + 11 * std::cos(a), 28 + 11 * std::sin(a), 9, 9);
        fillEdge(cr, petal, 1.5);
    }
    ellipse(cr, cx, 28, 8, 8);
    fillEdge(cr, hex(0xffd54f), 1.5);
}

const std::map<std::string, std::function<void(cairo_t*, const PictureEntry&)>>& painters() {
    static const std::map<std::string, std::function<void(cairo_t*, const PictureEntry&)>> all = {
        {"pointing-hand.png", handPointingDown},
        {"pointing-hand2.png", handPointingLeft},
        {"2nd/bg.png", letterHouse},
        {"5th/bg.png", eatingFace},
        {"6th/Market/bg.png", marketStall},
        {"4th/grass/2.png", mownGrass},
        {"8th/3.png", flowerBesidePicker},
    };
    return all;
}

bool isHutPicture(const std::string& path) {
    static const std::string kHut = "4th/look1/hut making/hut/";
    return path.compare(0, kHut.size(), kHut) == 0;
}

}  // namespace

bool hasPainter(const std::string& path) {
    return painters().count(path) > 0 || isHutPicture(path);
}

bool drawPainted(cairo_t* cr, const PictureEntry& entry) {
    cairo_save(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    bool drawn = true;
    if (auto it = painters().find(entry.path); it != painters().end())
        it->second(cr, entry);
    else if (isHutPicture(entry.path))
        hutPicture(cr, entry);
    else
        drawn = false;
    cairo_restore(cr);
    return drawn;
}

}  // namespace mtgen
