// Loads each picture file once. `addImage` resolves the name through the file utilities' search
// paths (FileUtils::fullPathForFilename), reads the size from the file's PNG header at once and
// decodes the pixels on a worker thread; drawing waits for any picture still decoding, so a
// scene's build step stays cheap. The header is held to a limit before anything is decoded:
// 16384 on a side for the pack's pictures, 4096 for those in the writable folder (downloaded
// promotion pictures, the captured photo).
//
// Ownership: the cache holds one reference per file; `removeAllTextures` and
// `removeUnusedTextures` drop them (a texture still used by a sprite lives on in that sprite).
#pragma once

#include <string>

namespace mt {

class Texture2D;

class TextureCache {
  public:
    static TextureCache& instance();

    // Never null: a missing or corrupt picture gives an empty texture (logged once per file).
    Texture2D* addImage(const std::string& file);
    Texture2D* getTextureForKey(const std::string& file) const;
    void removeAllTextures();
    // Drops the textures nobody else holds.
    void removeUnusedTextures();
    // Blocks until every picture requested so far is decoded.
    void waitForPending();
    // Decodes on `threads` threads from now on (0: the machine's default, at most four), once
    // the pictures requested so far are decoded. A headless run on a desktop uses more.
    void setDecoderThreads(int threads);
    size_t size() const;

  private:
    TextureCache();
    ~TextureCache();
    struct Impl;
    Impl* impl_;
};

}  // namespace mt
