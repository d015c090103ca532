// What the game asks of the device: open a link, end the process, the app's writable folder.
//
// The host installs a PlatformHost that carries these out (the desktop runner records links and
// ends its frame loop; on a phone the Java side does it). Without a host a link is only logged
// and exitProcess() ends the process with std::exit.
// Main thread only.
#pragma once

#include <string>

namespace mt {

class PlatformHost {
  public:
    virtual ~PlatformHost() = default;
    virtual void openURL(const std::string& url) = 0;
    // Asked to end the process with `status` (the host flushes its trace, then exits).
    virtual void exitProcess(int status) = 0;
};

class Platform {
  public:
    // Traces "open_url" {url} and hands the link to the host.
    static void openURL(const std::string& url);
    // Writes the settings store to disk, then asks the host to end the process.
    static void exitProcess(int status);
    // The app goes to the background: everything that must survive is written now.
    static void enterBackground();
    // Not owned; null removes the host.
    static void setHost(PlatformHost* host);
    static PlatformHost* getHost();
    static std::string getWritablePath();
};

}  // namespace mt
