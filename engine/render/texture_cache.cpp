#include "engine/render/texture_cache.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <unordered_map>
#include <vector>

#include "engine/core/log.h"
#include "engine/render/image_decoder.h"
#include "engine/render/texture_pending.h"
#include "engine/render/worker_pool.h"
#include "engine/storage/file_utils.h"

namespace mt {
namespace {

// Larger sides than this are taken for a corrupt header rather than allocated.
constexpr uint32_t kMaxSide = 16384;

std::set<std::string>& reportedFiles() {
    static std::set<std::string> files;
    return files;
}

uint32_t bigEndian32(const unsigned char* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// Broken: a PNG signature with an unusable header (not decoded: its size could be anything).
enum class Header { Missing, Png, Broken, Other };

// Reads a PNG's size from its IHDR chunk without decoding anything.
Header readHeader(const std::string& path, int& width, int& height) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return Header::Missing;
    unsigned char h[24];
    size_t n = std::fread(h, 1, sizeof h, f);
    std::fclose(f);
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (n < 8 || std::memcmp(h, kSignature, 8) != 0) return Header::Other;
    if (n < sizeof h || std::memcmp(h + 12, "IHDR", 4) != 0) return Header::Broken;
    uint32_t w = bigEndian32(h + 16), hh = bigEndian32(h + 20);
    if (w == 0 || hh == 0 || w > kMaxSide || hh > kMaxSide) return Header::Broken;
    width = static_cast<int>(w);
    height = static_cast<int>(hh);
    return Header::Png;
}

bool readFile(const std::string& path, std::vector<unsigned char>& out) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    out.clear();
    unsigned char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

bool decodeFile(const std::string& path, PixelBuffer& out) {
    std::vector<unsigned char> data;
    return readFile(path, data) && decodeImage(data.data(), data.size(), out);
}

}  // namespace

void reportBrokenPicture(const std::string& file, const char* what) {
    if (reportedFiles().insert(file).second) log("%s: %s", what, file.c_str());
}

struct TextureCache::Impl {
    // Keyed by the resolved path (by the name when there is no such file), so two names of one
    // file load it once.
    std::unordered_map<std::string, Texture2D*> textures;
    WorkerPool decoders{2, releaseDecoderThreadState};

    static std::string keyFor(const std::string& file) {
        std::string path = FileUtils::getInstance()->fullPathForFilename(file);
        return path.empty() ? file : path;
    }
};

TextureCache& TextureCache::instance() {
    static TextureCache cache;
    return cache;
}

TextureCache::TextureCache() : impl_(new Impl) {
    initImageDecoder();
}

TextureCache::~TextureCache() {
    impl_->decoders.waitIdle();
    for (auto& [key, texture] : impl_->textures) texture->release();
    delete impl_;
}

Texture2D* TextureCache::addImage(const std::string& file) {
    std::string path = FileUtils::getInstance()->fullPathForFilename(file);
    const std::string& key = path.empty() ? file : path;
    auto it = impl_->textures.find(key);
    if (it != impl_->textures.end()) return it->second;

    Texture2D* texture = nullptr;
    int width = 0, height = 0;
    Header header = path.empty() ? Header::Missing : readHeader(path, width, height);
    if (header == Header::Png) {
        auto pending = std::make_shared<Texture2D::Pending>();
        texture = Texture2D::createPending(file, width, height, pending);
        // The job holds the hand-over weakly: a picture whose texture is gone before its turn
        // comes (a scene left quickly) is not decoded at all.
        impl_->decoders.submit([path, weak = std::weak_ptr<Texture2D::Pending>(pending)] {
            std::shared_ptr<Texture2D::Pending> target = weak.lock();
            if (!target) return;
            PixelBuffer pixels;
            bool ok = decodeFile(path, pixels);
            target->finish(ok, std::move(pixels));
        });
    } else {
        // Not a PNG (or not readable): the size is only known after decoding, so decode now.
        PixelBuffer pixels;
        if (header == Header::Other && decodeFile(path, pixels)) {
            texture = Texture2D::createFromPixels(file, std::move(pixels));
        } else {
            reportBrokenPicture(file, header == Header::Missing ? "missing picture" : "corrupt picture");
            texture = Texture2D::createFromPixels(file, PixelBuffer{});
        }
    }
    texture->retain();
    impl_->textures.emplace(key, texture);
    return texture;
}

Texture2D* TextureCache::getTextureForKey(const std::string& file) const {
    auto it = impl_->textures.find(impl_->keyFor(file));
    return it == impl_->textures.end() ? nullptr : it->second;
}

void TextureCache::removeAllTextures() {
    auto textures = std::move(impl_->textures);
    impl_->textures.clear();
    for (auto& [key, texture] : textures) texture->release();
}

void TextureCache::removeUnusedTextures() {
    for (auto it = impl_->textures.begin(); it != impl_->textures.end();) {
        if (it->second->getReferenceCount() == 1) {
            it->second->release();
            it = impl_->textures.erase(it);
        } else {
            ++it;
        }
    }
}

void TextureCache::waitForPending() {
    impl_->decoders.waitIdle();
}

size_t TextureCache::size() const {
    return impl_->textures.size();
}

}  // namespace mt
