#pragma once

#include <memory>

#include "engine/scene/Component.h"

namespace engine {

class AudioClip;
class AudioSystem;

/// Plays one AudioClip, 2-D (no distance or panning), on the current AudioSystem.
///
/// An OpenAL source is made when the component becomes enabled and active, and released when
/// it is disabled or destroyed; a copy made by Instantiate gets its own. Setters take effect at
/// once, also while playing. Without OpenAL (mode off, no system, or no source available) the
/// component is silent but isPlaying() follows the clip: length / pitch seconds of game time.
/// Cost: each call is one or two OpenAL calls (no allocation). Main thread only.
class AudioSource : public Component {
public:
    /// Pitch is clamped to this range (1 = original speed; 2 = an octave up, twice as fast).
    static constexpr float kMinPitch = 0.01f;
    static constexpr float kMaxPitch = 10.0f;

    AudioSource() = default;
    /// Copies the settings (clip, volume, pitch, mute, loop, playOnAwake), not the playback.
    AudioSource(const AudioSource& other);
    ~AudioSource() override;

    const std::shared_ptr<AudioClip>& clip() const { return clip_; }
    /// Sets the clip; a playing source stops first.
    void SetClip(std::shared_ptr<AudioClip> clip);

    /// Linear gain, 0..1 (clamped; NaN reads as 0).
    float volume() const { return volume_; }
    void SetVolume(float volume);
    /// Playback rate factor; also shifts the frequency. Default 1. Clamped to
    /// [kMinPitch, kMaxPitch]; NaN reads as 1.
    float pitch() const { return pitch_; }
    void SetPitch(float pitch);
    /// A muted source goes on playing (and isPlaying stays true) but is silent.
    bool mute() const { return mute_; }
    void SetMute(bool mute);
    /// Loops the clip until Stop().
    bool loop() const { return loop_; }
    void SetLoop(bool loop);
    /// Plays the clip whenever the component becomes enabled and active. Default false.
    bool playOnAwake() const { return playOnAwake_; }
    void SetPlayOnAwake(bool playOnAwake) { playOnAwake_ = playOnAwake; }

    /// Plays the clip from its start; a source already playing restarts. Without a clip it
    /// does nothing (logged once per source). On a disabled or inactive component it does
    /// nothing.
    void Play();
    /// Stops and rewinds.
    void Stop();
    /// True from Play() until the clip ends (never ends when looping) or Stop(); stays true
    /// while the audio system is paused.
    bool isPlaying() const;

    /// The OpenAL source name, 0 when none is held (diagnostics and tests).
    unsigned nativeHandle() const { return source_; }

    void OnEnable() override;
    void OnDisable() override;
    bool WantsUpdate() const override { return false; }

    // --- Used by AudioSystem --------------------------------------------------------------
    /// The system goes away: forget its OpenAL objects (they are deleted by the system).
    void DetachFromSystem();
    void PauseForSystem();
    void ResumeForSystem();

private:
    void Acquire();
    void Release();
    void ApplyGain();
    /// Seconds of clip already played on the silent (no OpenAL) path.
    double SilentPosition() const;

    std::shared_ptr<AudioClip> clip_;
    float volume_ = 1.0f;
    float pitch_ = 1.0f;
    bool mute_ = false;
    bool loop_ = false;
    bool playOnAwake_ = false;

    // Runtime state, never copied.
    AudioSystem* system_ = nullptr;
    unsigned source_ = 0;
    unsigned attachedBuffer_ = 0;
    bool pausedBySystem_ = false;
    bool warned_ = false;
    // Silent path: playing from position `silentPos_` (clip seconds) since game time
    // `silentSince_`, advancing at `pitch_` unless paused.
    bool silentPlaying_ = false;
    double silentPos_ = 0;
    double silentSince_ = 0;
};

}  // namespace engine
