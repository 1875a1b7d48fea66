// WAV loading: well-formed files in their common variants, and damaged files refused with a
// message that names the file and the fault.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"

using namespace engine;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends v low byte first, the byte order RIFF uses for its numbers. Each cast keeps only the low
// eight bits, so 0xFFFE goes in as FE FF.
void Put16(Bytes& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Same order for four bytes, with shifts of 0, 8, 16 and 24: 44100 (0xAC44) goes in as 44 AC 00
// 00.
void Put32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

/// A chunk with its id, size (or a forged size) and body, padded to an even length.
Bytes Chunk(const char* id, const Bytes& body, std::int64_t forgedSize = -1) {
    // Copies exactly four characters and no terminating NUL, so a shorter id has to be filled up
    // with spaces, as in "fmt ".
    Bytes b(id, id + 4);
    // A forged size changes this field alone; the body below is still written whole. Zero counts
    // as forged, and the 64-bit parameter lets 0xFFFFFFFF through without turning negative.
    Put32(b, forgedSize >= 0 ? static_cast<std::uint32_t>(forgedSize)
                             : static_cast<std::uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    // The pad byte depends on the real body and is not counted in the size field: a three-byte
    // body gives size 3 but 12 bytes in all.
    if (body.size() % 2 == 1) b.push_back(0);
    return b;
}

// The defaults describe 16-bit mono PCM at 44100 Hz, so a case names only the fields it changes.
// Designated initializers have to follow the order of these fields.
struct FmtSpec {
    std::uint16_t tag = 1;
    std::uint16_t channels = 1;
    std::uint32_t rate = 44100;
    std::uint16_t bits = 16;
    std::int32_t blockAlign = -1;  // -1: channels * bits / 8
};

Bytes FmtBody(const FmtSpec& f) {
    Bytes b;
    // Bytes in one frame: 16-bit stereo gives 2 * 16 / 8 = 4. With zero channels this would give
    // 0, so a case that wants another value sets blockAlign itself.
    const std::uint16_t align = f.blockAlign >= 0
                                    ? static_cast<std::uint16_t>(f.blockAlign)
                                    : static_cast<std::uint16_t>(f.channels * f.bits / 8);
    Put16(b, f.tag);
    Put16(b, f.channels);
    Put32(b, f.rate);
    // Bytes per second. The product is unsigned and wraps instead of overflowing: rate 0xFFFFFFFF
    // with align 2 is stored as 0xFFFFFFFE.
    Put32(b, f.rate * align);
    Put16(b, align);
    Put16(b, f.bits);
    return b;
}

/// WAVE_FORMAT_EXTENSIBLE with the given sub-format tag.
Bytes ExtensibleFmtBody(std::uint16_t channels, std::uint16_t subTag, std::uint16_t bits) {
    // The 16 bytes from FmtBody come first and the extension is appended after them, making 40
    // bytes in all. The 22 below counts what follows it: 2 for valid bits, 4 for the channel mask
    // and 16 for the sub-format GUID.
    Bytes b = FmtBody({.tag = 0xFFFE, .channels = channels, .bits = bits});
    Put16(b, 22);    // cbSize
    Put16(b, bits);  // valid bits
    // Channel mask: 3 is front left plus front right, 4 is front centre alone.
    Put32(b, channels == 2 ? 3 : 4);
    // The format tag fills the first two bytes of the GUID and guidTail the other 14, so a loader
    // has to look here to tell PCM (1) from float (3).
    Put16(b, subTag);
    const std::uint8_t guidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                       0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    b.insert(b.end(), guidTail, guidTail + 14);
    return b;
}

// The cast to unsigned keeps the two's complement bits, so -1000 becomes 0xFC18 and is stored as
// 18 FC.
Bytes Pcm(const std::vector<std::int16_t>& samples) {
    Bytes b;
    for (std::int16_t s : samples) Put16(b, static_cast<std::uint16_t>(s));
    return b;
}

/// RIFF/WAVE around `chunks` (already encoded), with the true or a forged RIFF size.
Bytes Riff(const std::vector<Bytes>& chunks, std::int64_t forgedSize = -1) {
    // The RIFF size counts "WAVE" and the chunks, but not the eight bytes of the "RIFF" id and the
    // size field itself.
    Bytes body = {'W', 'A', 'V', 'E'};
    for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
    Bytes b = {'R', 'I', 'F', 'F'};
    Put32(b, forgedSize >= 0 ? static_cast<std::uint32_t>(forgedSize)
                             : static_cast<std::uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// Gives each test a directory named after it, so tests that write the same file name do not touch
// each other's files. TearDown removes the directory with all it holds.
class WavTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("popfill-wav-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Replaces a file of the same name, which lets the loops below reuse one name for all their
    // cases. Binary mode stops newline translation from altering sample bytes, and the stream
    // closes on return, so the bytes are flushed before the caller loads the path.
    std::filesystem::path Write(const std::string& name, const Bytes& bytes) {
        auto path = dir / name;
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    std::filesystem::path dir;
};

// Holds both int16 extremes, so a mistake in sign or range would show up in the comparison.
const std::vector<std::int16_t> kMono = {0, 1000, -1000, 32767, -32768, 7};
// Three frames of interleaved left and right values with opposite signs, so swapped or shifted
// channels would not match.
const std::vector<std::int16_t> kStereo = {100, -100, 200, -200, 300, -300};

TEST_F(WavTest, ReadsWellFormedFilesInTheirCommonVariants) {
    struct Case {
        const char* name;
        Bytes file;
        int channels;
        int rate;
        std::vector<std::int16_t> samples;
    };
    // Chunks of 3 and 1 bytes shift all that follows unless the loader also skips the pad byte.
    // With data ahead of fmt, the samples cannot be interpreted until the later chunk is found. In
    // the torn case three samples make 6 bytes, which hold one whole 4-byte stereo frame, so 5 and
    // 6 stay and 7 goes.
    const Case cases[] = {
        {"plain mono", Riff({Chunk("fmt ", FmtBody({.rate = 22050})), Chunk("data", Pcm(kMono))}),
         1, 22050, kMono},
        {"stereo with odd-sized unknown chunks around it",
         Riff({Chunk("LIST", {'a', 'b', 'c'}),
               Chunk("fmt ", FmtBody({.channels = 2, .rate = 48000})), Chunk("junk", {1}),
               Chunk("data", Pcm(kStereo)), Chunk("id3 ", {9, 9, 9})}),
         2, 48000, kStereo},
        {"fmt after data, extensible PCM",
         Riff({Chunk("data", Pcm(kStereo)), Chunk("fmt ", ExtensibleFmtBody(2, 1, 16))}), 2, 44100,
         kStereo},
        {"RIFF size larger than the file",
         Riff({Chunk("fmt ", FmtBody({})), Chunk("data", Pcm(kMono))}, 100000), 1, 44100, kMono},
        {"torn last frame dropped",
         Riff({Chunk("fmt ", FmtBody({.channels = 2})), Chunk("data", Pcm({5, 6, 7}))}),
         2,
         44100,
         {5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts non-empty to prove that a successful load clears the message.
        std::string error = "stale";
        auto clip = AudioClip::LoadWav(Write("good.wav", c.file), error);
        ASSERT_NE(clip, nullptr) << error;
        EXPECT_EQ(error, "");
        EXPECT_EQ(clip->channels(), c.channels);
        EXPECT_EQ(clip->frequency(), c.rate);
        EXPECT_THAT(clip->data(), ElementsAreArray(c.samples));
        // samples() counts frames, not single values: the six values of kStereo make 3, and at
        // 48000 Hz that is a length of 3 / 48000 s.
        EXPECT_EQ(clip->samples(), c.samples.size() / c.channels);
        EXPECT_DOUBLE_EQ(clip->length(), double(c.samples.size() / c.channels) / c.rate);
    }
}

TEST_F(WavTest, RefusesDamagedOrUnsupportedFilesNamingTheFileAndTheFault) {
    // Sound parts shared by the cases, so that a refusal can be put down to the one thing a case
    // changes.
    const Bytes fmt = Chunk("fmt ", FmtBody({}));
    const Bytes data = Chunk("data", Pcm(kMono));
    const Bytes good = Riff({fmt, data});
    struct Case {
        const char* name;
        Bytes file;
        const char* message;
    };
    // The first 20 bytes of good end right after the id and size of the fmt chunk, so its body is
    // absent. A size of 0xFFFFFFFF would wrap if added to an offset in 32 bits, and 0x7FFFFFF0
    // lies just under the signed limit. Block size 4 contradicts the 2 that 16-bit mono needs, and
    // a single data byte is half a mono frame.
    const Case cases[] = {
        {"empty", {}, "too short"},
        {"truncated header", Bytes(good.begin(), good.begin() + 20), "truncated"},
        {"not RIFF", {'O', 'g', 'g', 'S', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "not a WAV file"},
        {"RIFF but not WAVE", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '}, "not WAVE"},
        {"missing data chunk", Riff({fmt, Chunk("LIST", {1, 2})}), "no data chunk"},
        {"missing fmt chunk", Riff({data}), "no fmt chunk"},
        {"8-bit", Riff({Chunk("fmt ", FmtBody({.bits = 8})), data}), "8-bit samples"},
        {"24-bit", Riff({Chunk("fmt ", FmtBody({.bits = 24})), data}), "24-bit samples"},
        {"float", Riff({Chunk("fmt ", FmtBody({.tag = 3, .bits = 32})), data}), "floating-point"},
        {"extensible float", Riff({Chunk("fmt ", ExtensibleFmtBody(1, 3, 32)), data}),
         "floating-point"},
        {"compressed", Riff({Chunk("fmt ", FmtBody({.tag = 0x55})), data}), "MP3"},
        {"zero channels", Riff({Chunk("fmt ", FmtBody({.channels = 0, .blockAlign = 2})), data}),
         "zero channels"},
        {"six channels", Riff({Chunk("fmt ", FmtBody({.channels = 6})), data}),
         "only mono and stereo"},
        {"zero sample rate", Riff({Chunk("fmt ", FmtBody({.rate = 0})), data}), "sample rate"},
        {"absurd sample rate", Riff({Chunk("fmt ", FmtBody({.rate = 0xFFFFFFFFu})), data}),
         "sample rate"},
        {"block size mismatch", Riff({Chunk("fmt ", FmtBody({.blockAlign = 4})), data}),
         "block size"},
        {"fmt too short", Riff({Chunk("fmt ", Bytes(10, 0)), data}), "fmt chunk is too short"},
        {"data size past the end", Riff({fmt, Chunk("data", Pcm(kMono), 1000)}),
         "data chunk claims 1000 bytes"},
        {"data size at the 4 GiB limit", Riff({fmt, Chunk("data", Pcm(kMono), 0xFFFFFFFFu)}),
         "truncated"},
        {"unknown chunk size past the end", Riff({Chunk("LIST", {1, 2}, 0x7FFFFFF0), fmt, data}),
         "'LIST'"},
        {"data without a whole frame", Riff({fmt, Chunk("data", {1})}), "no complete sample frame"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = Write("bad.wav", c.file);
        std::string error;
        EXPECT_EQ(AudioClip::LoadWav(path, error), nullptr);
        // The path comes first exactly as it was passed in; the fault may stand anywhere in the
        // message.
        EXPECT_THAT(error, StartsWith(path.string() + ": "));
        EXPECT_THAT(error, HasSubstr(c.message));
    }
}

TEST_F(WavTest, EveryCutOfAGoodFileIsRefusedWithoutReadingPastIt) {
    // 68 bytes: 12 of RIFF header, 12 for LIST with its pad, 24 for fmt and 20 for data. A RIFF
    // size beyond the end is accepted elsewhere, so the chunks themselves must give each cut away:
    // at 48 bytes data is absent, at 67 it is one byte short.
    const Bytes good = Riff({Chunk("LIST", {1, 2, 3}), Chunk("fmt ", FmtBody({.channels = 2})),
                             Chunk("data", Pcm(kStereo))});
    std::string error;
    // The uncut file has to load first, otherwise the refusals below would prove nothing about the
    // cuts.
    ASSERT_NE(AudioClip::FromWavBytes(good, "good.wav", error), nullptr) << error;
    for (std::size_t n = 0; n < good.size(); ++n) {
        // A heap copy of exactly n bytes, so the sanitizer sees any read past the end.
        const Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_EQ(AudioClip::FromWavBytes(cut, "cut.wav", error), nullptr) << n << " bytes";
        EXPECT_THAT(error, StartsWith("cut.wav: "));
    }
}

TEST_F(WavTest, MissingFilesAndDirectoriesAreRefused) {
    std::string error;
    EXPECT_EQ(AudioClip::LoadWav(dir / "nope.wav", error), nullptr);
    EXPECT_EQ(error, (dir / "nope.wav").string() + ": file not found");
    // The directory exists, so this takes a different refusal from the one above, and its message
    // has to replace the old one in the reused string.
    EXPECT_EQ(AudioClip::LoadWav(dir, error), nullptr);
    EXPECT_THAT(error, HasSubstr("not a regular file"));
}

TEST(AudioClipTest, FromSamplesRefusesImpossibleLayouts) {
    auto clip = AudioClip::FromSamples({1, 2, 3, 4}, 2, 8000, "tone");
    EXPECT_EQ(clip->samples(), 2u);
    EXPECT_DOUBLE_EQ(clip->length(), 2.0 / 8000);
    // Both clips are alive during this comparison, the second as a temporary, so their ids have to
    // differ.
    EXPECT_NE(clip->id(), AudioClip::FromSamples({1}, 1, 8000, "other")->id());
    // A bad layout throws here, while the loaders return null and fill in a message. Three samples
    // do not divide into stereo frames; the next lines try zero channels, three channels and a
    // zero rate.
    EXPECT_THROW(AudioClip::FromSamples({1, 2, 3}, 2, 8000, "odd"), std::invalid_argument);
    EXPECT_THROW(AudioClip::FromSamples({1}, 0, 8000, "none"), std::invalid_argument);
    EXPECT_THROW(AudioClip::FromSamples({1}, 3, 8000, "three"), std::invalid_argument);
    EXPECT_THROW(AudioClip::FromSamples({1}, 1, 0, "zero"), std::invalid_argument);
}

TEST(GameSoundsTest, ShippedSoundsLoadAsShortMonoClips) {
    struct Sound {
        const char* file;
        double minSeconds, maxSeconds;
    };
    const Sound sounds[] = {{"pop.wav", 0.05, 0.15},
                            {"win.wav", 0.7, 1.5},
                            {"fail.wav", 0.5, 1.2},
                            {"enemy_removed.wav", 0.15, 0.5}};
    for (const Sound& s : sounds) {
        SCOPED_TRACE(s.file);
        std::string error;
        auto clip = AudioClip::LoadWav(
            std::filesystem::path(POPFILL_SOURCE_DIR) / "assets" / "sounds" / s.file, error);
        ASSERT_NE(clip, nullptr) << error;
        EXPECT_EQ(clip->channels(), 1);
        EXPECT_EQ(clip->frequency(), 44100);
        EXPECT_GE(clip->length(), s.minSeconds);
        EXPECT_LE(clip->length(), s.maxSeconds);
        // Starts and ends at silence (no click), and is loud enough to hear.
        const auto& d = clip->data();
        EXPECT_LT(std::abs(d.front()), 200);
        EXPECT_LT(std::abs(d.back()), 200);
        int peak = 0;
        // Widened to int before abs, since the magnitude of -32768 does not fit in 16 bits.
        for (std::int16_t v : d) peak = std::max(peak, std::abs(int(v)));
        EXPECT_GT(peak, 16000);
        EXPECT_LT(peak, 32000);
    }
}

TEST(GameSoundsTest, TheMusicIsASeamlessLoop) {
    std::string error;
    auto clip = AudioClip::LoadWav(
        std::filesystem::path(POPFILL_SOURCE_DIR) / "assets" / "sounds" / "music.wav", error);
    ASSERT_NE(clip, nullptr) << error;
    // Small enough to ship and load on every start: mono at 22.05 kHz, under a minute.
    EXPECT_EQ(clip->channels(), 1);
    EXPECT_EQ(clip->frequency(), 22050);
    EXPECT_GE(clip->length(), 20.0);
    EXPECT_LE(clip->length(), 40.0);
    const auto& d = clip->data();
    int peak = 0;
    std::vector<int> steps;
    for (std::size_t i = 0; i < d.size(); ++i) {
        peak = std::max(peak, std::abs(int(d[i])));
        // Size of each move between neighbouring samples, one entry fewer than there are samples.
        if (i > 0) steps.push_back(std::abs(int(d[i]) - int(d[i - 1])));
    }
    EXPECT_GT(peak, 12000);
    EXPECT_LT(peak, 32000);
    // The jump from the last sample back to the first is no bigger than the music's own
    // steps: no click at the loop point.
    std::sort(steps.begin(), steps.end());
    // Compares with the 99.9th percentile rather than the largest step, so a few sharp attacks in
    // the music cannot excuse a click. For 441000 samples there are 440999 steps and the index is
    // 440558, with 440 steps above it.
    EXPECT_LE(std::abs(int(d.back()) - int(d.front())), steps[steps.size() * 999 / 1000]);
    // Neither end fades: it is as loud round the loop point as anywhere.
    const auto rms = [&](std::size_t from, std::size_t n) {
        // Summed as double because two squares of -32768 already exceed the int range. n must not
        // be zero, and from + n must stay within the clip.
        double sum = 0;
        for (std::size_t i = from; i < from + n; ++i) sum += double(d[i]) * d[i];
        return std::sqrt(sum / double(n));
    };
    // Half a second, 11025 values at 22050 Hz. Frames and values are the same number only because
    // the clip is mono.
    const std::size_t half = static_cast<std::size_t>(clip->frequency() / 2);
    const double whole = rms(0, d.size());
    EXPECT_GT(rms(0, half), whole * 0.5);
    EXPECT_GT(rms(d.size() - half, half), whole * 0.5);
}

}  // namespace
