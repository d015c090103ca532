#include "host/promo_server.h"

#include <cairo.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace host {
namespace {

cairo_status_t appendPng(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<std::string*>(closure);
    out->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// The number of a sample app drawn as a seven-segment digit centred at (cx, cy), `h` high.
// Paths only: text would need the font machinery, which keeps caches for the process's life.
void drawDigit(cairo_t* cr, int digit, double cx, double cy, double h) {
    // Segments a..g of 0-9, bit 0 = a (top), clockwise, g = middle.
    static const unsigned char kSegments[10] = {0x3f, 0x06, 0x5b, 0x4f, 0x66, 0x6d, 0x7d, 0x07, 0x7f, 0x6f};
    const double w = h / 2, x0 = cx - w / 2, y0 = cy - h / 2;
    const double ends[7][4] = {{0, 0, 1, 0},   {1, 0, 1, 0.5}, {1, 0.5, 1, 1},  {0, 1, 1, 1},
                               {0, 0.5, 0, 1}, {0, 0, 0, 0.5}, {0, 0.5, 1, 0.5}};
    cairo_set_line_width(cr, h / 8);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int seg = 0; seg < 7; ++seg) {
        if (!(kSegments[digit % 10] >> seg & 1)) continue;
        cairo_move_to(cr, x0 + ends[seg][0] * w, y0 + ends[seg][1] * h);
        cairo_line_to(cr, x0 + ends[seg][2] * w, y0 + ends[seg][3] * h);
    }
    cairo_stroke(cr);
}

// A sheet of cols x rows flat-coloured cells, cell i showing the number firstApp + i, encoded
// as PNG.
std::string makeSheet(int cols, int rows, int cellW, int cellH, int firstApp) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cols * cellW, rows * cellH);
    cairo_t* cr = cairo_create(s);
    static const double palette[][3] = {{0.95, 0.45, 0.35}, {0.35, 0.70, 0.95}, {0.45, 0.85, 0.45},
                                        {0.95, 0.80, 0.30}, {0.75, 0.50, 0.90}, {0.40, 0.80, 0.80}};
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            const int i = r * cols + c;
            const double* p = palette[(firstApp + i) % 6];
            cairo_set_source_rgb(cr, p[0], p[1], p[2]);
            cairo_rectangle(cr, c * cellW, r * cellH, cellW, cellH);
            cairo_fill(cr);
            cairo_set_source_rgb(cr, p[0] * 0.6, p[1] * 0.6, p[2] * 0.6);
            cairo_set_line_width(cr, 4);
            cairo_rectangle(cr, c * cellW + 2, r * cellH + 2, cellW - 4, cellH - 4);
            cairo_stroke(cr);
            cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
            drawDigit(cr, firstApp + i, c * cellW + cellW / 2.0, r * cellH + cellH / 2.0,
                      std::min(cellW, cellH) / 2.0);
        }
    }
    cairo_destroy(cr);
    std::string png;
    cairo_surface_write_to_png_stream(s, appendPng, &png);
    cairo_surface_destroy(s);
    return png;
}

}  // namespace

struct PromoServer::Impl {
    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::atomic<bool> listenReturned{false};
    std::string exitSheet, adPicture, thumbSheet;
};

PromoServer::PromoServer() : impl_(std::make_unique<Impl>()) {}

PromoServer::~PromoServer() {
    stop();
}

std::string PromoServer::address() const {
    return "http://127.0.0.1:" + std::to_string(impl_->port);
}
int PromoServer::port() const {
    return impl_->port;
}

std::string PromoServer::exitListText() const {
    return "<ids>com.orchardwix.sample.one,com.orchardwix.sample.two,com.orchardwix.sample.three,"
           "com.orchardwix.sample.four</ids><img>" +
           address() + "/samples/exit_sheet.png</img>";
}

std::string PromoServer::promotionListText() const {
    return "privacy=on|policy=off|useCase=2|load=5|show=1|"
           "apps=com.orchardwix.sample.five,com.orchardwix.sample.six,com.orchardwix.sample.seven,"
           "com.orchardwix.sample.eight|thumb=" +
           address() + "/samples/thumb_sheet.png|adApp=com.orchardwix.sample.nine|ad=" + address() +
           "/samples/advertisement.png";
}

bool PromoServer::start() {
    if (impl_->thread.joinable()) return true;
    Impl& m = *impl_;
    // The numbers are those of the sample apps in the lists.
    m.exitSheet = makeSheet(2, 2, 200, 200, 1);
    m.adPicture = makeSheet(1, 1, 560, 360, 9);
    m.thumbSheet = makeSheet(2, 2, 150, 150, 5);
    m.server.Get(kPromotionListPath, [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(promotionListText(), "text/plain");
    });
    m.server.Get(kExitListPath, [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(exitListText(), "text/plain");
    });
    auto picture = [](const std::string* png) {
        return [png](const httplib::Request&, httplib::Response& res) { res.set_content(*png, "image/png"); };
    };
    m.server.Get("/samples/exit_sheet.png", picture(&m.exitSheet));
    m.server.Get("/samples/advertisement.png", picture(&m.adPicture));
    m.server.Get("/samples/thumb_sheet.png", picture(&m.thumbSheet));
    // Small answers go out at once rather than waiting for the client's delayed acknowledgement.
    m.server.set_tcp_nodelay(true);
    m.port = m.server.bind_to_any_port("127.0.0.1");
    if (m.port <= 0) return false;
    m.thread = std::thread([&m] {
        m.server.listen_after_bind();
        m.listenReturned = true;
    });
    // The server's stop only reaches a loop that has begun: stopped before, it would listen on
    // for ever (a run that ends at once, with --seconds 0 or a first-line quit, hung on exit).
    while (!m.server.is_running() && !m.listenReturned)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    return true;
}

void PromoServer::stop() {
    if (!impl_->thread.joinable()) return;
    impl_->server.stop();
    impl_->thread.join();
}

}  // namespace host
