#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/MusicPlayer.h"
#include "engine/scene/EngineSystem.h"

namespace engine {

class AudioClip;
class AudioSource;

/// The sound output on OpenAL Soft, and the owner of every OpenAL object the game makes.
///
/// Modes:
///  - device:   the default output device. When it cannot be opened, the system falls back to
///              loopback (and to off when that fails too), logging why once.
///  - loopback: the ALC_SOFT_loopback extension; the mix is rendered into memory, 44.1 kHz
///              stereo float. Needs no device at all, so tests and headless runs use it. With
///              `autoRender` (the default) EndFrame renders the frame's game time and drops
///              it, so sources finish in game time exactly as on a device; tests that inspect
///              the mix turn it off and call RenderLoopback themselves.
///  - off:      `--nosound`: nothing is opened; AudioSources are silent but isPlaying still
///              follows the clip length divided by the pitch, in game time.
///
/// Focus handling: the window calls SetMuted(true) and SetPaused(true) when it loses focus or
/// is minimised, and both with false when focus returns. The game pause holds the sound the
/// same way: in every frame that covers no game time (Time::paused(), read at BeginFrame)
/// every source is held. Either reason holds them; they go on once neither does.
///
/// The background music is not a scene's AudioSource but the system's own MusicPlayer
/// (music()), so it plays on through scene loads.
///
/// One system is current at a time (the last one constructed; the previous one becomes
/// current again when it goes). AudioSources find it through current() when they are enabled.
/// OpenAL failures never throw: each kind is logged once and the sound goes silent.
/// Main thread only.
class AudioSystem : public EngineSystem {
public:
    enum class Mode { device, loopback, off };

    struct Options {
        Mode mode = Mode::device;
        /// Loopback output rate, in Hz.
        int loopbackRate = 44100;
        /// Loopback: render Time::deltaTime() of sound at every EndFrame (and discard it).
        bool autoRender = true;
    };

    /// Opens the default device (Mode::device with default options).
    AudioSystem();
    explicit AudioSystem(Mode mode);
    explicit AudioSystem(const Options& options);
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    /// The current system, or nullptr.
    static AudioSystem* current();

    /// The mode in effect (after any fallback).
    Mode mode() const { return mode_; }
    /// "device", "loopback" or "off".
    static const char* ModeName(Mode mode);
    /// Name of the opened output device ("" in loopback and off modes).
    const std::string& deviceName() const { return deviceName_; }

    /// Loopback only: mixes the next `frames` sample frames of every playing source and
    /// returns them interleaved (left, right), as floats in [-1, 1]. Empty in other modes.
    /// Cost: the mix itself, about 10 µs per 1,000 frames and playing source.
    std::vector<float> RenderLoopback(int frames);
    /// Loopback output rate in Hz, and channel count (2).
    int loopbackRate() const { return loopbackRate_; }
    static constexpr int kLoopbackChannels = 2;

    /// Pauses every playing source and the music (true) or resumes those it paused (false),
    /// for the window's focus. isPlaying stays true for paused sources; Play() while paused
    /// starts the source paused. The game pause holds them as well (see above).
    void SetPaused(bool paused);
    /// Whether the sources are held, for the window or for the game pause.
    bool paused() const { return held_; }
    /// Silences the whole output (listener gain 0) without stopping anything.
    void SetMuted(bool muted);
    bool muted() const { return muted_; }

    /// OpenAL sources currently held by enabled AudioSources.
    int liveSourceCount() const;
    /// OpenAL buffers currently uploaded (one per clip that has been played).
    int bufferCount() const { return static_cast<int>(buffers_.size()); }

    /// The background music, which outlives scene loads.
    MusicPlayer& music() { return music_; }
    const MusicPlayer& music() const { return music_; }

    /// Holds or releases the sources for the game pause.
    void BeginFrame() override;
    void EndFrame() override;

    // --- Used by AudioSource --------------------------------------------------------------
    /// Whether OpenAL is live (device or loopback).
    bool active() const { return context_ != nullptr; }
    void Register(AudioSource& source);
    void Unregister(AudioSource& source);
    /// A new OpenAL source set up for 2-D playback, or 0 (logged once) when none can be made.
    unsigned CreateSource();
    void DeleteSource(unsigned source);
    /// The shared OpenAL buffer of `clip`, uploading it on first use; 0 on failure (logged
    /// once). Valid while `clip` is alive.
    unsigned BufferFor(const std::shared_ptr<const AudioClip>& clip);
    /// Checks alGetError after `what`; logs the first failure of each kind. True when clean.
    bool CheckError(const char* what);
    /// Logs `text` the first time it is seen by this system.
    void LogOnce(const std::string& text);

private:
    struct Buffer {
        std::weak_ptr<const AudioClip> clip;
        unsigned name = 0;
    };

    bool OpenDevice();
    bool OpenLoopback(int rate);
    void MakeCurrent();
    void ReleaseUnusedBuffers();
    /// Holds the sources while the window or the game pause asks, and lets them go on after.
    void ApplyHold();

    Mode mode_ = Mode::off;
    bool autoRender_ = true;
    int loopbackRate_ = 44100;
    double renderDebt_ = 0;  // fractional frames owed by autoRender
    std::vector<float> scratch_;

    void* device_ = nullptr;         // ALCdevice*
    void* context_ = nullptr;        // ALCcontext*
    void* renderSamples_ = nullptr;  // alcRenderSamplesSOFT
    std::string deviceName_;

    std::vector<AudioSource*> sources_;
    std::unordered_map<std::uint64_t, Buffer> buffers_;
    std::set<std::string> logged_;
    bool windowPaused_ = false;
    bool gamePaused_ = false;
    bool held_ = false;
    bool muted_ = false;
    AudioSystem* previous_ = nullptr;
    MusicPlayer music_{*this};
};

}  // namespace engine
