// Screen capture into a PNG file. A capture waits for the next drawn frame; the director asks
// `wantsFrame()` (a headless host draws a frame only when something needs its pixels) and calls
// `frameDrawn(renderer)` after every render. The pixels are copied on the main thread; PNG
// encoding and writing run on a worker; the result is written to a temporary file beside the
// target and renamed into place, so a reader never sees half a picture.
//
// Completion: `done(succeeded, path)` runs on the main thread (through main_thread::post) with
// the full path written, and is dropped if `owner` was destroyed meanwhile (null owner: always
// called).
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace mt {

class Ref;
class Renderer;

namespace capture {

// `file`: a full path, or a name inside the writable folder.
void captureScreen(Ref* owner, std::function<void(bool succeeded, const std::string& path)> done,
                   const std::string& file);
// True while a capture waits for a frame.
bool wantsFrame();
// Called by the director after each render().
void frameDrawn(Renderer& renderer);
// Captures started and not yet delivered (waiting for a frame, encoding, or completion queued).
size_t pendingCount();

}  // namespace capture
}  // namespace mt
