/*
 * Drives one OpenAL source per component and falls back to keeping time by the game clock when
 * OpenAL cannot play. OnEnable acquires a system and a source, Play attaches the clip's buffer and
 * starts it, and OnDisable or the destructor gives both back. If no source or buffer is to be had,
 * Play sets silentPlaying_ and isPlaying() works from Time::time() instead. Both paths share
 * pausedBySystem_, which marks playback as held by the system rather than stopped. A nonzero
 * source_ implies a non-null system_.
 */
#include "engine/audio/AudioSource.h"

#include <AL/al.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "engine/log/Log.h"
#include "engine/time/Time.h"

namespace engine {

AudioSource::AudioSource(const AudioSource& other)
    : Component(other),
      clip_(other.clip_),
      volume_(other.volume_),
      pitch_(other.pitch_),
      mute_(other.mute_),
      loop_(other.loop_),
      playOnAwake_(other.playOnAwake_) {}

AudioSource::~AudioSource() {
    Release();
}

void AudioSource::OnEnable() {
    Acquire();
    if (playOnAwake_) Play();
}

void AudioSource::OnDisable() {
    Release();
}

// May be called repeatedly, as it only fills in what is lacking. Registration comes before the
// attempt to get a source, so the system also pauses and detaches components that are silent.
void AudioSource::Acquire() {
    if (system_ == nullptr) {
        system_ = AudioSystem::current();
        if (system_ == nullptr) return;
        system_->Register(*this);
    }
    if (source_ != 0 || !system_->active()) return;
    source_ = system_->CreateSource();
    if (source_ == 0) return;
    alSourcef(source_, AL_PITCH, pitch_);
    alSourcei(source_, AL_LOOPING, loop_ ? AL_TRUE : AL_FALSE);
    ApplyGain();
    system_->CheckError("setting up a source");
}

void AudioSource::Release() {
    silentPlaying_ = false;
    pausedBySystem_ = false;
    if (system_ == nullptr) return;
    if (source_ != 0) system_->DeleteSource(source_);
    source_ = 0;
    attachedBuffer_ = 0;
    system_->Unregister(*this);
    system_ = nullptr;
}

void AudioSource::DetachFromSystem() {
    source_ = 0;
    attachedBuffer_ = 0;
    system_ = nullptr;
    pausedBySystem_ = false;
}

void AudioSource::ApplyGain() {
    if (source_ != 0) alSourcef(source_, AL_GAIN, mute_ ? 0.0f : volume_);
}

void AudioSource::SetClip(std::shared_ptr<AudioClip> clip) {
    if (clip == clip_) return;
    Stop();
    // The buffer is detached while the old clip is still held: AudioSystem deletes the buffers of
    // expired clips, and OpenAL refuses to delete one that is attached.
    if (source_ != 0 && attachedBuffer_ != 0) {
        alSourcei(source_, AL_BUFFER, 0);
        system_->CheckError("detaching a clip");
    }
    attachedBuffer_ = 0;
    clip_ = std::move(clip);
}

void AudioSource::SetVolume(float volume) {
    // NaN is tested first because its comparisons are false, so clamp would not replace it.
    volume_ = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
    ApplyGain();
}

void AudioSource::SetMute(bool mute) {
    mute_ = mute;
    ApplyGain();
}

void AudioSource::SetPitch(float pitch) {
    const float p = std::isnan(pitch) ? 1.0f : std::clamp(pitch, kMinPitch, kMaxPitch);
    if (silentPlaying_) {
        // Banks the time played at the old pitch first: 2 s at pitch 1 and then 1 s at pitch 2
        // give 2 + 1 * 2 = 4, not 3 * 2 = 6.
        silentPos_ = SilentPosition();
        silentSince_ = Time::time();
    }
    pitch_ = p;
    if (source_ != 0) alSourcef(source_, AL_PITCH, pitch_);
}

void AudioSource::SetLoop(bool loop) {
    if (silentPlaying_ && loop != loop_) {
        if (!isPlaying()) {
            silentPlaying_ = false;  // already over: switching looping on does not revive it
        } else {
            // Wraps the position: 5 s into a looping 2 s clip becomes 1 s, so switching looping
            // off lets the current round finish.
            silentPos_ = std::fmod(SilentPosition(), clip_->length());
            silentSince_ = Time::time();
        }
    }
    loop_ = loop;
    if (source_ != 0) alSourcei(source_, AL_LOOPING, loop_ ? AL_TRUE : AL_FALSE);
}

void AudioSource::Play() {
    if (!isActiveAndEnabled()) {
        if (!warned_) Log("audio: '" + name() + "': Play() on a disabled AudioSource ignored");
        warned_ = true;
        return;
    }
    if (clip_ == nullptr) {
        if (!warned_) Log("audio: '" + name() + "': Play() without a clip ignored");
        warned_ = true;
        return;
    }
    Stop();
    if (system_ == nullptr || source_ == 0) Acquire();
    const bool paused = system_ != nullptr && system_->paused();
    if (source_ != 0) {
        const unsigned buffer = system_->BufferFor(clip_);
        if (buffer != 0) {
            if (buffer != attachedBuffer_) {
                alSourcei(source_, AL_BUFFER, static_cast<ALint>(buffer));
                attachedBuffer_ = buffer;
            }
            alSourcePlay(source_);
            // Starting and then pausing leaves the source in the paused state at its beginning,
            // from where ResumeForSystem sets it going.
            if (paused) {
                alSourcePause(source_);
                pausedBySystem_ = true;
            }
            if (system_->CheckError("starting a source")) return;
        }
    }
    // Silent path: no OpenAL (or it failed); keep time with the clip anyway.
    silentPlaying_ = true;
    silentPos_ = 0;
    silentSince_ = Time::time();
    pausedBySystem_ = paused;
}

void AudioSource::Stop() {
    if (source_ != 0) {
        alSourceStop(source_);
        system_->CheckError("stopping a source");
    }
    silentPlaying_ = false;
    pausedBySystem_ = false;
}

double AudioSource::SilentPosition() const {
    if (pausedBySystem_) return silentPos_;
    return silentPos_ + (Time::time() - silentSince_) * pitch_;
}

bool AudioSource::isPlaying() const {
    if (silentPlaying_) return loop_ || SilentPosition() < clip_->length();
    if (source_ == 0) return false;
    ALint state = AL_STOPPED;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING || (state == AL_PAUSED && pausedBySystem_);
}

void AudioSource::PauseForSystem() {
    if (pausedBySystem_ || !isPlaying()) return;
    if (silentPlaying_) {
        // Stored before the flag is set, because SilentPosition returns this value unchanged while
        // held.
        silentPos_ = SilentPosition();
    } else {
        alSourcePause(source_);
    }
    pausedBySystem_ = true;
}

void AudioSource::ResumeForSystem() {
    if (!pausedBySystem_) return;
    pausedBySystem_ = false;
    if (silentPlaying_) {
        // Counting restarts from now, so the time spent on hold is not added.
        silentSince_ = Time::time();
    } else if (source_ != 0) {
        alSourcePlay(source_);  // a paused source resumes where it was
    }
}

}  // namespace engine
