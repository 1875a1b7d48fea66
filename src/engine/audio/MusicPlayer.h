#pragma once

#include <memory>

namespace engine {

class AudioClip;
class AudioSystem;

/// The background music: one clip played in a loop by the audio system itself, so it outlives
/// scene loads. A reload destroys every AudioSource with its scene; the music goes on through
/// it without a gap and without starting over. Reached through AudioSystem::music().
///
/// It is held with every source while the system is paused (focus loss, the game pause) and
/// goes on from where it was; a muted output silences it too. Two switches of its own silence
/// it while it keeps its place in the loop: `mute` (the player's choice) and `interrupted`
/// (something else has the sound for a while, such as an ad). It is heard only while neither
/// is set, so the end of one never undoes the other. Without OpenAL (mode off, or no source
/// left) it is silent but keeps its place in game time all the same.
/// Cost: each call is one or two OpenAL calls, no allocation. Main thread only.
class MusicPlayer {
public:
    explicit MusicPlayer(AudioSystem& system) : system_(system) {}
    MusicPlayer(const MusicPlayer&) = delete;
    MusicPlayer& operator=(const MusicPlayer&) = delete;

    /// Plays `clip` in a loop from its start. The clip already playing goes on where it is (a
    /// reloaded scene asks for it again); another clip replaces it. nullptr stops.
    void Play(std::shared_ptr<AudioClip> clip);
    /// Stops and lets go of the clip.
    void Stop();
    /// From Play() until Stop(); stays true while held, muted or interrupted.
    bool isPlaying() const { return clip_ != nullptr; }
    /// The clip playing, or nullptr.
    const std::shared_ptr<AudioClip>& clip() const { return clip_; }

    /// Linear gain, 0..1 (clamped; NaN reads as 0). Default 1.
    float volume() const { return volume_; }
    void SetVolume(float volume);
    bool mute() const { return mute_; }
    void SetMute(bool mute);
    bool interrupted() const { return interrupted_; }
    void SetInterrupted(bool interrupted);

    /// Seconds into the clip, from 0 up to its length; 0 when stopped.
    double position() const;

    // --- Used by AudioSystem ---------------------------------------------------------------
    void PauseForSystem();
    void ResumeForSystem();
    /// The system goes away: delete the OpenAL source while its context is still there.
    void ReleaseForSystem();

private:
    void ApplyGain();
    /// Seconds of clip played on the silent path, not yet wrapped to the clip's length.
    double SilentPosition() const;

    AudioSystem& system_;
    std::shared_ptr<AudioClip> clip_;
    float volume_ = 1.0f;
    bool mute_ = false;
    bool interrupted_ = false;
    unsigned source_ = 0;
    bool held_ = false;
    // Silent path: at clip second `silentPos_` at game time `silentSince_`, advancing unless
    // held.
    double silentPos_ = 0;
    double silentSince_ = 0;
};

}  // namespace engine
