#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/image/Image.h"

namespace engine {

/// Largest picture accepted from a file: 8192 pixels per side and 16,777,216 pixels
/// (64 MiB decoded). Anything bigger is refused as damaged or hostile.
constexpr std::uint32_t kMaxPngSide = 8192;
constexpr std::uint64_t kMaxPngPixels = 16u * 1024u * 1024u;

/// Decodes a PNG file (any colour type and bit depth, transparency applied) into RGBA8
/// pixels with rows from the bottom up (as Image stores them). On failure returns nothing and
/// sets `error` to a message that names the file and what is wrong with it. Never throws.
/// Cost: the file's size in I/O plus decoding. Any thread.
std::optional<Image> LoadPngImage(const std::filesystem::path& file, std::string& error);

/// As LoadPngImage, from bytes in memory; `name` stands for the file in messages.
std::optional<Image> DecodePng(std::span<const std::uint8_t> bytes, const std::string& name,
                               std::string& error);

/// Encodes an image as an 8-bit PNG (RGB when `keepAlpha` is false, else RGBA), writing
/// the rows top-down as PNG viewers expect. Returns false and sets `error` on failure.
bool EncodePng(const Image& image, bool keepAlpha, std::vector<std::uint8_t>& out,
               std::string& error);

/// Writes an image as a PNG file. The file is written beside its final name and renamed
/// into place, so a failed write never leaves a half picture. Returns false and sets
/// `error` (naming the file) on failure.
bool SavePng(const Image& image, const std::filesystem::path& file, bool keepAlpha,
             std::string& error);

}  // namespace engine
