/*
 * Converts between PNG data and Image, using libspng for the format itself. Loading checks the
 * file, reads it whole and passes the bytes to DecodePng, which checks the size before it
 * allocates pixels; saving runs EncodePng first and touches the disk only when that succeeds. PNG
 * rows run from the top and Image rows from the bottom, so both directions reverse the row order.
 * Failures come back as text in the error argument, which the loading and encoding functions clear
 * on entry.
 */
#include "engine/render/Png.h"

#include <spng.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <system_error>

namespace engine {
namespace {

// A PNG file larger than this cannot hold a picture within the pixel limits.
constexpr std::uintmax_t kMaxPngFileBytes = 128u * 1024u * 1024u;

struct SpngDeleter {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using SpngPtr = std::unique_ptr<spng_ctx, SpngDeleter>;

// Puts four bytes together with the most significant first, whatever the byte order of the
// machine: 00 00 02 80 gives 2 * 256 + 128 = 640. The caller must make sure that four bytes are
// there.
std::uint32_t ReadBigEndian32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

// Gives one message to codes that mean the same to a user, and leaves the rest to the library's
// own text.
std::string Describe(int code) {
    switch (code) {
        case SPNG_ESIGNATURE:
            return "not a PNG file (the signature is wrong)";
        case SPNG_IO_EOF:
        case SPNG_EOF:
            return "the file ends too early (truncated)";
        case SPNG_EIDAT_TOO_SHORT:
        case SPNG_EIDAT_STREAM:
            return "the image data is truncated or corrupt";
        case SPNG_ECHUNK_CRC:
            return "a chunk's checksum is wrong (the file is corrupt)";
        case SPNG_EWIDTH:
        case SPNG_EHEIGHT:
            return "the header gives an invalid size";
        case SPNG_EZLIB:
            return "the compressed image data is corrupt";
        default:
            return spng_strerror(code);
    }
}

std::string Quoted(const std::string& name) {
    return "picture '" + name + "'";
}

}  // namespace

std::optional<Image> DecodePng(std::span<const std::uint8_t> bytes, const std::string& name,
                               std::string& error) {
    error.clear();
    if (bytes.empty()) {
        error = Quoted(name) + ": the file is empty";
        return std::nullopt;
    }
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The length test comes first, because memcmp reads eight bytes whatever the size of the span.
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0) {
        error = Quoted(name) + ": " + Describe(SPNG_ESIGNATURE);
        return std::nullopt;
    }
    // The header's size fields sit at a fixed place; read them first so an absurd size is
    // refused (and reported with its numbers) before anything is allocated.
    if (bytes.size() >= 24 && std::memcmp(bytes.data() + 12, "IHDR", 4) == 0) {
        // The signature takes 8 bytes, the chunk length 4 and the chunk type 4, so the width
        // starts at 16 and the height at 20; hence the test for 24 bytes. Both are held in 64 bits
        // so that their product cannot wrap.
        std::uint64_t w = ReadBigEndian32(bytes.data() + 16);
        std::uint64_t h = ReadBigEndian32(bytes.data() + 20);
        // Both limits matter: 8192x2048 is exactly 16,777,216 pixels and passes, while 8192x4096
        // keeps to the side limit but has twice the pixels allowed.
        if (w > kMaxPngSide || h > kMaxPngSide || w * h > kMaxPngPixels) {
            error = Quoted(name) + ": " + std::to_string(w) + "x" + std::to_string(h) +
                    " pixels is larger than the limit (" + std::to_string(kMaxPngSide) +
                    " per side, " + std::to_string(kMaxPngPixels) + " pixels)";
            return std::nullopt;
        }
    }

    SpngPtr ctx(spng_ctx_new(0));
    if (!ctx) {
        error = Quoted(name) + ": out of memory";
        return std::nullopt;
    }
    spng_set_image_limits(ctx.get(), kMaxPngSide, kMaxPngSide);
    // The first figure caps a single chunk at 16 MiB, the second caps the chunks the library keeps
    // in memory at 64 MiB.
    spng_set_chunk_limits(ctx.get(), 16u * 1024u * 1024u, 64u * 1024u * 1024u);
    // The context reads straight from the caller's bytes, which therefore have to outlive the
    // decoding below.
    int rc = spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size());
    spng_ihdr ihdr{};
    if (rc == 0) rc = spng_get_ihdr(ctx.get(), &ihdr);
    if (rc != 0) {
        error = Quoted(name) + ": " + Describe(rc);
        return std::nullopt;
    }
    if (ihdr.width == 0 || ihdr.height == 0) {
        error = Quoted(name) + ": the header gives an empty picture";
        return std::nullopt;
    }
    // Repeats the pixel limit on the header as the library parsed it, since the early check is
    // skipped when IHDR is not found at its usual place.
    if (std::uint64_t{ihdr.width} * ihdr.height > kMaxPngPixels) {
        error = Quoted(name) + ": " + std::to_string(ihdr.width) + "x" +
                std::to_string(ihdr.height) + " pixels is larger than the limit";
        return std::nullopt;
    }
    std::size_t size = 0;
    rc = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size);
    // The row copy below assumes four bytes per pixel without padding, so another size is refused;
    // a 3x2 picture must give 24 bytes.
    if (rc != 0 || size != std::size_t{ihdr.width} * ihdr.height * 4) {
        error = Quoted(name) + ": " + (rc != 0 ? Describe(rc) : "unexpected decoded size");
        return std::nullopt;
    }
    std::vector<std::uint8_t> topDown(size);
    // SPNG_DECODE_TRNS turns a tRNS chunk into alpha values; without it, pictures that mark
    // transparency that way would come out opaque.
    rc = spng_decode_image(ctx.get(), topDown.data(), topDown.size(), SPNG_FMT_RGBA8,
                           SPNG_DECODE_TRNS);
    if (rc != 0) {
        error = Quoted(name) + ": " + Describe(rc);
        return std::nullopt;
    }

    Image image(static_cast<int>(ihdr.width), static_cast<int>(ihdr.height));
    const std::size_t row = std::size_t{ihdr.width} * 4;
    for (std::uint32_t y = 0; y < ihdr.height; ++y) {
        // Reverses the rows: with a height of 3, file row 0 goes to image row 2, row 1 stays and
        // row 2 goes to row 0.
        std::memcpy(image.pixels.data() + (ihdr.height - 1 - y) * row, topDown.data() + y * row,
                    row);
    }
    return image;
}

std::optional<Image> LoadPngImage(const std::filesystem::path& file, std::string& error) {
    error.clear();
    const std::string name = file.string();
    std::error_code ec;
    auto status = std::filesystem::status(file, ec);
    // A missing file may also set ec, so it is let through here to get the plainer message below.
    if (ec && status.type() != std::filesystem::file_type::not_found) {
        error = Quoted(name) + ": cannot be read (" + ec.message() + ")";
        return std::nullopt;
    }
    if (!std::filesystem::exists(status)) {
        error = Quoted(name) + ": the file does not exist";
        return std::nullopt;
    }
    if (std::filesystem::is_directory(status)) {
        error = Quoted(name) + ": is a directory, not a file";
        return std::nullopt;
    }
    std::uintmax_t fileSize = std::filesystem::file_size(file, ec);
    // A size that cannot be determined is no failure: ec stays set, the reserve is skipped and the
    // loop below enforces the limit on the bytes that arrive.
    if (!ec && fileSize > kMaxPngFileBytes) {
        error = Quoted(name) + ": the file is " + std::to_string(fileSize) +
                " bytes, larger than any picture the game accepts";
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = Quoted(name) + ": cannot be opened (" + std::strerror(errno) + ")";
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    if (!ec) bytes.reserve(static_cast<std::size_t>(fileSize));
    char buffer[64 * 1024];
    while (in) {
        in.read(buffer, sizeof buffer);
        // The last read usually comes up short and sets the fail bit, yet its bytes count, so
        // gcount() decides how many are added. An empty file adds none and is reported by
        // DecodePng.
        bytes.insert(bytes.end(), buffer, buffer + in.gcount());
        // Checked after each block, so a file that grows while it is read goes over the limit by
        // at most one 64 KiB buffer.
        if (bytes.size() > kMaxPngFileBytes) {
            error = Quoted(name) + ": the file is larger than any picture the game accepts";
            return std::nullopt;
        }
    }
    // Only bad() signals a real read error here; fail() is also set by the normal end of the file.
    if (in.bad()) {
        error = Quoted(name) + ": read error";
        return std::nullopt;
    }
    return DecodePng(bytes, name, error);
}

bool EncodePng(const Image& image, bool keepAlpha, std::vector<std::uint8_t>& out,
               std::string& error) {
    error.clear();
    out.clear();
    // The row copies below trust width and height, so a pixel buffer of another size would make
    // them read out of bounds.
    if (image.empty() ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
        error = "png: the image is empty or its pixel buffer does not match its size";
        return false;
    }
    const std::size_t w = static_cast<std::size_t>(image.width);
    const std::size_t h = static_cast<std::size_t>(image.height);
    const std::size_t channels = keepAlpha ? 4 : 3;
    std::vector<std::uint8_t> topDown(w * h * channels);
    for (std::size_t y = 0; y < h; ++y) {
        // Output row y comes from image row h - 1 - y. The source always has 4 bytes per pixel,
        // while the target has 3 when alpha is dropped.
        const std::uint8_t* src = image.pixels.data() + (h - 1 - y) * w * 4;
        std::uint8_t* dst = topDown.data() + y * w * channels;
        if (keepAlpha) {
            std::memcpy(dst, src, w * 4);
        } else {
            for (std::size_t x = 0; x < w; ++x) {
                dst[x * 3] = src[x * 4];
                dst[x * 3 + 1] = src[x * 4 + 1];
                dst[x * 3 + 2] = src[x * 4 + 2];
            }
        }
    }

    SpngPtr ctx(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!ctx) {
        error = "png: out of memory";
        return false;
    }
    // Has to be set before encoding, because spng_get_png_buffer only works on a context that
    // encodes to its internal buffer.
    spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr{};
    ihdr.width = static_cast<std::uint32_t>(w);
    ihdr.height = static_cast<std::uint32_t>(h);
    ihdr.bit_depth = 8;
    ihdr.color_type = keepAlpha ? SPNG_COLOR_TYPE_TRUECOLOR_ALPHA : SPNG_COLOR_TYPE_TRUECOLOR;
    int rc = spng_set_ihdr(ctx.get(), &ihdr);
    // SPNG_FMT_PNG means that the pixels are already in the layout the header declares, so
    // channels and color_type must change together. SPNG_ENCODE_FINALIZE also writes the end of
    // the file.
    if (rc == 0)
        rc = spng_encode_image(ctx.get(), topDown.data(), topDown.size(), SPNG_FMT_PNG,
                               SPNG_ENCODE_FINALIZE);
    if (rc != 0) {
        error = std::string("png: encoding failed: ") + spng_strerror(rc);
        return false;
    }
    std::size_t len = 0;
    // The buffer now belongs to this function and was allocated with malloc, so it is released
    // with free, on failure too.
    void* buf = spng_get_png_buffer(ctx.get(), &len, &rc);
    if (buf == nullptr || rc != 0) {
        std::free(buf);
        error = std::string("png: encoding failed: ") + spng_strerror(rc);
        return false;
    }
    out.assign(static_cast<std::uint8_t*>(buf), static_cast<std::uint8_t*>(buf) + len);
    std::free(buf);
    return true;
}

bool SavePng(const Image& image, const std::filesystem::path& file, bool keepAlpha,
             std::string& error) {
    std::vector<std::uint8_t> bytes;
    if (!EncodePng(image, keepAlpha, bytes, error)) {
        error = "picture '" + file.string() + "': " + error;
        return false;
    }
    std::filesystem::path partial = file;
    // Appends to the whole name, so shot.png becomes shot.png.part in the same directory, and the
    // rename does not have to cross file systems.
    partial += ".part";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        if (!out) {
            error =
                "picture '" + file.string() + "': cannot be written (" + std::strerror(errno) + ")";
            return false;
        }
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        // Closing flushes what is still buffered, so an error such as a full disk may show only
        // now; the stream is tested after it and before the rename.
        out.close();
        if (!out) {
            error = "picture '" + file.string() + "': write error";
            std::error_code ignored;
            std::filesystem::remove(partial, ignored);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(partial, file, ec);
    if (ec) {
        error = "picture '" + file.string() + "': cannot be written (" + ec.message() + ")";
        // The message is already built, so ec can be reused and the result of the removal ignored.
        std::filesystem::remove(partial, ec);
        return false;
    }
    return true;
}

}  // namespace engine
