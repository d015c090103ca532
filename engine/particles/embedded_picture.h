// Pictures carried inside particle files: the "textureImageData" entry holds a PNG, usually
// gzip-compressed, as base64 text. These helpers turn that text back into premultiplied RGBA
// pixels. Pure functions: no files, no caches.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/render/texture.h"

namespace mt {

// Base64 (standard alphabet, '=' padding, whitespace ignored); nothing on a bad character.
std::optional<std::vector<unsigned char>> decodeBase64(const std::string& text);
// Inflates gzip or zlib data (the header tells which); nothing when the stream is broken or
// inflates beyond `limit` bytes.
std::optional<std::vector<unsigned char>> inflateBytes(const std::vector<unsigned char>& data, size_t limit);
// base64 -> (gzip ->) PNG -> premultiplied RGBA (decoded by the engine's picture decoder). Data that is
// already a PNG is not inflated. On failure returns nothing and sets `error`.
std::optional<PixelBuffer> decodeEmbeddedPicture(const std::string& base64, std::string* error);

}  // namespace mt
