#pragma once
// Shared by the canvas tests: a fixture that runs the drawing back-end and puts the library's
// defaults back afterwards, and pixel probes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "vg_bitmap.h"

#include "TestFolder.h"
#include "vg_backend.h"
#include "vg_canvas.h"

class CanvasFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedFilter_ = DefaultFilterClass;
        savedCanvas_ = DefaultCanvasClass;
        savedFactory_ = DefaultBitmapCanvasFactory;
        vgStartBackend();
    }
    void TearDown() override
    {
        vgStopBackend();
        DefaultFilterClass = savedFilter_;
        DefaultCanvasClass = savedCanvas_;
        DefaultBitmapCanvasFactory = savedFactory_;
    }

    // A bitmap of w x h transparent pixels and its canvas.
    static TvgCanvas& CanvasOf(TvgBitmap& b) { return *b.GetCanvas(); }

    static std::filesystem::path TempDir() { return TestFolder("canvas"); }

private:
    TvgFilterClass savedFilter_ = nullptr;
    const TvgCanvasClass* savedCanvas_ = nullptr;
    TvgBitmapCanvasFactory savedFactory_ = nullptr;
};

inline int Alpha(uint32_t c)
{
    return int(c >> 24);
}
inline int Red(uint32_t c)
{
    return int((c >> 16) & 0xFF);
}
inline int Green(uint32_t c)
{
    return int((c >> 8) & 0xFF);
}
inline int Blue(uint32_t c)
{
    return int(c & 0xFF);
}

// Largest difference of one channel between two cells.
inline int ChannelDistance(uint32_t a, uint32_t b)
{
    int d = 0;
    for (int shift = 0; shift < 32; shift += 8)
        d = std::max(d, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return d;
}

// A picture matches when no channel is off by more than 48 and at most 1% of the pixels are off by
// more than 8: room for other rasterisers and font versions, none for a changed look.
inline ::testing::AssertionResult Matches(const TvgBitmap& actual, const TvgBitmap& expected)
{
    if (actual.Width() != expected.Width() || actual.Height() != expected.Height())
        return ::testing::AssertionFailure() << "size " << actual.Width() << "x" << actual.Height();
    int off = 0, worst = 0;
    for (int y = 0; y < actual.Height(); ++y)
        for (int x = 0; x < actual.Width(); ++x) {
            const int d = ChannelDistance(actual.GetPixels(x, y), expected.GetPixels(x, y));
            worst = std::max(worst, d);
            off += d > 8;
        }
    const int allowed = actual.Width() * actual.Height() / 100;
    if (worst > 48 || off > allowed)
        return ::testing::AssertionFailure() << off << " pixels differ, by up to " << worst;
    return ::testing::AssertionSuccess();
}
