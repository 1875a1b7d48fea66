// Audio sources played through OpenAL Soft's loopback device, measured on the rendered mix:
// pitch, restart, end of playback, volume and mute, the focus pause and the game pause, and
// source lifetimes; and the background music, which loops and plays on through scene loads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/MusicPlayer.h"
#include "engine/scene/Engine.h"
#include "engine/time/Time.h"

using namespace engine;

namespace {

// Measures what the audio system really mixes: the sources play generated sine tones into a
// loopback device, and the tests read start, end, peak and pitch from the rendered samples. In the
// fixture, engine frames do not advance the mix; only Render does, so sound time and frame time
// can be moved apart. Destroyed sources and unused buffers, by contrast, are let go only when a
// frame runs. The two timing tests at the end work without the fixture and let the engine's frames
// move the sound. The rate converts between sample counts and seconds throughout, and must match
// the device's.
constexpr int kRate = 44100;

// Mono 16-bit samples, with `amplitude` as a share of full scale: 0.5 peaks near 16384. A length
// of 0.25 s gives 11025 samples and, at 440 Hz, 110 whole cycles.
std::shared_ptr<AudioClip> Sine(double hz, double seconds, double amplitude = 0.5) {
    std::vector<std::int16_t> s(static_cast<std::size_t>(seconds * kRate));
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<std::int16_t>(
            std::lround(amplitude * 32767 * std::sin(2 * std::numbers::pi * hz * i / kRate)));
    return AudioClip::FromSamples(std::move(s), 1, kRate, "sine");
}

/// The left channel of interleaved stereo.
std::vector<float> Left(const std::vector<float>& stereo) {
    std::vector<float> out(stereo.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = stereo[2 * i];
    return out;
}

// `from` is a sample index, used to skip a ramp at the start; an empty range gives 0.
float Peak(const std::vector<float>& s, std::size_t from = 0) {
    float p = 0;
    for (std::size_t i = from; i < s.size(); ++i) p = std::max(p, std::abs(s[i]));
    return p;
}

struct Span {
    double start = -1, end = -1;  // seconds; -1 when silent throughout
};

Span Audible(const std::vector<float>& s, float threshold = 0.01f) {
    Span span;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (std::abs(s[i]) > threshold) {
            if (span.start < 0) span.start = double(i) / kRate;
            // Keeps moving with each loud sample, so the zero crossings inside a tone do not end
            // the span. It marks the end of that sample, hence the + 1.
            span.end = double(i + 1) / kRate;
        }
    }
    return span;
}

/// Frequency from the sign changes between `from` and `to` seconds.
double Frequency(const std::vector<float>& s, double from, double to) {
    // `to` must lie within the samples, since the loop does not check their size.
    const auto a = static_cast<std::size_t>(from * kRate), b = static_cast<std::size_t>(to * kRate);
    int crossings = 0;
    for (std::size_t i = a + 1; i < b; ++i)
        if ((s[i - 1] < 0) != (s[i] < 0)) ++crossings;
    // A sine changes sign twice per cycle: 440 Hz gives about 88 changes in 0.1 s, and 88 / 2 /
    // 0.1 = 440.
    return crossings / 2.0 / (to - from);
}

class LoopbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        Time::Reset();
        // Without the loopback device there is no mix to measure, so the test stops here.
        ASSERT_EQ(audio.mode(), AudioSystem::Mode::loopback);
        // The helpers above turn sample indices into seconds with `kRate`; another rate would
        // shift each measured time and frequency.
        ASSERT_EQ(audio.loopbackRate(), kRate);
        engine.AddSystem(audio);
    }

    AudioSource& MakeSource(std::shared_ptr<AudioClip> clip, const char* name = "speaker") {
        auto& source = engine.scene().CreateObject(name).AddComponent<AudioSource>();
        source.SetClip(std::move(clip));
        return source;
    }

    /// Renders `seconds` of the mix (left channel) in blocks of 256 frames; records in
    /// `stoppedAt` when `watched` first reports it is no longer playing.
    std::vector<float> Render(double seconds, AudioSource* watched = nullptr,
                              double* stoppedAt = nullptr) {
        std::vector<float> out;
        const auto total = static_cast<std::size_t>(seconds * kRate);
        while (out.size() < total) {
            // The last block is cut short so that exactly the requested length is rendered.
            const int n = static_cast<int>(std::min<std::size_t>(256, total - out.size()));
            auto block = Left(audio.RenderLoopback(n));
            out.insert(out.end(), block.begin(), block.end());
            // `stoppedAt` must start negative, as that marks it unset. It is exact to one block
            // only: 256 / 44100 is about 6 ms.
            if (watched && stoppedAt && *stoppedAt < 0 && !watched->isPlaying())
                *stoppedAt = rendered + double(out.size()) / kRate;
        }
        // Added after the loop, so `stoppedAt` counts from the last reset of `rendered` and not
        // from the start of this call.
        rendered += double(out.size()) / kRate;
        return out;
    }

    AudioSystem audio{
        AudioSystem::Options{.mode = AudioSystem::Mode::loopback, .autoRender = false}};
    Engine engine;  // declared after the system: its scene goes first
    double rendered = 0;
};

TEST_F(LoopbackTest, PitchScalesLengthAndFrequency) {
    const double clipSeconds = 0.5;
    auto clip = Sine(440, clipSeconds);
    for (float pitch : {1.0f, 1.3f, 0.8f}) {
        SCOPED_TRACE(pitch);
        // Set back, so that `stoppedAt` is measured from this round's start.
        rendered = 0;
        auto& source = MakeSource(clip);
        source.SetPitch(pitch);
        source.Play();
        EXPECT_TRUE(source.isPlaying());
        double stoppedAt = -1;
        const auto mix = Render(1.0, &source, &stoppedAt);
        // 0.5 s lasts about 0.385 s at pitch 1.3 and 0.625 s at 0.8; the 1 s rendered covers each
        // of them.
        const double expected = clipSeconds / pitch;
        const Span span = Audible(mix);
        EXPECT_NEAR(span.start, 0.0, 0.002);
        EXPECT_NEAR(span.end, expected, 0.004);
        // Measured 0.02 s inside both ends, so that silence around the tone does not dilute the
        // count. Pitch 1.3 is expected at 572 Hz, 0.8 at 352 Hz.
        EXPECT_NEAR(Frequency(mix, 0.02, expected - 0.02), 440.0 * pitch, 440.0 * pitch * 0.01);
        EXPECT_GE(stoppedAt, expected - 0.001) << "isPlaying ended early";
        // A stop is noticed only between blocks, so up to one block of delay is allowed.
        EXPECT_LE(stoppedAt, expected + 256.0 / kRate + 0.001) << "isPlaying outlasted the sound";
        Destroy(source.gameObject());
        // Completes the destruction without moving time on, so the next round has the mix to
        // itself.
        engine.Frame(0);
    }
}

TEST_F(LoopbackTest, PlayRestartsAPlayingSourceFromTheStart) {
    auto& source = MakeSource(Sine(440, 0.3));
    source.Play();
    Render(0.2);
    source.Play();
    EXPECT_TRUE(source.isPlaying());
    double stoppedAt = -1;
    const auto mix = Render(0.5, &source, &stoppedAt);
    // Without the restart the sound would end 0.1 s into this render; with it, at 0.3 s.
    EXPECT_NEAR(Audible(mix).end, 0.3, 0.004);
    // `rendered` already stood at 0.2 s when this render began.
    EXPECT_NEAR(stoppedAt, 0.2 + 0.3, 0.01);

    source.Play();
    Render(0.1);
    source.Stop();
    EXPECT_FALSE(source.isPlaying());
    // Leaves out the first 512 samples, about 12 ms, in which the stopped sound may still fade.
    EXPECT_LT(Peak(Render(0.1), 512), 1e-4f);
}

TEST_F(LoopbackTest, VolumeScalesTheAmplitudeAndMuteSilencesWithoutStopping) {
    auto& source = MakeSource(Sine(440, 2.0));
    source.Play();
    // Skip the first part of every block: OpenAL ramps gain changes over a few samples.
    const float full = Peak(Render(0.1), 1024);
    // Keeps the checks below meaningful: they compare with `full`, and silence would satisfy them
    // too.
    EXPECT_GT(full, 0.2f);

    source.SetVolume(0.5f);
    EXPECT_NEAR(Peak(Render(0.1), 1024), full * 0.5f, full * 0.03f);

    source.SetMute(true);
    EXPECT_LT(Peak(Render(0.1), 1024), 1e-4f);
    EXPECT_TRUE(source.isPlaying()) << "a muted source keeps playing";

    source.SetMute(false);
    // The volume set before muting is still in force.
    EXPECT_NEAR(Peak(Render(0.1), 1024), full * 0.5f, full * 0.03f);

    source.SetVolume(7.0f);
    // Values above 1 are held at 1.
    EXPECT_EQ(source.volume(), 1.0f);
    EXPECT_NEAR(Peak(Render(0.1), 1024), full, full * 0.03f);
}

TEST_F(LoopbackTest, FocusLossPausesAndMutesThenResumesWhereItStopped) {
    auto& playing = MakeSource(Sine(440, 0.3), "playing");
    auto& later = MakeSource(Sine(440, 0.3), "later");
    playing.Play();
    // Plays 0.1 s of the 0.3 s, leaving 0.2 s for after the pause.
    Render(0.1);

    audio.SetMuted(true);
    audio.SetPaused(true);
    later.Play();  // started while the window has no focus: held until it returns
    // A whole second, far longer than either clip, so both would be over if the pause did not hold
    // them.
    EXPECT_LT(Peak(Render(1.0)), 1e-4f);
    EXPECT_TRUE(playing.isPlaying());
    EXPECT_TRUE(later.isPlaying());

    audio.SetPaused(false);
    audio.SetMuted(false);
    // Stopped so that the next render contains the resumed source alone.
    later.Stop();
    const auto mix = Render(0.5);
    EXPECT_NEAR(Audible(mix).start, 0.0, 0.002);
    EXPECT_NEAR(Audible(mix).end, 0.2, 0.004) << "resumes with the 0.2 s that were left";
    EXPECT_FALSE(playing.isPlaying());

    // Muting alone silences the output while time goes on.
    later.Play();
    audio.SetMuted(true);
    // 0.4 s outlasts the 0.3 s clip, so it runs out unheard: unlike the pause, muting holds
    // nothing.
    EXPECT_LT(Peak(Render(0.4)), 1e-4f);
    EXPECT_FALSE(later.isPlaying());
    audio.SetMuted(false);
}

TEST_F(LoopbackTest, EachEnabledSourceHoldsItsOwnVoiceAndClipsShareOneBuffer) {
    auto clip = Sine(440, 1.0);
    auto& original = MakeSource(clip, "speaker");
    // A handle of 0 means that the source has no voice.
    EXPECT_NE(original.nativeHandle(), 0u);
    EXPECT_EQ(audio.liveSourceCount(), 1);

    GameObject& cloneObject = Instantiate(original.gameObject());
    auto& clone = *cloneObject.GetComponent<AudioSource>();
    EXPECT_NE(clone.nativeHandle(), 0u);
    EXPECT_NE(clone.nativeHandle(), original.nativeHandle());
    // The copy shares the clip itself, which is why one buffer serves both.
    EXPECT_EQ(clone.clip(), clip);
    EXPECT_EQ(audio.liveSourceCount(), 2);

    original.Play();
    clone.Play();
    // Both sources have played by now, yet the clip was uploaded once.
    EXPECT_EQ(audio.bufferCount(), 1);
    original.Stop();
    EXPECT_TRUE(clone.isPlaying()) << "stopping one copy leaves the other playing";

    cloneObject.SetActive(false);
    EXPECT_FALSE(clone.isPlaying());
    // An inactive source gives its voice back and gets one again on activation.
    EXPECT_EQ(clone.nativeHandle(), 0u);
    EXPECT_EQ(audio.liveSourceCount(), 1);
    cloneObject.SetActive(true);
    EXPECT_NE(clone.nativeHandle(), 0u);

    Destroy(original.gameObject());
    Destroy(cloneObject);
    // Both destructions are carried out here, and the voices go with them.
    engine.Frame(0.02f);
    EXPECT_EQ(audio.liveSourceCount(), 0);
    EXPECT_EQ(audio.bufferCount(), 1) << "the clip is still held here";
    // With both sources gone this was the last holder, so the next frame finds the clip unused.
    clip.reset();
    engine.Frame(0.02f);
    EXPECT_EQ(audio.bufferCount(), 0) << "an unused clip's buffer is released";
}

TEST_F(LoopbackTest, AReleasedClipSoundsTheSameFromOpenAlsCopyOnItsOwnSystemOnly) {
    const auto file = std::filesystem::path(POPFILL_SOURCE_DIR) / "assets" / "sounds" / "win.wav";
    std::string error;
    auto kept = AudioClip::LoadWav(file, error);
    ASSERT_NE(kept, nullptr) << error;
    // Its samples are dropped from the clip once OpenAL has taken its copy.
    auto released = AudioClip::LoadWav(file, error, AudioClip::Samples::released);
    ASSERT_NE(released, nullptr) << error;
    // Read before the first play, to compare with the count after the samples are gone.
    const std::size_t frames = released->samples();
    EXPECT_EQ(released->data(), kept->data()) << "held until it is played";

    // Played twice from the start, so the second play needs the samples again.
    auto heard = [&](const std::shared_ptr<AudioClip>& clip) {
        auto& source = MakeSource(clip);
        std::vector<float> mix;
        for (int i = 0; i < 2; ++i) {
            source.Play();
            const std::vector<float> part = Render(0.3);
            mix.insert(mix.end(), part.begin(), part.end());
            // Stopped, so that the next render holds one source only and both clips are measured
            // alike.
            source.Stop();
        }
        return mix;
    };
    const std::vector<float> fromKept = heard(kept);
    const std::vector<float> fromReleased = heard(released);
    // ASSERT, because the loop below indexes both with one length.
    ASSERT_EQ(fromReleased.size(), fromKept.size());
    // Two silent mixes would be equal as well.
    EXPECT_GT(Peak(fromReleased), 0.1f);
    float worst = 0;
    for (std::size_t i = 0; i < fromKept.size(); ++i)
        worst = std::max(worst, std::abs(fromReleased[i] - fromKept[i]));
    EXPECT_LT(worst, 1e-6f) << "the released clip must sound exactly as the kept one";

    EXPECT_TRUE(released->samplesReleased());
    EXPECT_TRUE(released->data().empty());
    EXPECT_EQ(released->samples(), frames) << "its length stays known, for the silent mode";
    EXPECT_DOUBLE_EQ(released->length(), kept->length());
    EXPECT_FALSE(kept->samplesReleased());
    // `samples()` counts frames, while the data holds one value per channel for each of them.
    EXPECT_EQ(kept->data().size(), frames * static_cast<std::size_t>(kept->channels()));

    // Another system has no copy to upload: silent, and nothing breaks.
    AudioSystem other(AudioSystem::Mode::loopback);
    // The newest system becomes the current one, so the sources made from here on play through it.
    ASSERT_EQ(AudioSystem::current(), &other);
    auto& stranger = MakeSource(released, "elsewhere");
    stranger.Play();
    // The released clip has no samples left to fill a buffer on this system.
    EXPECT_EQ(other.bufferCount(), 0);
    stranger.SetClip(kept);
    stranger.Play();
    EXPECT_EQ(other.bufferCount(), 1) << "a kept clip plays anywhere";
}

TEST_F(LoopbackTest, PlayOnAwakePlaysWhenActivated) {
    auto& object = engine.scene().CreateObject("music");
    // Inactive before the source is added, so clip and flag are in place when it first wakes.
    object.SetActive(false);
    auto& source = object.AddComponent<AudioSource>();
    source.SetClip(Sine(440, 0.5));
    source.SetPlayOnAwake(true);
    source.Play();  // inactive: ignored
    EXPECT_FALSE(source.isPlaying());
    object.SetActive(true);
    EXPECT_TRUE(source.isPlaying());
    EXPECT_GT(Peak(Render(0.1)), 0.2f);
}

TEST_F(LoopbackTest, SourcesOutlivingTheSystemGoSilentWithoutCrashing) {
    auto local = std::make_unique<AudioSystem>(AudioSystem::Mode::loopback);
    ASSERT_EQ(AudioSystem::current(), local.get());
    auto& source = MakeSource(Sine(440, 0.5));
    source.Play();
    EXPECT_TRUE(source.isPlaying());
    local.reset();
    // The fixture's older system takes over again once the newer one is gone.
    EXPECT_EQ(AudioSystem::current(), &audio);
    EXPECT_FALSE(source.isPlaying());
    // The voice belonged to the destroyed system; the source must not hold on to its old handle.
    EXPECT_EQ(source.nativeHandle(), 0u);
    source.Play();  // picks up the system that is current now
    EXPECT_NE(source.nativeHandle(), 0u);
    EXPECT_GT(Peak(Render(0.1)), 0.2f);
}

TEST_F(LoopbackTest, TheGamePauseHoldsEverySoundAsTheWindowsPauseDoes) {
    auto& effect = MakeSource(Sine(440, 0.3), "effect");
    MusicPlayer& music = audio.music();
    // Loops, so without the pause it would still be heard in the render below.
    music.Play(Sine(660, 0.25));
    effect.Play();
    Render(0.1);

    engine.SetPaused(true);
    // The audio system takes up the engine's pause during a frame, so one has to run.
    engine.Frame(0.02f);  // the first paused frame
    EXPECT_TRUE(audio.paused());
    EXPECT_LT(Peak(Render(0.5)), 1e-4f) << "effects and music are held";
    EXPECT_TRUE(effect.isPlaying());

    // Focus goes while paused, and the game resumes before it comes back: still held.
    audio.SetPaused(true);
    engine.SetPaused(false);
    // Lifts the game's pause only. The window's pause is kept apart from it, and either one is
    // enough to hold the sound.
    engine.Frame(0.02f);
    EXPECT_TRUE(audio.paused());
    EXPECT_LT(Peak(Render(0.2)), 1e-4f);

    audio.SetPaused(false);
    // Leaves the effect alone in the mix, so that its end can be measured.
    music.Stop();
    const auto mix = Render(0.5);
    EXPECT_NEAR(Audible(mix).start, 0.0, 0.002);
    EXPECT_NEAR(Audible(mix).end, 0.2, 0.004) << "the effect goes on with its last 0.2 s";
}

/// Every `block` of samples has a peak above `floor`: a tone with no gap in it.
bool Unbroken(const std::vector<float>& s, std::size_t block, float floor) {
    // An incomplete block at the end is not looked at.
    for (std::size_t i = 0; i + block <= s.size(); i += block) {
        float p = 0;
        for (std::size_t k = i; k < i + block; ++k) p = std::max(p, std::abs(s[k]));
        if (p < floor) return false;
    }
    return true;
}

TEST_F(LoopbackTest, TheMusicLoopsWithoutASeamAndPlaysOnThroughSceneLoads) {
    // 110 whole cycles: a seamless loop on its own, so any gap or jump is the player's.
    auto clip = Sine(440, 0.25);
    MusicPlayer& music = audio.music();
    int loads = 0;
    engine.RegisterScene(0, [&](Scene& s) {
        // Every load builds its own sources, and asks for the same music.
        s.CreateObject("speaker").AddComponent<AudioSource>().SetClip(Sine(880, 0.1));
        // Asking for the clip that is already playing must not start it again.
        music.Play(clip);
        ++loads;
    });
    engine.LoadSceneNow(0);
    ASSERT_TRUE(music.isPlaying());
    // 0.6 s of a 0.25 s clip goes round at 0.25 and 0.5 s and ends 0.1 s into the third round.
    const auto first = Render(0.6);
    // A 440 Hz tone peaks about every 50 samples, so each block of 64 holds at least one peak
    // unless there is a gap.
    EXPECT_TRUE(Unbroken(first, 64, 0.2f)) << "over two loop points";
    // The window from 0.2 to 0.3 s has the first loop point in its middle; a jump in phase there
    // would disturb the count.
    EXPECT_NEAR(Frequency(first, 0.2, 0.3), 440.0, 5.0) << "across the loop point";
    EXPECT_NEAR(music.position(), 0.1, 0.005);

    engine.RequestLoadScene(0);
    engine.Frame(0.02f);  // the reload, at the end of this frame
    ASSERT_EQ(loads, 2);
    // Frames do not advance the mix in this fixture, so an untouched player stands exactly where
    // the render left it.
    EXPECT_NEAR(music.position(), 0.1, 0.005) << "it went on where it was, not from the start";
    const auto after = Render(0.3);
    EXPECT_TRUE(Unbroken(after, 64, 0.2f));
    EXPECT_EQ(audio.liveSourceCount(), 1) << "the new scene's speaker; the music is no source";

    music.Play(Sine(660, 0.5));
    EXPECT_NEAR(music.position(), 0.0, 0.001) << "another clip starts from its beginning";
    Render(0.1);
    EXPECT_NEAR(music.position(), 0.1, 0.005);
}

TEST_F(LoopbackTest, MuteAndInterruptionEachSilenceTheMusicWhileItKeepsItsPlace) {
    MusicPlayer& music = audio.music();
    music.Play(Sine(440, 2.0));
    const float full = Peak(Render(0.1), 1024);
    ASSERT_GT(full, 0.2f);
    struct Case {
        bool mute, interrupted;
    };
    // Each silence alone, then both together.
    for (const Case c : {Case{true, false}, Case{false, true}, Case{true, true}}) {
        SCOPED_TRACE(std::to_string(c.mute) + std::to_string(c.interrupted));
        music.SetMute(c.mute);
        music.SetInterrupted(c.interrupted);
        // The test renders 1.1 s of a 2 s clip in all, so the position does not wrap and a plain
        // difference gives the time passed.
        const double before = music.position();
        EXPECT_LT(Peak(Render(0.1), 1024), 1e-4f);
        EXPECT_TRUE(music.isPlaying());
        EXPECT_NEAR(music.position() - before, 0.1, 0.005) << "time goes on while silent";
        // Ending one leaves the other in force.
        music.SetMute(false);
        // With the mute gone, silence is expected exactly when the interruption is still on.
        EXPECT_EQ(Peak(Render(0.1), 1024) < 1e-4f, c.interrupted);
        music.SetInterrupted(false);
        EXPECT_NEAR(Peak(Render(0.1), 1024), full, full * 0.03f);
    }
    music.SetVolume(0.5f);
    EXPECT_NEAR(Peak(Render(0.1), 1024), full * 0.5f, full * 0.03f);
}

TEST_F(LoopbackTest, StoppedMusicLetsGoOfItsClip) {
    auto clip = Sine(440, 1.0);
    MusicPlayer& music = audio.music();
    music.Play(clip);
    Render(0.1);
    EXPECT_EQ(audio.bufferCount(), 1);
    music.Stop();
    EXPECT_FALSE(music.isPlaying());
    // The player drops its hold on the clip, so the reset below gives up the last one.
    EXPECT_EQ(music.clip(), nullptr);
    EXPECT_LT(Peak(Render(0.1), 512), 1e-4f);
    clip.reset();
    engine.Frame(0.02f);
    EXPECT_EQ(audio.bufferCount(), 0);
    music.Play(nullptr);  // nothing to play: stays stopped
    EXPECT_FALSE(music.isPlaying());
}

// The music keeps its place in game time also where nothing is rendered, and holds it while
// the game or the window is paused.
TEST(MusicTimingTest, TheMusicKeepsItsPlaceInGameTimeInEveryMode) {
    for (AudioSystem::Mode mode : {AudioSystem::Mode::loopback, AudioSystem::Mode::off}) {
        SCOPED_TRACE(AudioSystem::ModeName(mode));
        Time::Reset();
        // Declared before the engine, so the engine and its scene are destroyed while the system
        // still exists.
        AudioSystem audio(mode);
        Engine engine;
        engine.AddSystem(audio);
        MusicPlayer& music = audio.music();
        music.Play(Sine(440, 0.25));
        const auto frames = [&](int n) {
            for (int i = 0; i < n; ++i) engine.Frame(0.02f);
        };
        frames(10);
        // Ten frames of 0.02 s; five more make 0.3 s, which is 0.05 s into the second round.
        EXPECT_NEAR(music.position(), 0.2, 0.002);
        frames(5);
        EXPECT_NEAR(music.position(), 0.05, 0.002) << "round the loop";
        engine.SetPaused(true);
        // 0.4 s is not a whole number of 0.25 s rounds, so music that was not held would end up
        // elsewhere.
        frames(20);
        EXPECT_NEAR(music.position(), 0.05, 0.002) << "held from the first paused frame";
        engine.SetPaused(false);
        audio.SetPaused(true);
        frames(20);
        EXPECT_NEAR(music.position(), 0.05, 0.002);
        audio.SetPaused(false);
        frames(5);
        // 0.05 s from before the pauses and 0.1 s since: neither pause added any time.
        EXPECT_NEAR(music.position(), 0.15, 0.002);
        EXPECT_TRUE(music.isPlaying());
    }
}

// isPlaying follows game time in every mode: the loopback mix advanced by the engine's frames,
// and the silent modes where only the clip length and the pitch count.
TEST(AudioTimingTest, IsPlayingFollowsGameTimeInEveryMode) {
    // Three ways for time to pass: a mix that the frames render, a system that produces no sound,
    // and no system at all, where the source has to keep its own time.
    enum class Setup { loopbackAutoRender, off, noSystem };
    for (Setup setup : {Setup::loopbackAutoRender, Setup::off, Setup::noSystem}) {
        SCOPED_TRACE(static_cast<int>(setup));
        Time::Reset();
        std::unique_ptr<AudioSystem> audio;
        if (setup == Setup::loopbackAutoRender)
            audio = std::make_unique<AudioSystem>(AudioSystem::Mode::loopback);
        else if (setup == Setup::off)
            audio = std::make_unique<AudioSystem>(AudioSystem::Mode::off);
        Engine engine;
        // Without a system the pointer is null, and there is nothing to add.
        if (audio) engine.AddSystem(*audio);

        auto& source = engine.scene().CreateObject("pop").AddComponent<AudioSource>();
        source.SetClip(Sine(440, 0.2));
        source.SetPitch(2.0f);  // lasts 0.1 s
        source.Play();
        // Four frames make 0.08 s and two more 0.12 s, on either side of the 0.1 s the sound
        // lasts.
        for (int i = 0; i < 4; ++i) engine.Frame(0.02f);
        EXPECT_TRUE(source.isPlaying()) << "0.08 s in";
        for (int i = 0; i < 2; ++i) engine.Frame(0.02f);
        EXPECT_FALSE(source.isPlaying()) << "0.12 s in";

        source.SetLoop(true);
        source.Play();
        // 0.4 s, about four rounds of the sound.
        for (int i = 0; i < 20; ++i) engine.Frame(0.02f);
        EXPECT_TRUE(source.isPlaying()) << "looping";
        source.SetLoop(false);
        // 0.12 s is longer than one round, so whatever was left of the last one is over.
        for (int i = 0; i < 6; ++i) engine.Frame(0.02f);
        EXPECT_FALSE(source.isPlaying()) << "the last round ends once looping is off";

        // The pause is set on the system, so this part needs one.
        if (audio) {
            source.Play();
            audio->SetPaused(true);
            // 0.4 s would end the 0.1 s sound several times over if the pause let time through.
            for (int i = 0; i < 20; ++i) engine.Frame(0.02f);
            EXPECT_TRUE(source.isPlaying()) << "held while paused";
            audio->SetPaused(false);
            for (int i = 0; i < 6; ++i) engine.Frame(0.02f);
            EXPECT_FALSE(source.isPlaying());
        }
    }
}

}  // namespace
