#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {

/// A sound held in memory as interleaved signed 16-bit PCM (mono or stereo, any sample rate).
/// Immutable once made, so one clip can be shared by any number of AudioSources; the audio
/// system uploads it to OpenAL once, the first time a source plays it (and a clip loaded with
/// Samples::released then lets go of its own copy of the samples).
/// Loading may run on any thread; the clip itself is read-only and thread-safe, except that
/// the samples of a released clip must not be read once it has been played.
class AudioClip {
public:
    /// What becomes of a clip's samples once an audio system has handed them to OpenAL, which
    /// keeps a copy of its own.
    enum class Samples {
        /// data() stays readable for the clip's whole life.
        kept,
        /// For clips that are only ever played: the first audio system to upload the clip lets
        /// go of the clip's own copy, so the sound is not held twice. data() is empty after
        /// that and the clip plays on that system only (another one logs it and stays silent).
        released,
    };

    /// Largest WAV file LoadWav accepts (the game's sounds are a few hundred kilobytes).
    static constexpr std::uintmax_t kMaxFileBytes = 64u * 1024u * 1024u;
    /// Sample rates outside this range are refused as damaged.
    static constexpr std::uint32_t kMinRate = 1000;
    static constexpr std::uint32_t kMaxRate = 768000;

    /// Reads a RIFF/WAVE file of 16-bit integer PCM, mono or stereo. Unknown chunks are
    /// skipped (with their pad byte); `fmt ` and `data` may come in either order;
    /// WAVE_FORMAT_EXTENSIBLE with a PCM sub-format is accepted. Damaged or unsupported files
    /// (truncated, sizes past the end, no `fmt `/`data`, compressed, float, 8/24/32-bit,
    /// zero or more than two channels, absurd rates or sizes) return nullptr and set `error`
    /// to "<file>: <what is wrong>". Never reads past the bytes of the file.
    /// Cost: one read of the file and one pass over its bytes.
    static std::shared_ptr<AudioClip> LoadWav(const std::filesystem::path& file, std::string& error,
                                              Samples samples = Samples::kept);
    /// As above, logging the error; nullptr when the file cannot be used.
    static std::shared_ptr<AudioClip> LoadWav(const std::filesystem::path& file,
                                              Samples samples = Samples::kept);
    /// Parses WAV bytes already in memory; `name` stands for the file in error texts.
    static std::shared_ptr<AudioClip> FromWavBytes(std::span<const std::uint8_t> bytes,
                                                   std::string name, std::string& error);
    /// A clip from interleaved samples. Throws std::invalid_argument when `channels` is not
    /// 1 or 2, `rate` is outside [kMinRate, kMaxRate], or the sample count is not a whole
    /// number of frames (a programming error).
    static std::shared_ptr<AudioClip> FromSamples(std::vector<std::int16_t> samples, int channels,
                                                  int rate, std::string name);

    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    /// The file name or the name given to FromSamples.
    const std::string& name() const { return name_; }
    /// Sample frames per second, in Hz.
    int frequency() const { return rate_; }
    /// 1 (mono) or 2 (stereo).
    int channels() const { return channels_; }
    /// Sample frames (samples per channel).
    std::size_t samples() const { return frames_; }
    /// Duration at pitch 1, in seconds.
    double length() const { return static_cast<double>(samples()) / rate_; }
    /// Interleaved samples (left, right, left, … for stereo); empty once released.
    const std::vector<std::int16_t>& data() const { return data_; }
    /// Whether an audio system has let go of the samples (Samples::released).
    bool samplesReleased() const { return released_; }
    /// Unique for the process; lets the audio system key its uploaded buffers.
    std::uint64_t id() const { return id_; }

    /// Used by AudioSystem once OpenAL holds the samples: lets go of them for a clip loaded
    /// with Samples::released, does nothing otherwise. Main thread only.
    void ReleaseAfterUpload() const;

private:
    AudioClip(std::vector<std::int16_t> data, int channels, int rate, std::string name);

    // Mutable for ReleaseAfterUpload only: what the clip sounds like never changes.
    mutable std::vector<std::int16_t> data_;
    mutable bool released_ = false;
    Samples keep_ = Samples::kept;
    std::size_t frames_;
    int channels_;
    int rate_;
    std::string name_;
    std::uint64_t id_;
};

}  // namespace engine
