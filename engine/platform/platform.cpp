/*
 * Passes device requests to the PlatformHost last given to setHost(), with a fallback for links
 * and exit when there is none, and flushes the settings before the app may stop running.
 */
#include "engine/platform/platform.h"

#include <cstdlib>

#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/storage/file_utils.h"
#include "engine/storage/settings.h"

namespace mt {
namespace {
PlatformHost* g_host = nullptr;
}

void Platform::openURL(const std::string& url) {
    json_t* fields = json_object();
    json_object_set_new(fields, "url", json_string(url.c_str()));
    trace("open_url", fields);
    if (g_host)
        g_host->openURL(url);
    else
        log("open %s", url.c_str());
}

void Platform::exitProcess(int status) {
    Settings::getInstance()->flush();
    if (g_host) {
        // This may return: ProgramHost only records the status, and its frame loop ends later.
        // Callers must not count on the process being gone.
        g_host->exitProcess(status);
        return;
    }
    std::exit(status);
}

void Platform::enterBackground() {
    Settings::getInstance()->flush();
}

void Platform::setHost(PlatformHost* host) {
    g_host = host;
}

PlatformHost* Platform::getHost() {
    return g_host;
}

std::string Platform::getWritablePath() {
    return FileUtils::getInstance()->getWritablePath();
}

}  // namespace mt
