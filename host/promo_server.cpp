#include "host/promo_server.h"

#include <cairo.h>
#include <httplib.h>

#include <thread>
#include <vector>

namespace host {
namespace {

cairo_status_t appendPng(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<std::string*>(closure);
    out->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// A sheet of cols x rows flat-coloured cells, each labelled, encoded as PNG.
std::string makeSheet(int cols, int rows, int cellW, int cellH, const std::vector<std::string>& labels) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cols * cellW, rows * cellH);
    cairo_t* cr = cairo_create(s);
    static const double palette[][3] = {{0.95, 0.45, 0.35}, {0.35, 0.70, 0.95}, {0.45, 0.85, 0.45},
                                        {0.95, 0.80, 0.30}, {0.75, 0.50, 0.90}, {0.40, 0.80, 0.80}};
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            int i = r * cols + c;
            const double* p = palette[i % 6];
            cairo_set_source_rgb(cr, p[0], p[1], p[2]);
            cairo_rectangle(cr, c * cellW, r * cellH, cellW, cellH);
            cairo_fill(cr);
            cairo_set_source_rgb(cr, p[0] * 0.6, p[1] * 0.6, p[2] * 0.6);
            cairo_set_line_width(cr, 4);
            cairo_rectangle(cr, c * cellW + 2, r * cellH + 2, cellW - 4, cellH - 4);
            cairo_stroke(cr);
            if (i < static_cast<int>(labels.size())) {
                cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
                cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
                cairo_set_font_size(cr, cellH / 8.0);
                cairo_text_extents_t ext;
                cairo_text_extents(cr, labels[i].c_str(), &ext);
                cairo_move_to(cr, c * cellW + (cellW - ext.width) / 2 - ext.x_bearing,
                              r * cellH + (cellH - ext.height) / 2 - ext.y_bearing);
                cairo_show_text(cr, labels[i].c_str());
            }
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
    std::string exitSheet, adPicture, thumbSheet;
};

PromoServer::PromoServer() : impl_(std::make_unique<Impl>()) {}

PromoServer::~PromoServer() { stop(); }

std::string PromoServer::address() const { return "http://127.0.0.1:" + std::to_string(impl_->port); }
int PromoServer::port() const { return impl_->port; }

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
    m.exitSheet = makeSheet(2, 2, 200, 200, {"app 1", "app 2", "app 3", "app 4"});
    m.adPicture = makeSheet(1, 1, 560, 360, {"sample app 9"});
    m.thumbSheet = makeSheet(2, 2, 150, 150, {"new 5", "new 6", "new 7", "new 8"});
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
    m.port = m.server.bind_to_any_port("127.0.0.1");
    if (m.port <= 0) return false;
    m.thread = std::thread([&m] { m.server.listen_after_bind(); });
    return true;
}

void PromoServer::stop() {
    if (!impl_->thread.joinable()) return;
    impl_->server.stop();
    impl_->thread.join();
}

}  // namespace host
