// PNG decoding and encoding, and the messages for damaged picture files.
#include <gtest/gtest.h>

#include <spng.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

#include "engine/render/Png.h"
#include "engine/render/Texture2D.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The CRC-32 that PNG chunks use, one bit at a time: it starts from all ones and is inverted at
// the end. The term 0u - (c & 1u) is all ones when the low bit is set and zero otherwise, so the
// polynomial is mixed in only for set bits.
std::uint32_t Crc32(const std::uint8_t* p, std::size_t n) {
    std::uint32_t c = 0xffffffffu;
    for (std::size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// PNG numbers are big-endian: 100000 is 0x000186a0 and is stored as 00 01 86 a0. The bytes are
// overwritten in place, so b must already reach at + 3.
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<std::uint8_t>(v >> 24);
    b[at + 1] = static_cast<std::uint8_t>(v >> 16);
    b[at + 2] = static_cast<std::uint8_t>(v >> 8);
    b[at + 3] = static_cast<std::uint8_t>(v);
}

/// Recomputes the checksum of the chunk whose length field starts at `at`.
void FixCrc(Bytes& b, std::size_t at) {
    std::uint32_t len = (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
                        (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte checksum. The checksum
    // covers type and data but not the length, hence the start at + 4 and the count len + 4.
    Put32(b, at + 8 + len, Crc32(b.data() + at + 4, len + 4));
}

constexpr std::size_t kIhdr = 8;   // the header chunk follows the signature
// 25 bytes are 4 for the length, 4 for the type, 13 of data and 4 for the checksum; 8 + 25 = 33.
constexpr std::size_t kIdat = 33;  // and is 25 bytes long; our encoder writes IDAT next

/// A 3 × 2 picture with six different pixels.
Image Sample() {
    Image img(3, 2);
    // Red runs 10, 50, 90 in row 0 and 130, 170, 210 in row 1. The last step leaves v at 250, so
    // it does not wrap and no value repeats.
    std::uint8_t v = 10;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x, v += 40) img.Set(x, y, {v, std::uint8_t(255 - v), 7, 200});
    return img;
}

Bytes SamplePng() {
    Bytes out;
    std::string error;
    // EXPECT is used because ASSERT returns without a value and so does not compile in a function
    // that returns bytes.
    EXPECT_TRUE(EncodePng(Sample(), true, out, error)) << error;
    return out;
}

class PngFileTest : public ::testing::Test {
protected:
    // The process id in the name keeps test programs running at the same time out of each other's
    // directory, which TearDown removes whole.
    fs::path dir = fs::temp_directory_path() / ("popfill_png_" + std::to_string(getpid()));
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }
    fs::path Write(const std::string& name, const Bytes& bytes) {
        fs::path p = dir / name;
        // The stream is a temporary that ends with this statement, so the file is flushed and
        // closed before a test opens it.
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return p;
    }
};

TEST_F(PngFileTest, RoundTripKeepsEveryPixelAndTheRowOrder) {
    fs::path p = Write("sample.png", SamplePng());
    std::string error;
    auto img = LoadPngImage(p, error);
    ASSERT_TRUE(img) << error;
    EXPECT_TRUE(error.empty());
    Image want = Sample();
    ASSERT_EQ(img->width, 3);
    ASSERT_EQ(img->height, 2);
    EXPECT_EQ(img->pixels, want.pixels);

    // Saving without alpha writes opaque pixels.
    ASSERT_TRUE(SavePng(want, dir / "rgb.png", false, error)) << error;
    // No partial file may be left beside the picture after a successful save.
    EXPECT_FALSE(fs::exists(dir / "rgb.png.part"));
    auto rgb = LoadPngImage(dir / "rgb.png", error);
    ASSERT_TRUE(rgb) << error;
    // Pixel (2, 1) went in as 210, 45, 7 with alpha 200; only the alpha changes, to 255.
    EXPECT_EQ(rgb->At(2, 1), (Color32{want.At(2, 1).r, want.At(2, 1).g, 7, 255}));
}

TEST_F(PngFileTest, TheTopRowOfTheFileIsTheTopRowOfTheTexture) {
    // Encode rows by hand, top row first as the format stores them.
    Bytes out;
    std::string error;
    Image img(1, 2);
    img.Set(0, 0, {0, 0, 255, 255});  // bottom: blue
    img.Set(0, 1, {255, 0, 0, 255});  // top: red
    ASSERT_TRUE(EncodePng(img, true, out, error));
    // Decode with the library alone: its first row must be the red one.
    spng_ctx* ctx = spng_ctx_new(0);
    spng_set_png_buffer(ctx, out.data(), out.size());
    std::uint8_t raw[8];
    ASSERT_EQ(spng_decode_image(ctx, raw, sizeof raw, SPNG_FMT_RGBA8, 0), 0);
    spng_ctx_free(ctx);
    EXPECT_EQ(raw[0], 255);
    // Byte 6 is the blue of the second pixel (4 + 2), so the lower row comes second in the file.
    EXPECT_EQ(raw[6], 255);

    auto tex = Texture2D::LoadPng(Write("two.png", out), error);
    ASSERT_NE(tex, nullptr) << error;
    EXPECT_EQ(tex->GetPixel32(0, 1), (Color32{255, 0, 0, 255}));
    EXPECT_EQ(tex->GetPixel32(0, 0), (Color32{0, 0, 255, 255}));
    EXPECT_EQ(tex->name, "two");
}

TEST_F(PngFileTest, GreyscaleIsExpandedToRgba) {
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    // Two pixels wide, one high, 8 bits of grey each, so the picture data is just the two bytes
    // below.
    spng_ihdr ihdr{2, 1, 8, SPNG_COLOR_TYPE_GRAYSCALE, 0, 0, 0};
    spng_set_ihdr(ctx, &ihdr);
    std::uint8_t grey[2] = {0, 200};
    ASSERT_EQ(spng_encode_image(ctx, grey, 2, SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE), 0);
    std::size_t len = 0;
    int err = 0;
    auto* buf = static_cast<std::uint8_t*>(spng_get_png_buffer(ctx, &len, &err));
    // The finished buffer belongs to the caller once it has been fetched, so it outlives the
    // context and has to be released with free.
    spng_ctx_free(ctx);
    Bytes bytes(buf, buf + len);
    std::free(buf);
    std::string error;
    auto img = DecodePng(bytes, "grey.png", error);
    ASSERT_TRUE(img) << error;
    EXPECT_EQ(img->At(0, 0), (Color32{0, 0, 0, 255}));
    EXPECT_EQ(img->At(1, 0), (Color32{200, 200, 200, 255}));
}

struct Broken {
    const char* name;
    std::function<Bytes()> make;  // null: the file is not written at all
    const char* says;
};

// Each case must fail through both loaders with its own reason. Cases that edit the header or the
// data repair the checksum, except the one about checksums, since otherwise the checksum would be
// reported first.
TEST_F(PngFileTest, DamagedFilesAreRefusedWithTheFileAndTheReason) {
    const Broken cases[] = {
        {"missing.png", nullptr, "does not exist"},
        {"empty.png", [] { return Bytes{}; }, "empty"},
        {"text.png", [] { return Bytes{'h', 'e', 'l', 'l', 'o', '\n', 'w', 'o', 'r', 'l', 'd'}; },
         "not a PNG"},
        {"cut-header.png",
         [] {
             Bytes b = SamplePng();
             // 20 bytes end inside the header chunk: the signature, the chunk's length and type,
             // and the width.
             b.resize(20);
             return b;
         },
         "truncated"},
        {"cut-data.png",
         [] {
             Bytes b = SamplePng();
             // The closing IEND chunk takes 12 bytes, so this also removes the last 8 bytes of the
             // chunk before it.
             b.resize(b.size() - 20);
             return b;
         },
         "truncated"},
        {"bad-crc.png",
         [] {
             Bytes b = SamplePng();
             // Offset 21 is 4 + 4 + 13, the first byte of the stored checksum; the header data
             // itself stays intact.
             b[kIhdr + 21] ^= 0xff;
             return b;
         },
         "checksum"},
        {"huge.png",
         [] {
             Bytes b = SamplePng();
             // Width and height are the first two numbers of the header data, at offsets 8 and 12
             // of the chunk.
             Put32(b, kIhdr + 8, 100000);
             Put32(b, kIhdr + 12, 100000);
             FixCrc(b, kIhdr);
             return b;
         },
         "100000x100000 pixels is larger than the limit"},
        {"too-many-pixels.png",
         [] {
             Bytes b = SamplePng();
             // 64 million pixels in all, with sides far shorter than in the case above.
             Put32(b, kIhdr + 8, 8000);
             Put32(b, kIhdr + 12, 8000);
             FixCrc(b, kIhdr);
             return b;
         },
         "larger than the limit"},
        {"zero-width.png",
         [] {
             Bytes b = SamplePng();
             Put32(b, kIhdr + 8, 0);
             FixCrc(b, kIhdr);
             return b;
         },
         "invalid size"},
        {"scrambled-data.png",
         [] {
             Bytes b = SamplePng();
             // The chunk's data starts at offset 8 and opens with the 2-byte zlib header. Starting
             // at 10 leaves that readable and damages the compressed stream behind it.
             for (std::size_t i = kIdat + 10; i < kIdat + 16; ++i) b[i] ^= 0x5a;
             FixCrc(b, kIdat);
             return b;
         },
         "corrupt"},
    };
    for (const Broken& c : cases) {
        SCOPED_TRACE(c.name);
        // A case without a make function only gets a path, so the file does not exist when it is
        // loaded.
        fs::path p = c.make ? Write(c.name, c.make()) : dir / c.name;
        std::string error;
        EXPECT_FALSE(LoadPngImage(p, error));
        EXPECT_NE(error.find(p.string()), std::string::npos) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        // Cleared so that the second loader cannot pass on the text left by the first.
        error.clear();
        EXPECT_EQ(Texture2D::LoadPng(p, error), nullptr);
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
    std::string error;
    EXPECT_FALSE(LoadPngImage(dir, error));
    EXPECT_NE(error.find("directory"), std::string::npos) << error;
}

TEST(PngEncodeTest, RefusesAnImageWhosePixelsDoNotMatchItsSize) {
    Image bad(4, 4);
    // 4 × 4 pixels of four bytes need 64 bytes, and only 10 are left.
    bad.pixels.resize(10);
    Bytes out;
    std::string error;
    EXPECT_FALSE(EncodePng(bad, true, out, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(EncodePng(Image{}, true, out, error));
}

}  // namespace
