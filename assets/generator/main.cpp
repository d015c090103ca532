// mt_asset_generator <manifest> <outdir>: writes every picture and sound the manifest lists under
// <outdir>, leaving files whose bytes would not change untouched (the build runs it on every
// manifest change, and unchanged files keep their times for whatever watches them).
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "manifest.h"
#include "painted.h"
#include "picture.h"
#include "tone.h"

namespace fs = std::filesystem;

namespace {

bool readFile(const fs::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

enum class Outcome { Unchanged, Written, Failed };

// Writes through a temporary file and a rename, so a reader never sees half a file.
Outcome writeIfChanged(const fs::path& path, const std::string& bytes) {
    std::string existing;
    std::error_code ec;
    if (fs::is_regular_file(path, ec) && fs::file_size(path, ec) == bytes.size() &&
        readFile(path, existing) && existing == bytes)
        return Outcome::Unchanged;
    fs::create_directories(path.parent_path(), ec);
    fs::path temp = path;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) return Outcome::Failed;
    }
    fs::rename(temp, path, ec);
    return ec ? Outcome::Failed : Outcome::Written;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <manifest> <outdir>\n", argv[0]);
        return 2;
    }
    std::string text;
    if (!readFile(argv[1], text)) {
        std::fprintf(stderr, "%s: cannot read\n", argv[1]);
        return 1;
    }
    mtgen::Manifest manifest;
    std::string error;
    if (!mtgen::parseManifest(text, manifest, error)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    for (const auto& picture : manifest.pictures) {
        if (picture.shape == mtgen::Shape::Painted && !mtgen::hasPainter(picture.path)) {
            std::fprintf(stderr, "%s: no painter draws %s\n", argv[1], picture.path.c_str());
            return 1;
        }
    }
    const fs::path outdir = argv[2];
    int written = 0, failed = 0;
    auto emit = [&](const std::string& path, Outcome outcome) {
        if (outcome == Outcome::Written) ++written;
        if (outcome == Outcome::Failed) {
            ++failed;
            std::fprintf(stderr, "%s: cannot write\n", (outdir / path).c_str());
        }
    };
    std::string png;
    for (const auto& picture : manifest.pictures) {
        if (!mtgen::renderPicture(picture, png)) {
            emit(picture.path, Outcome::Failed);
            continue;
        }
        emit(picture.path, writeIfChanged(outdir / picture.path, png));
    }
    for (const auto& tone : manifest.tones)
        emit(tone.path, writeIfChanged(outdir / tone.path, mtgen::renderTone(tone)));
    std::printf("asset pack: %zu pictures, %zu sounds, %d written\n", manifest.pictures.size(),
                manifest.tones.size(), written);
    // The build runs this program, also when it is built with the leak checker: hand back the
    // font caches cairo and fontconfig keep for the life of the process.
    cairo_debug_reset_static_data();
    FcFini();
    return failed ? 1 : 0;
}
