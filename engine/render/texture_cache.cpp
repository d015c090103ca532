#include "engine/render/texture_cache.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/core/log.h"
#include "engine/render/image_decoder.h"
#include "engine/render/texture_pending.h"
#include "engine/render/worker_pool.h"
#include "engine/storage/file_utils.h"

namespace mt {
namespace {

std::set<std::string>& reportedFiles() {
    static std::set<std::string> files;
    return files;
}

// Pictures in the writable folder (downloaded promotion pictures, the captured photo) came from
// outside the pack and are held to the smaller limit.
int maxSideFor(const std::string& path) {
    const std::string writable = FileUtils::getInstance()->getWritablePath();
    return path.compare(0, writable.size(), writable) == 0 ? kMaxOutsidePictureSide : kMaxAssetPictureSide;
}

const char* faultName(PictureFault fault) {
    switch (fault) {
        case PictureFault::Missing:
            return "missing picture";
        case PictureFault::Oversized:
            return "oversized picture";
        default:
            return "corrupt picture";
    }
}

bool decodeFile(const std::string& path, int maxSide, PixelBuffer& out, const std::function<bool()>& stop) {
    std::vector<unsigned char> data;
    return FileUtils::readFile(path, data) == FileUtils::ReadResult::Ok &&
           decodeImage(data.data(), data.size(), out, maxSide, nullptr, stop);
}

}  // namespace

void reportBrokenPicture(const std::string& file, const char* what) {
    if (reportedFiles().insert(file).second) log("%s: %s", what, file.c_str());
}

struct TextureCache::Impl {
    // Keyed by the resolved path (by the name when there is no such file), so two names of one
    // file load it once.
    std::unordered_map<std::string, Texture2D*> textures;
    std::unique_ptr<WorkerPool> decoders = std::make_unique<WorkerPool>(decoderThreads());

    // Pictures are decoded while a scene fades in; a phone has four to eight cores, and the
    // frame waits for every picture it draws, so use what there is (never fewer than two).
    static int decoderThreads() {
        const unsigned cores = std::thread::hardware_concurrency();
        return cores > 3 ? std::min(static_cast<int>(cores) - 1, 4) : 2;
    }

    static std::string keyFor(const std::string& file) {
        std::string path = FileUtils::getInstance()->fullPathForFilename(file);
        return path.empty() ? file : path;
    }
};

TextureCache& TextureCache::instance() {
    static TextureCache cache;
    return cache;
}

TextureCache::TextureCache() : impl_(new Impl) {}

TextureCache::~TextureCache() {
    impl_->decoders->waitIdle();
    for (auto& [key, texture] : impl_->textures) texture->release();
    delete impl_;
}

Texture2D* TextureCache::addImage(const std::string& file) {
    std::string path = FileUtils::getInstance()->fullPathForFilename(file);
    const std::string& key = path.empty() ? file : path;
    auto it = impl_->textures.find(key);
    if (it != impl_->textures.end()) return it->second;

    Texture2D* texture = nullptr;
    const int maxSide = maxSideFor(path);
    // Only the header is read here; a picture refused by it takes no pixel memory.
    PictureHeader header =
        path.empty() ? PictureHeader{0, 0, PictureFault::Missing, {}} : readPictureHeaderFile(path, maxSide);
    if (header.ok()) {
        auto pending = std::make_shared<Texture2D::Pending>();
        texture = Texture2D::createPending(file, header.width, header.height, pending);
        // The job holds the hand-over weakly, also while it decodes: a picture whose texture is
        // gone before its turn comes (a scene left quickly) is not decoded at all, and one
        // dropped half-way stops within a few rows and frees its pixels. Without that, a scene
        // change (whose build step empties this cache while the old scene still shows its
        // pictures) left the old scene's decodes running beside the new scene's of the same files.
        impl_->decoders->submit([path, maxSide, weak = std::weak_ptr<Texture2D::Pending>(pending)] {
            if (weak.expired()) return;
            PixelBuffer pixels;
            bool ok = decodeFile(path, maxSide, pixels, [&weak] { return weak.expired(); });
            if (std::shared_ptr<Texture2D::Pending> target = weak.lock())
                target->finish(ok, std::move(pixels));
        });
    } else {
        reportBrokenPicture(file, faultName(header.fault));
        texture = Texture2D::createFromPixels(file, PixelBuffer{});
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

void TextureCache::setDecoderThreads(int threads) {
    impl_->decoders->waitIdle();
    impl_->decoders = std::make_unique<WorkerPool>(threads > 0 ? threads : Impl::decoderThreads());
}

void TextureCache::waitForPending() {
    impl_->decoders->waitIdle();
}

size_t TextureCache::size() const {
    return impl_->textures.size();
}

}  // namespace mt
