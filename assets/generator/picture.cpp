/*
 * Draws one manifest entry onto a transparent cairo image surface and encodes its pixels as a PNG
 * into a string. renderPicture unpacks the colour, drawShape paints the shape and returns the box
 * left for a label, drawLabel writes into that box, and encodeRgba reads the flushed surface. A
 * shape that needs no further label returns an empty box, which drawLabel skips. The drawing
 * helpers share one cairo context, so the path and colour set by one step carry over to the next.
 */
#include "picture.h"

#include <cairo.h>
#include <png.h>

#include <algorithm>
#include <memory>
#include <numbers>
#include <vector>

#include "painted.h"

namespace mtgen {
namespace {

struct Rgb {
    double r, g, b;
};

// The colour is packed as 0xRRGGBB: 0xff8000 gives r = 1, g = 128 / 255 = 0.502 and b = 0.
Rgb unpack(std::uint32_t rgb) {
    return {((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0};
}

Rgb darker(Rgb c) {
    return {c.r * 0.55, c.g * 0.55, c.b * 0.55};
}

// The area a shape covers, in cairo's y-down canvas coordinates.
struct Box {
    double x, y, w, h;
};

// Only adds the outline to the path. The radius is capped at half the shorter side so that the
// corner arcs cannot overlap; cairo joins one arc to the next with a straight line, which makes
// the sides.
void roundedRect(cairo_t* cr, Box b, double radius) {
    radius = std::min(radius, std::min(b.w, b.h) / 2);
    cairo_new_sub_path(cr);
    cairo_arc(cr, b.x + b.w - radius, b.y + radius, radius, -std::numbers::pi / 2, 0);
    cairo_arc(cr, b.x + b.w - radius, b.y + b.h - radius, radius, 0, std::numbers::pi / 2);
    cairo_arc(cr, b.x + radius, b.y + b.h - radius, radius, std::numbers::pi / 2, std::numbers::pi);
    cairo_arc(cr, b.x + radius, b.y + radius, radius, std::numbers::pi, 3 * std::numbers::pi / 2);
    cairo_close_path(cr);
}

// Adds a unit circle under a scaled matrix. The matrix is restored before the caller strokes, or
// the 2-px line would be stretched along with the ellipse; the path itself survives the restore.
void ellipse(cairo_t* cr, Box b) {
    cairo_save(cr);
    cairo_translate(cr, b.x + b.w / 2, b.y + b.h / 2);
    cairo_scale(cr, b.w / 2, b.h / 2);
    cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
    cairo_restore(cr);
}

// Measures the text at size 100 to find the size that fits: text 400 wide in a 120 x 80 box gives
// min(100 * 108 / 400, 36, 36) = 27. Nothing is drawn when that falls below 7.
void drawLabel(cairo_t* cr, const std::string& text, Box box, Rgb fill) {
    if (text.empty() || box.w < 8 || box.h < 8) return;
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 100);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, text.c_str(), &ext);
    if (ext.width <= 0) return;
    double size = std::min({100 * box.w * 0.9 / ext.width, box.h * 0.45, 36.0});
    if (size < 7) return;
    cairo_set_font_size(cr, size);
    cairo_text_extents(cr, text.c_str(), &ext);
    // The fill's brightness picks the ink: pure green (0.587) gets near-black, pure red (0.299)
    // near-white.
    double luminance = 0.299 * fill.r + 0.587 * fill.g + 0.114 * fill.b;
    double ink = luminance > 0.5 ? 0.1 : 0.95;
    cairo_set_source_rgb(cr, ink, ink, ink);
    // cairo places text by its baseline origin, so the bearings are subtracted to centre the ink
    // itself.
    cairo_move_to(cr, box.x + (box.w - ext.width) / 2 - ext.x_bearing,
                  box.y + (box.h - ext.height) / 2 - ext.y_bearing);
    cairo_show_text(cr, text.c_str());
}

Rgb lighter(Rgb c, double t) {
    return {c.r + (1 - c.r) * t, c.g + (1 - c.g) * t, c.b + (1 - c.b) * t};
}

// Fills the shape and strokes its 2-px border; returns the box the label goes in.
Box drawShape(cairo_t* cr, const PictureEntry& e, Rgb fill) {
    const double w = e.width, h = e.height;
    const Rgb edge = darker(fill);
    // A 2-px stroke centred 1 px inside the outline keeps the whole border on the canvas.
    Box outline{1, 1, w - 2, h - 2};
    switch (e.shape) {
        case Shape::Rect:
            cairo_rectangle(cr, outline.x, outline.y, outline.w, outline.h);
            break;
        case Shape::Round:
            ellipse(cr, outline);
            break;
        case Shape::Inset: {
            double margin = std::clamp(std::min(w, h) / 10, 2.0, 12.0);
            outline = {margin, margin, w - 2 * margin, h - 2 * margin};
            roundedRect(cr, outline, std::min(w, h) / 8);
            break;
        }
        case Shape::Ground:
            // For h = 90 the box runs from y = 30 to 89, which leaves 1 px for the outer half of
            // the stroke.
            outline = {1, h / 3, w - 2, h - h / 3 - 1};
            cairo_rectangle(cr, outline.x, outline.y, outline.w, outline.h);
            break;
        case Shape::Frame: {
            const double ring = 6;
            // Both rectangles run the same way round, so the default winding rule would fill the
            // middle too; even-odd leaves it clear.
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
            cairo_rectangle(cr, 0, 0, w, h);
            cairo_rectangle(cr, ring, ring, w - 2 * ring, h - 2 * ring);
            cairo_set_source_rgb(cr, fill.r, fill.g, fill.b);
            cairo_fill(cr);
            cairo_set_line_width(cr, 2);
            cairo_set_source_rgb(cr, edge.r, edge.g, edge.b);
            cairo_rectangle(cr, 1, 1, w - 2, h - 2);
            cairo_stroke(cr);
            return {0, 0, 0, 0};  // the inside stays clear for what is drawn beneath
        }
        case Shape::Painted:
            drawPainted(cr, e);
            return {0, 0, 0, 0};  // a painting carries no label
        case Shape::Quad: {
            const double cw = w / 2, ch = h / 2;
            for (int cell = 0; cell < 4; ++cell) {
                const Rgb shade = lighter(fill, 0.15 * cell);
                // The remainder is the column and the quotient the row: cell 2 is the lower left
                // one.
                const Box box{(cell % 2) * cw, (cell / 2) * ch, cw, ch};
                cairo_rectangle(cr, box.x + 1, box.y + 1, box.w - 2, box.h - 2);
                cairo_set_source_rgb(cr, shade.r, shade.g, shade.b);
                cairo_fill_preserve(cr);
                cairo_set_line_width(cr, 2);
                const Rgb cellEdge = darker(shade);
                cairo_set_source_rgb(cr, cellEdge.r, cellEdge.g, cellEdge.b);
                cairo_stroke(cr);
                const std::string number = std::to_string(cell + 1);
                drawLabel(cr, e.label.empty() ? number : e.label + " " + number, box, shade);
            }
            return {0, 0, 0, 0};  // each cell carries its own label
        }
    }
    cairo_set_source_rgb(cr, fill.r, fill.g, fill.b);
    // The path has to outlive the fill, because the stroke below follows the same outline.
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 2);
    cairo_set_source_rgb(cr, edge.r, edge.g, edge.b);
    cairo_stroke(cr);
    if (e.shape == Shape::Round) {
        // The largest box inside the ellipse keeps the label off the rim.
        const double k = 0.7071;
        return {w / 2 - outline.w * k / 2, h / 2 - outline.h * k / 2, outline.w * k, outline.h * k};
    }
    return outline;
}

void appendToString(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// cairo writes opaque pictures as RGB; the pack is RGBA throughout, so libpng encodes it.
bool encodeRgba(cairo_surface_t* surface, std::string& out) {
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* pixels = cairo_image_surface_get_data(surface);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    std::vector<png_byte> row(std::size_t(width) * 4);
    // libpng reports an error by jumping back to this setjmp, which then returns non-zero and
    // takes the cleanup branch. The row buffer is built before it, so the jump skips no
    // constructor or destructor.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, appendToString, nullptr);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        // Rows lie stride bytes apart, which may be more than width * 4.
        const auto* src = reinterpret_cast<const std::uint32_t*>(pixels + std::size_t(y) * stride);
        for (int x = 0; x < width; ++x) {
            // cairo keeps premultiplied native-endian ARGB words.
            std::uint32_t argb = src[x];
            unsigned a = argb >> 24;
            // PNG stores colour not multiplied by alpha, so this divides it out, rounding to
            // nearest: c = 64 at a = 128 gives (16320 + 64) / 128 = 128. Alpha 0 yields 0 and
            // avoids a division by zero.
            auto channel = [&](int shift) {
                unsigned c = (argb >> shift) & 0xff;
                return png_byte(a ? (c * 255 + a / 2) / a : 0);
            };
            png_byte* dst = &row[std::size_t(x) * 4];
            dst[0] = channel(16);
            dst[1] = channel(8);
            dst[2] = channel(0);
            dst[3] = png_byte(a);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool renderPicture(const PictureEntry& entry, std::string& png) {
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, entry.width, entry.height), cairo_surface_destroy);
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return false;
    std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(surface.get()), cairo_destroy);
    const Rgb fill = unpack(entry.rgb);
    Box labelBox = drawShape(cr.get(), entry, fill);
    drawLabel(cr.get(), entry.label, labelBox, fill);
    // Pending drawing must reach the pixel memory before encodeRgba reads it directly.
    cairo_surface_flush(surface.get());
    // A cairo context keeps its first error, so one check here covers the drawing calls above.
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return false;
    // encodeRgba appends, so old contents would end up in front of the PNG.
    png.clear();
    return encodeRgba(surface.get(), png);
}

}  // namespace mtgen
