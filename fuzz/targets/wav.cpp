// WAV sounds: any bytes either give a 16-bit mono or stereo clip whose samples are a run of
// the file's own bytes (nothing read from outside the buffer), or are refused with
// "<file>: <what>".

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "FuzzCheck.h"
#include "engine/audio/AudioClip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::QuietLog();
    const std::string name = "fuzz.wav";
    std::string error = "left over from an earlier call";
    const auto clip =
        engine::AudioClip::FromWavBytes(std::span<const std::uint8_t>(data, size), name, error);

    if (!clip) {
        FUZZ_CHECK(fuzz::StartsWith(error, name + ": ") && error.size() > name.size() + 2,
                   "error: " + error);
        return 0;
    }

    FUZZ_CHECK(error.empty(), "accepted, but the error says: " + error);
    FUZZ_CHECK(clip->name() == name);
    FUZZ_CHECK(clip->channels() == 1 || clip->channels() == 2,
               std::to_string(clip->channels()) + " channels");
    FUZZ_CHECK(clip->frequency() >= static_cast<int>(engine::AudioClip::kMinRate) &&
                   clip->frequency() <= static_cast<int>(engine::AudioClip::kMaxRate),
               std::to_string(clip->frequency()) + " Hz");
    const auto& samples = clip->data();
    FUZZ_CHECK(!samples.empty() && samples.size() % static_cast<std::size_t>(clip->channels()) == 0,
               std::to_string(samples.size()) + " samples");
    FUZZ_CHECK(clip->samples() * static_cast<std::size_t>(clip->channels()) == samples.size());

    // The samples, as little-endian bytes, must sit somewhere after the 44-byte minimum
    // of headers in the input.
    const std::size_t bytes = samples.size() * 2;
    FUZZ_CHECK(bytes + 12 + 8 + 24 <= size, std::to_string(bytes) + " bytes of samples from a " +
                                                std::to_string(size) + "-byte file");
    std::string le;
    le.reserve(bytes);
    for (std::int16_t s : samples) {
        const auto u = static_cast<std::uint16_t>(s);
        le.push_back(static_cast<char>(u & 0xff));
        le.push_back(static_cast<char>(u >> 8));
    }
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    FUZZ_CHECK(input.find(le, 12) != std::string_view::npos,
               "the samples are not a run of the file's bytes");
    return 0;
}
