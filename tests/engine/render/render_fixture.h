// Shared by the render tests: a scratch folder with the file utilities pointed at it, the log
// lines written meanwhile, and small pictures drawn in memory.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/texture.h"
#include "support/temp_dir.h"

namespace mt::test {

class RenderTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // A path inside the scratch folder (the asset root and the writable folder).
    std::string pathOf(const std::string& name) const { return dir_ + "/" + name; }
    void writeBytes(const std::string& name, const std::string& bytes) const;
    // Log lines that contain `text`.
    int logged(const std::string& text) const;
    // Runs main-thread tasks until every capture has been delivered.
    static void finishCaptures();

    TempDir tmp_{"mt-render"};  // owns the folder
    const std::string dir_ = tmp_.str();
    std::vector<std::string> logLines_;
};

// Premultiplied RGBA pixel from straight colour.
uint32_t pixel(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255);
uint8_t channel(uint32_t px, int index);  // 0 r, 1 g, 2 b, 3 a

// Opaque: red grows to the right, green downwards.
PixelBuffer gradientPicture(int w, int h);
// A yellow disc whose alpha falls off towards its rim.
PixelBuffer discPicture(int size);
// Top half red, bottom half blue.
PixelBuffer twoBandPicture(int w, int h);

}  // namespace mt::test
