/*
 * Turns WAV files, WAV bytes or raw 16-bit samples into shared AudioClip objects. LoadWav checks
 * the file's kind and size, reads it into memory and hands the bytes to FromWavBytes, which walks
 * the RIFF chunks, validates the format and copies out the samples; the shorter LoadWav overload
 * logs the error text instead of returning it. FromSamples skips the parsing but throws on bad
 * arguments, where the parser returns nullptr. Both routes end in the private constructor, which
 * draws a process-wide id from an atomic counter. ReleaseAfterUpload later frees the samples of
 * clips loaded for playback only.
 */
#include "engine/audio/AudioClip.h"

#include <atomic>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "engine/log/Log.h"

namespace engine {
namespace {

// Relaxed order is enough for the constructor's increment because only the uniqueness of the
// number matters, not what other threads see around it.
std::atomic<std::uint64_t> nextClipId{1};

constexpr std::uint16_t kFormatPcm = 0x0001;
constexpr std::uint16_t kFormatFloat = 0x0003;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

// Builds the value from single bytes, low byte first, so it works at odd addresses and on any host
// byte order: 0x34 0x12 gives 0x1234.
std::uint16_t ReadU16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t ReadU32(const std::uint8_t* p) {
    // Each byte is widened before its shift; a byte of 0x80 or more shifted by 24 as a plain int
    // would reach the sign bit.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The reference to an array of 5 admits four-character literals plus their terminator, so an id
// mistyped with another length does not compile.
bool IdIs(const std::uint8_t* p, const char (&id)[5]) {
    return p[0] == static_cast<std::uint8_t>(id[0]) && p[1] == static_cast<std::uint8_t>(id[1]) &&
           p[2] == static_cast<std::uint8_t>(id[2]) && p[3] == static_cast<std::uint8_t>(id[3]);
}

/// A chunk id for messages: printable characters as they are, anything else as '?'.
std::string ChunkName(const std::uint8_t* p) {
    std::string s;
    for (int i = 0; i < 4; ++i) s += (p[i] >= 0x20 && p[i] < 0x7f) ? static_cast<char>(p[i]) : '?';
    return "'" + s + "'";
}

std::string Hex16(std::uint16_t v) {
    // Six characters such as 0x0031 and the terminator take 7 of the 8 bytes.
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%04X", v);
    return buf;
}

// Called once PCM has been ruled out, hence no case for it. An extensible file has had its tag
// replaced by that of its sub-format by then.
std::string FormatName(std::uint16_t tag) {
    switch (tag) {
        case kFormatFloat:
            return "32-bit floating-point samples";
        case 0x0002:
            return "ADPCM compression";
        case 0x0006:
            return "A-law compression";
        case 0x0007:
            return "mu-law compression";
        case 0x0011:
            return "IMA ADPCM compression";
        case 0x0055:
            return "MP3 compression";
        default:
            return "sample format " + Hex16(tag);
    }
}

struct Fmt {
    std::uint16_t tag = 0;
    std::uint16_t channels = 0;
    std::uint32_t rate = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bits = 0;
};

}  // namespace

// frames_ is computed from data_, not from the moved-from parameter, which works because data_ is
// declared earlier in the class and so initialized first. `channels` must not be zero; both
// factories check that before they call.
AudioClip::AudioClip(std::vector<std::int16_t> data, int channels, int rate, std::string name)
    : data_(std::move(data)),
      frames_(data_.size() / static_cast<std::size_t>(channels)),
      channels_(channels),
      rate_(rate),
      name_(std::move(name)),
      id_(nextClipId.fetch_add(1, std::memory_order_relaxed)) {}

std::shared_ptr<AudioClip> AudioClip::FromSamples(std::vector<std::int16_t> samples, int channels,
                                                  int rate, std::string name) {
    if (channels != 1 && channels != 2)
        throw std::invalid_argument("audio clip '" + name + "': " + std::to_string(channels) +
                                    " channels (1 or 2 expected)");
    if (rate < static_cast<int>(kMinRate) || rate > static_cast<int>(kMaxRate))
        throw std::invalid_argument("audio clip '" + name + "': sample rate " +
                                    std::to_string(rate) + " Hz is out of range");
    // An odd count in stereo, such as 5 samples, would leave a left sample without its right one.
    if (samples.size() % static_cast<std::size_t>(channels) != 0)
        throw std::invalid_argument("audio clip '" + name + "': " + std::to_string(samples.size()) +
                                    " samples are not a whole number of frames");
    return std::shared_ptr<AudioClip>(
        new AudioClip(std::move(samples), channels, rate, std::move(name)));
}

std::shared_ptr<AudioClip> AudioClip::FromWavBytes(std::span<const std::uint8_t> bytes,
                                                   std::string name, std::string& error) {
    // Captures `name` by reference, so `name` may be moved away only in the final return, after
    // the last possible failure.
    auto fail = [&](const std::string& what) -> std::shared_ptr<AudioClip> {
        error = name + ": " + what;
        return nullptr;
    };
    const std::uint8_t* b = bytes.data();
    const std::uint64_t size = bytes.size();

    if (size < 12) return fail("too short for a WAV file (" + std::to_string(size) + " bytes)");
    if (IdIs(b, "RIFX")) return fail("big-endian (RIFX) WAV files are not supported");
    if (!IdIs(b, "RIFF")) return fail("not a WAV file (no RIFF header)");
    if (!IdIs(b + 8, "WAVE")) return fail("a RIFF file, but not WAVE audio");

    // The RIFF size is often slightly wrong in files from the wild; it only narrows the range
    // we look at, never widens it past the bytes we have.
    const std::uint64_t riffEnd = 8 + static_cast<std::uint64_t>(ReadU32(b + 4));
    // The size field counts from byte 8, so a field of 36 puts the end at 44. The sum is 64-bit,
    // so a field near 4 GiB cannot wrap.
    const std::uint64_t end = riffEnd < size ? riffEnd : size;

    bool haveFmt = false;
    Fmt fmt;
    const std::uint8_t* data = nullptr;
    std::uint64_t dataSize = 0;

    std::uint64_t pos = 12;
    // Eight bytes hold a chunk's id and size; requiring them here also keeps the subtraction for
    // `avail` from going below zero.
    while (pos + 8 <= end) {
        const std::uint8_t* chunk = b + pos;
        const std::uint64_t chunkSize = ReadU32(chunk + 4);
        const std::uint64_t avail = end - pos - 8;
        const bool isFmt = IdIs(chunk, "fmt ");
        const bool isData = IdIs(chunk, "data");
        if (chunkSize > avail) {
            if (isData)
                return fail("data chunk claims " + std::to_string(chunkSize) + " bytes but only " +
                            std::to_string(avail) + " remain (the file is truncated)");
            if (haveFmt && data != nullptr) break;  // damaged trailer after the sound itself
            return fail("chunk " + ChunkName(chunk) + " at byte " + std::to_string(pos) +
                        " claims " + std::to_string(chunkSize) + " bytes but only " +
                        std::to_string(avail) + " remain (the file is truncated)");
        }
        const std::uint8_t* body = chunk + 8;
        // Only the first fmt and the first data chunk count; later ones are stepped over like
        // unknown chunks.
        if (isFmt && !haveFmt) {
            if (chunkSize < 16)
                return fail("fmt chunk is too short (" + std::to_string(chunkSize) + " bytes)");
            fmt.tag = ReadU16(body);
            fmt.channels = ReadU16(body + 2);
            fmt.rate = ReadU32(body + 4);
            fmt.blockAlign = ReadU16(body + 12);
            fmt.bits = ReadU16(body + 14);
            if (fmt.tag == kFormatExtensible) {
                // cbSize, valid bits, channel mask, then the sub-format GUID whose first two
                // bytes are the plain format tag.
                if (chunkSize < 40)
                    return fail("extensible fmt chunk is too short (" + std::to_string(chunkSize) +
                                " bytes)");
                fmt.tag = ReadU16(body + 24);
                const std::uint16_t validBits = ReadU16(body + 18);
                // Zero is taken as unstated. 12 valid bits in 16-bit samples are refused, as are
                // 24 in 32.
                if (validBits != 0 && validBits != fmt.bits)
                    return fail(std::to_string(validBits) + " valid bits in " +
                                std::to_string(fmt.bits) +
                                "-bit samples; only 16-bit PCM is "
                                "supported");
            }
            haveFmt = true;
        } else if (isData && data == nullptr) {
            data = body;
            dataSize = chunkSize;
        }
        // The pad byte after an odd body is not part of the size field: a 5-byte body moves `pos`
        // by 8 + 5 + 1 = 14. A 16-byte fmt chunk at 12 puts the next chunk at 36.
        pos += 8 + chunkSize + (chunkSize & 1);
    }

    // The format is judged only after the walk, because the data chunk may come before the fmt
    // chunk.
    if (!haveFmt) return fail("no fmt chunk (the sample format is unknown)");
    if (data == nullptr) return fail("no data chunk (the file holds no sound)");
    if (fmt.tag != kFormatPcm)
        return fail(FormatName(fmt.tag) + "; only 16-bit integer PCM is supported");
    if (fmt.bits != 16)
        return fail(std::to_string(fmt.bits) + "-bit samples; only 16-bit PCM is supported");
    if (fmt.channels == 0) return fail("zero channels");
    if (fmt.channels > 2)
        return fail(std::to_string(fmt.channels) + " channels; only mono and stereo are supported");
    if (fmt.rate < kMinRate || fmt.rate > kMaxRate)
        return fail("sample rate of " + std::to_string(fmt.rate) + " Hz is out of range (" +
                    std::to_string(kMinRate) + " to " + std::to_string(kMaxRate) + ")");
    // Two bytes per sample, so 2 for mono and 4 for stereo. With 10 data bytes in stereo, 10 / 4
    // gives 2 frames and the last 2 bytes are left out.
    const std::uint64_t frameBytes = 2ull * fmt.channels;
    if (fmt.blockAlign != frameBytes)
        return fail("block size of " + std::to_string(fmt.blockAlign) + " bytes does not match " +
                    std::to_string(fmt.channels) + " channel(s) of 16-bit samples");
    const std::uint64_t frames = dataSize / frameBytes;  // a torn last frame is dropped
    if (frames == 0) return fail("the data chunk holds no complete sample frame");

    std::vector<std::int16_t> samples(frames * fmt.channels);
    // The cast reads the 16 bits as signed, so 0xFFFF becomes -1.
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(ReadU16(data + 2 * i));
    error.clear();
    return std::shared_ptr<AudioClip>(new AudioClip(std::move(samples), fmt.channels,
                                                    static_cast<int>(fmt.rate), std::move(name)));
}

// Does nothing for a kept clip or on a second call. frames_ is stored separately, so samples() and
// length() stay right after the data is gone.
void AudioClip::ReleaseAfterUpload() const {
    if (keep_ != Samples::released || released_) return;
    // Swapping with an empty temporary frees the memory at once; clear() would keep the capacity.
    std::vector<std::int16_t>().swap(data_);
    released_ = true;
}

std::shared_ptr<AudioClip> AudioClip::LoadWav(const std::filesystem::path& file, std::string& error,
                                              Samples samples) {
    const std::string name = file.string();
    std::error_code ec;
    // The overloads taking `ec` report a failed query through it instead of throwing, so a bad
    // path ends in an error text.
    if (!std::filesystem::is_regular_file(file, ec)) {
        error = name + ": " +
                (std::filesystem::exists(file, ec) ? "not a regular file" : "file not found");
        return nullptr;
    }
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec) {
        error = name + ": cannot read its size (" + ec.message() + ")";
        return nullptr;
    }
    // Checked before the buffer is allocated, so an oversized file costs no memory.
    if (size > kMaxFileBytes) {
        error = name + ": too large for a sound (" + std::to_string(size) +
                " bytes; the limit is " + std::to_string(kMaxFileBytes) + ")";
        return nullptr;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = name + ": cannot be opened for reading";
        return nullptr;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A file that shrank while we read it simply parses as the shorter file.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    auto clip = FromWavBytes(bytes, name, error);
    // Set after parsing, which knows nothing of this choice; clips made by FromWavBytes or
    // FromSamples directly stay `kept`.
    if (clip) clip->keep_ = samples;
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::LoadWav(const std::filesystem::path& file, Samples samples) {
    std::string error;
    auto clip = LoadWav(file, error, samples);
    if (!clip) Log("audio: " + error);
    return clip;
}

}  // namespace engine
