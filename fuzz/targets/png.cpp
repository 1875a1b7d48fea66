// PNG pictures (level pictures, screenshots read back): any bytes either decode into an
// RGBA8 image within the size limits, or are refused with a message naming the picture.
// An accepted image must survive an encode and decode unchanged.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "engine/render/Png.h"

namespace {
// Round trips are skipped above this many pixels: they would only re-test the same code
// more slowly.
constexpr std::uint64_t kMaxRoundTripPixels = 512u * 512u;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::QuietLog();
    const std::string name = "fuzz.png";
    std::string error = "left over from an earlier call";
    const auto image = engine::DecodePng(std::span<const std::uint8_t>(data, size), name, error);

    if (!image) {
        FUZZ_CHECK(error.find(name) != std::string::npos && error.size() > name.size() + 4,
                   "error: " + error);
        return 0;
    }

    FUZZ_CHECK(error.empty(), "accepted, but the error says: " + error);
    FUZZ_CHECK(image->width >= 1 && image->height >= 1 &&
                   static_cast<std::uint32_t>(image->width) <= engine::kMaxPngSide &&
                   static_cast<std::uint32_t>(image->height) <= engine::kMaxPngSide,
               std::to_string(image->width) + "x" + std::to_string(image->height));
    const std::uint64_t pixels = std::uint64_t(image->width) * std::uint64_t(image->height);
    FUZZ_CHECK(pixels <= engine::kMaxPngPixels);
    FUZZ_CHECK(image->pixels.size() == pixels * 4,
               std::to_string(image->pixels.size()) + " bytes for " + std::to_string(image->width) +
                   "x" + std::to_string(image->height));

    if (pixels > kMaxRoundTripPixels) return 0;
    std::vector<std::uint8_t> encoded;
    FUZZ_CHECK(engine::EncodePng(*image, true, encoded, error), "encode: " + error);
    const auto again = engine::DecodePng(encoded, name, error);
    FUZZ_CHECK(again.has_value(), "decoding our own encoding: " + error);
    FUZZ_CHECK(again->width == image->width && again->height == image->height &&
                   again->pixels == image->pixels,
               "the re-encoded picture decodes differently");
    return 0;
}
