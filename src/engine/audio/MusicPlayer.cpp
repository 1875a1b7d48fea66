/*
 * Plays one looping clip through a single OpenAL source and, beside it, keeps a place in game time
 * for when no source exists. Play and Stop choose the clip, the volume, mute and interruption
 * setters all end in ApplyGain, and the system's pause and resume calls freeze and restart both
 * the source and the game-time place.
 */
#include "engine/audio/MusicPlayer.h"

#include <AL/al.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "engine/time/Time.h"

namespace engine {

void MusicPlayer::Play(std::shared_ptr<AudioClip> clip) {
    if (clip == nullptr) {
        Stop();
        return;
    }
    if (clip == clip_) return;
    Stop();
    clip_ = std::move(clip);
    // Read after Stop(), which clears held_, so music begun during a pause starts held.
    held_ = system_.paused();
    silentPos_ = 0;
    silentSince_ = Time::time();
    if (!system_.active()) return;
    if (source_ == 0) source_ = system_.CreateSource();
    if (source_ == 0) return;
    const unsigned buffer = system_.BufferFor(clip_);
    if (buffer == 0) return;
    alSourcei(source_, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcei(source_, AL_LOOPING, AL_TRUE);
    // Settings made before the source existed were only stored, so they are applied here.
    ApplyGain();
    alSourcePlay(source_);
    if (held_) alSourcePause(source_);
    system_.CheckError("starting the music");
}

void MusicPlayer::Stop() {
    if (source_ != 0) {
        alSourceStop(source_);
        // Detached now: the system frees a clip's buffer once nothing holds the clip.
        alSourcei(source_, AL_BUFFER, 0);
        system_.CheckError("stopping the music");
    }
    clip_.reset();
    held_ = false;
}

void MusicPlayer::SetVolume(float volume) {
    // NaN is tested first because std::clamp would pass it through.
    volume_ = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
    ApplyGain();
}

void MusicPlayer::SetMute(bool mute) {
    mute_ = mute;
    ApplyGain();
}

void MusicPlayer::SetInterrupted(bool interrupted) {
    interrupted_ = interrupted;
    ApplyGain();
}

void MusicPlayer::ApplyGain() {
    if (source_ == 0) return;
    alSourcef(source_, AL_GAIN, mute_ || interrupted_ ? 0.0f : volume_);
    system_.CheckError("setting the music's volume");
}

double MusicPlayer::SilentPosition() const {
    // With silentPos_ 10 and silentSince_ 100, game time 103.5 gives 13.5; while held it stays 10.
    return held_ ? silentPos_ : silentPos_ + (Time::time() - silentSince_);
}

double MusicPlayer::position() const {
    if (clip_ == nullptr) return 0;
    if (source_ != 0) {
        ALfloat seconds = 0;
        alGetSourcef(source_, AL_SEC_OFFSET, &seconds);
        return seconds;
    }
    const double length = clip_->length();
    // 65 seconds into a 30-second clip gives 5; a zero length would make fmod return NaN.
    return length > 0 ? std::fmod(SilentPosition(), length) : 0;
}

void MusicPlayer::PauseForSystem() {
    if (clip_ == nullptr || held_) return;
    // Must precede held_ = true, after which SilentPosition() would leave out the time since
    // silentSince_.
    silentPos_ = SilentPosition();
    held_ = true;
    if (source_ != 0) alSourcePause(source_);
}

void MusicPlayer::ResumeForSystem() {
    if (clip_ == nullptr || !held_) return;
    held_ = false;
    silentSince_ = Time::time();
    if (source_ != 0) alSourcePlay(source_);  // a paused source goes on where it was
}

void MusicPlayer::ReleaseForSystem() {
    if (source_ != 0) system_.DeleteSource(source_);
    source_ = 0;
}

}  // namespace engine
