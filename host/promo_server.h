// The bundled sample promotion server: a small HTTP server on 127.0.0.1 (a free port) serving a
// sample promotion list and exit list under their paths, and generated sample pictures (an exit
// sheet of 2x2 cells of 200x200, an advertisement, a thumbnail sheet of 2x2 cells of 150x150), so
// the exit dialog and the more-games panel show promotion content out of the box.
#pragma once

#include <memory>
#include <string>

namespace host {

class PromoServer {
  public:
    PromoServer();
    ~PromoServer();
    // Binds 127.0.0.1 on a free port and serves on a background thread. False if it cannot bind.
    bool start();
    void stop();
    // "http://127.0.0.1:PORT" once started.
    std::string address() const;
    int port() const;

    static constexpr const char* kPromotionListPath =
        "/orchardwix_extra/universal/start_universal_landscape.txt";
    static constexpr const char* kExitListPath = "/orchardwix_extra/universal/back_exit.xml";

    // The texts served (they name the picture URLs on this server).
    std::string promotionListText() const;
    std::string exitListText() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace host
