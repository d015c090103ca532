// What pictures cost to decode, and what hostile ones cost to refuse. Each benchmark reports the
// process's peak resident memory so far ("peak_rss_mb"); run one alone to see its own peak:
//   /usr/bin/time -v build/bench/bench_picture_decode --benchmark_filter=ValidHuge
// Aims: a 57-byte header claiming 100000 x 100000 and a valid 20000 x 20000 picture are refused
// from their header in microseconds with no pixel memory; a picture with a damaged chunk fails
// after a bounded amount of work; a 64 x 64 picture carrying 64 compressed text chunks of almost 4 MiB
// (260 KB) costs what its pixels cost, its text skipped unread (inflated and kept, it cost 266 MB
// and 1.1 s a decode).
#include <benchmark/benchmark.h>
#include <png.h>
#include <sys/resource.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "engine/render/image_decoder.h"

namespace {

using namespace mt;

// An RGBA picture of one colour, written row by row (the 20000 x 20000 one never exists as
// pixels in memory), run-length compressed: about 1.6 MB for 20000 x 20000.
std::string plainPng(int w, int h, png_byte value) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, size_t n) {
            static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), n);
        },
        nullptr);
    png_set_compression_level(png, 9);
    png_set_compression_strategy(png, Z_RLE);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<size_t>(w) * 4, value);
    for (int y = 0; y < h; ++y) png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// A plain picture with `chunks` compressed text chunks of `inflated` letters each before its
// pixels; the text is compressed once and written as raw chunks, so making it costs no more
// than one text.
std::string withTextChunks(int w, int h, int chunks, size_t inflated) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, size_t n) {
            static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), n);
        },
        nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<unsigned char> chunk;
    {
        const std::string text(inflated, 'a');
        uLongf size = compressBound(static_cast<uLong>(text.size()));
        std::vector<unsigned char> packed(size);
        compress2(packed.data(), &size, reinterpret_cast<const Bytef*>(text.data()),
                  static_cast<uLong>(text.size()), 9);
        const char header[] = "Comment\0";  // keyword, its terminator, compression method 0
        chunk.assign(header, header + sizeof header);
        chunk.insert(chunk.end(), packed.begin(), packed.begin() + static_cast<long>(size));
    }
    for (int i = 0; i < chunks; ++i)
        png_write_chunk(png, reinterpret_cast<png_const_bytep>("zTXt"), chunk.data(), chunk.size());
    std::vector<png_byte> row(static_cast<size_t>(w) * 4, 0x80);
    for (int y = 0; y < h; ++y) png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::string claimedHuge() {
    std::string out("\x89PNG\r\n\x1a\n", 8);
    auto chunk = [&out](const char* type, const std::string& data) {
        auto put32 = [&out](uint32_t v) {
            for (int s = 24; s >= 0; s -= 8) out += static_cast<char>((v >> s) & 0xff);
        };
        put32(static_cast<uint32_t>(data.size()));
        const std::string body = std::string(type, 4) + data;
        out += body;
        put32(static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
    };
    chunk("IHDR",
          std::string("\x00\x01\x86\xa0\x00\x01\x86\xa0\x08\x06\x00\x00\x00", 13));  // 100000 x 100000
    chunk("IDAT", "");
    chunk("IEND", "");
    return out;
}

double peakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void run(benchmark::State& state, const std::string& bytes, int maxSide, bool expectOk) {
    for (auto _ : state) {
        PixelBuffer out;
        bool ok = decodeImage(bytes.data(), bytes.size(), out, maxSide);
        if (ok != expectOk) state.SkipWithError("unexpected decode result");
        benchmark::DoNotOptimize(out.rgba.data());
    }
    state.counters["file_kb"] = static_cast<double>(bytes.size()) / 1024.0;
    state.counters["peak_rss_mb"] = peakRssMb();
}

void BM_DecodeAsset512(benchmark::State& state) {
    static const std::string png = plainPng(512, 512, 0x80);
    run(state, png, kMaxAssetPictureSide, true);
}

// The largest downloaded picture taken: its 64 MB of pixels are the whole of its memory.
void BM_DecodeOutside4096(benchmark::State& state) {
    static const std::string png = plainPng(kMaxOutsidePictureSide, kMaxOutsidePictureSide, 0x80);
    run(state, png, kMaxOutsidePictureSide, true);
}

void BM_RefuseClaimedHugeHeader(benchmark::State& state) {
    static const std::string png = claimedHuge();
    run(state, png, kMaxOutsidePictureSide, false);
}

void BM_RefuseValidHuge20000(benchmark::State& state) {
    static const std::string png = plainPng(20000, 20000, 0);
    run(state, png, kMaxOutsidePictureSide, false);
}

void BM_RefuseDamagedChunk(benchmark::State& state) {
    static const std::string png = [] {
        std::string p = plainPng(8, 8, 0x40);
        p[p.find("IDAT") + 6] ^= 0x10;  // the data no longer matches its checksum
        return p;
    }();
    run(state, png, kMaxOutsidePictureSide, false);
}

void BM_DecodeWithTextChunks(benchmark::State& state) {
    static const std::string png = withTextChunks(64, 64, 64, (4u << 20) - (64u << 10));
    run(state, png, kMaxOutsidePictureSide, true);
}

BENCHMARK(BM_DecodeAsset512)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeWithTextChunks)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeOutside4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefuseClaimedHugeHeader)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RefuseValidHuge20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RefuseDamagedChunk)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
