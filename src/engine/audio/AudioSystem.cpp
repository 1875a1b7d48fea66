/*
 * Owns an OpenAL device and context, or neither when sound is off, plus the sources and buffers
 * made in them. The constructor tries the requested mode and falls back from device to loopback to
 * off; LiveSystems lists the instances, and AudioSource finds the newest through current().
 * Sources register, get their names from CreateSource and ask BufferFor for a clip's data, which
 * is uploaded on first use. BeginFrame applies the game's pause, while EndFrame drops the buffers
 * of dead clips and, in loopback mode, can advance the mix. Several systems may be alive, so
 * MakeCurrent selects the right context before OpenAL work.
 */
#include "engine/audio/AudioSystem.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioLoopback.h"
#include "engine/audio/AudioSource.h"
#include "engine/log/Log.h"
#include "engine/time/Time.h"

namespace engine {
namespace {

/// Every live system in construction order; the last one is current. A list rather than a
/// single "previous" pointer, so systems may be destroyed in any order.
std::vector<AudioSystem*>& LiveSystems() {
    static std::vector<AudioSystem*> systems;
    return systems;
}

ALCdevice* Dev(void* p) {
    return static_cast<ALCdevice*>(p);
}
ALCcontext* Ctx(void* p) {
    return static_cast<ALCcontext*>(p);
}

const char* AlErrorName(ALenum e) {
    switch (e) {
        case AL_INVALID_NAME:
            return "invalid name";
        case AL_INVALID_ENUM:
            return "invalid enum";
        case AL_INVALID_VALUE:
            return "invalid value";
        case AL_INVALID_OPERATION:
            return "invalid operation";
        case AL_OUT_OF_MEMORY:
            return "out of memory";
        default:
            return "unknown error";
    }
}

/// The most one RenderLoopback call renders, in seconds (a guard against absurd requests).
constexpr int kMaxRenderSeconds = 60;
/// The most sound one autoRender frame renders, in seconds; a longer frame drops the rest.
constexpr double kMaxAutoRenderSeconds = 1.0;

}  // namespace

AudioSystem::AudioSystem() : AudioSystem(Options{}) {}

AudioSystem::AudioSystem(Mode mode) : AudioSystem(Options{.mode = mode}) {}

AudioSystem::AudioSystem(const Options& options)
    : autoRender_(options.autoRender),
      loopbackRate_(std::clamp(options.loopbackRate, 8000, 192000)) {
    // Listed before a device is opened and whatever the outcome, so a system with sound off still
    // becomes current and sources register with it.
    LiveSystems().push_back(this);
    switch (options.mode) {
        case Mode::device:
            if (OpenDevice()) {
                mode_ = Mode::device;
                Log("audio: playing on '" + deviceName_ + "'");
                break;
            }
            Log("audio: no output device could be opened; sound is mixed in memory instead");
            [[fallthrough]];
        case Mode::loopback:
            if (OpenLoopback(loopbackRate_)) {
                mode_ = Mode::loopback;
                break;
            }
            Log("audio: OpenAL Soft's loopback device is unavailable; sound is off");
            [[fallthrough]];
        case Mode::off:
            mode_ = Mode::off;
            break;
    }
    if (context_ != nullptr) {
        // OpenAL takes the facing direction first, here +z, then the up direction, +y.
        const ALfloat orientation[6] = {0, 0, 1, 0, 1, 0};
        alListener3f(AL_POSITION, 0, 0, 0);
        alListenerfv(AL_ORIENTATION, orientation);
        alListenerf(AL_GAIN, 1.0f);
        CheckError("setting up the listener");
    }
}

// Sources go before buffers, since a buffer attached to a source cannot be deleted, then come the
// context and the device that carries it. The context is unset as current before it is destroyed.
// At the end the newest remaining system gets its context back, if it has one.
AudioSystem::~AudioSystem() {
    if (context_ != nullptr) MakeCurrent();
    music_.ReleaseForSystem();
    // Sources still enabled keep their components but lose their OpenAL objects.
    const std::vector<AudioSource*> sources = sources_;
    for (AudioSource* s : sources) {
        if (s->nativeHandle() != 0) DeleteSource(s->nativeHandle());
        s->DetachFromSystem();
    }
    sources_.clear();
    if (context_ != nullptr) {
        for (auto& [id, buffer] : buffers_) alDeleteBuffers(1, &buffer.name);
        alGetError();
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(Ctx(context_));
        context_ = nullptr;
    }
    buffers_.clear();
    if (device_ != nullptr) {
        alcCloseDevice(Dev(device_));
        device_ = nullptr;
    }
    auto& live = LiveSystems();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    if (!live.empty() && live.back()->context_ != nullptr) live.back()->MakeCurrent();
}

AudioSystem* AudioSystem::current() {
    auto& live = LiveSystems();
    return live.empty() ? nullptr : live.back();
}

const char* AudioSystem::ModeName(Mode mode) {
    switch (mode) {
        case Mode::device:
            return "device";
        case Mode::loopback:
            return "loopback";
        case Mode::off:
            return "off";
    }
    return "off";
}

bool AudioSystem::OpenDevice() {
    ALCdevice* device = alcOpenDevice(nullptr);
    if (device == nullptr) return false;
    ALCcontext* context = alcCreateContext(device, detail::PlaybackContextAttributes());
    if (context == nullptr || alcMakeContextCurrent(context) == ALC_FALSE) {
        Log("audio: the output device opened but refused a context (ALC error " +
            std::to_string(alcGetError(device)) + ")");
        if (context != nullptr) alcDestroyContext(context);
        alcCloseDevice(device);
        return false;
    }
    // The members are set only on success, so after a failure the loopback attempt starts with
    // both still null.
    device_ = device;
    context_ = context;
    const ALCchar* name = alcGetString(device, ALC_DEVICE_SPECIFIER);
    deviceName_ = name != nullptr ? name : "default device";
    return true;
}

bool AudioSystem::OpenLoopback(int rate) {
    detail::LoopbackDevice loopback;
    if (!detail::OpenLoopbackDevice(rate, loopback)) return false;
    device_ = loopback.device;
    context_ = loopback.context;
    renderSamples_ = loopback.render;
    return true;
}

void AudioSystem::MakeCurrent() {
    if (context_ != nullptr && alcGetCurrentContext() != Ctx(context_))
        alcMakeContextCurrent(Ctx(context_));
}

// True means no error, also without a context, where there is nothing to ask. Reading the error
// clears it, so a failure reported here arose since the last read, not necessarily in the last
// call.
bool AudioSystem::CheckError(const char* what) {
    if (context_ == nullptr) return true;
    const ALenum e = alGetError();
    if (e == AL_NO_ERROR) return true;
    LogOnce(std::string("audio: OpenAL failed while ") + what + ": " + AlErrorName(e));
    return false;
}

void AudioSystem::LogOnce(const std::string& text) {
    // The set remembers the texts already logged, so a fault that repeats every frame gives one
    // line.
    if (logged_.insert(text).second) Log(text);
}

std::vector<float> AudioSystem::RenderLoopback(int frames) {
    if (mode_ != Mode::loopback || renderSamples_ == nullptr) {
        LogOnce(std::string("audio: RenderLoopback needs the loopback mode (the mode is ") +
                ModeName(mode_) + ")");
        return {};
    }
    if (frames <= 0) return {};
    // At 48000 Hz the limit is 60 * 48000 = 2,880,000 frames; longer requests are cut short, not
    // refused.
    frames = std::min(frames, kMaxRenderSeconds * loopbackRate_);
    std::vector<float> out(static_cast<std::size_t>(frames) * kLoopbackChannels);
    MakeCurrent();
    detail::RenderLoopbackSamples(device_, renderSamples_, out.data(), frames);
    return out;
}

void AudioSystem::SetPaused(bool paused) {
    windowPaused_ = paused;
    ApplyHold();
}

void AudioSystem::BeginFrame() {
    gamePaused_ = Time::paused();
    ApplyHold();
}

// Window and game can each ask for a hold, and work is done only when the combined state changes:
// if the window pause ends while the game is still paused, nothing resumes.
void AudioSystem::ApplyHold() {
    const bool hold = windowPaused_ || gamePaused_;
    if (hold == held_) return;
    held_ = hold;
    MakeCurrent();
    const std::vector<AudioSource*> sources = sources_;
    for (AudioSource* s : sources) {
        if (hold)
            s->PauseForSystem();
        else
            s->ResumeForSystem();
    }
    if (hold)
        music_.PauseForSystem();
    else
        music_.ResumeForSystem();
    CheckError(hold ? "pausing sources" : "resuming sources");
}

void AudioSystem::SetMuted(bool muted) {
    muted_ = muted;
    if (context_ == nullptr) return;
    MakeCurrent();
    // The listener gain scales the whole mix, so the sources' own volume and mute settings stay as
    // they are.
    alListenerf(AL_GAIN, muted ? 0.0f : 1.0f);
    CheckError("setting the listener gain");
}

// Counts the OpenAL sources held, not the registered components; a silent one may have handle 0.
int AudioSystem::liveSourceCount() const {
    return static_cast<int>(
        std::count_if(sources_.begin(), sources_.end(),
                      [](const AudioSource* s) { return s->nativeHandle() != 0; }));
}

void AudioSystem::EndFrame() {
    if (!buffers_.empty()) ReleaseUnusedBuffers();
    if (mode_ != Mode::loopback || !autoRender_) return;
    // Fractions of a sample frame are carried over. At 44100 Hz, 0.016 s is 705.6 frames: 705 are
    // rendered and 0.6 is kept, so the next such step reaches 706.2 and renders 706. Without the
    // carry the mix would fall behind game time.
    renderDebt_ += std::clamp(static_cast<double>(Time::deltaTime()), 0.0, kMaxAutoRenderSeconds) *
                   loopbackRate_;
    auto frames = static_cast<int>(std::floor(renderDebt_));
    if (frames <= 0) return;
    renderDebt_ -= frames;
    constexpr int kChunk = 4096;
    scratch_.resize(static_cast<std::size_t>(kChunk) * kLoopbackChannels);
    MakeCurrent();
    while (frames > 0) {
        const int n = std::min(frames, kChunk);
        // Each block overwrites the one before; rendering serves here to move the playing sources
        // forward. 10000 frames run as 4096, 4096 and 1808.
        detail::RenderLoopbackSamples(device_, renderSamples_, scratch_.data(), n);
        frames -= n;
    }
}

void AudioSystem::Register(AudioSource& source) {
    if (std::find(sources_.begin(), sources_.end(), &source) == sources_.end())
        sources_.push_back(&source);
}

void AudioSystem::Unregister(AudioSource& source) {
    sources_.erase(std::remove(sources_.begin(), sources_.end(), &source), sources_.end());
}

unsigned AudioSystem::CreateSource() {
    if (context_ == nullptr) return 0;
    MakeCurrent();
    // Discards an older error so that the check below judges alGenSources alone.
    alGetError();
    ALuint source = 0;
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR || source == 0) {
        LogOnce("audio: OpenAL has no more sources; further sounds are silent");
        return 0;
    }
    // Game sounds are 2-D: at the listener, with no distance attenuation.
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source, AL_POSITION, 0, 0, 0);
    alSourcef(source, AL_ROLLOFF_FACTOR, 0);
    CheckError("setting up a source");
    return source;
}

void AudioSystem::DeleteSource(unsigned source) {
    if (context_ == nullptr || source == 0) return;
    MakeCurrent();
    ALuint s = source;
    alSourceStop(s);
    // Detaching lets the buffer be deleted later. The stop comes first because OpenAL refuses to
    // change the buffer of a playing source.
    alSourcei(s, AL_BUFFER, 0);
    alDeleteSources(1, &s);
    CheckError("releasing a source");
}

unsigned AudioSystem::BufferFor(const std::shared_ptr<const AudioClip>& clip) {
    if (context_ == nullptr || clip == nullptr) return 0;
    // Looked up by id rather than address, since a new clip could reuse the address of a dead one
    // whose entry is still here. This comes before the check for released samples because a clip
    // already uploaded here can play without them.
    auto it = buffers_.find(clip->id());
    if (it != buffers_.end()) return it->second.name;
    if (clip->samplesReleased()) {
        LogOnce("audio: clip '" + clip->name() +
                "' let go of its samples when another audio system played it; it stays silent");
        return 0;
    }

    const std::vector<std::int16_t>& data = clip->data();
    const std::size_t bytes = data.size() * sizeof(std::int16_t);
    // The size is passed as an ALsizei, a signed 32-bit integer, which could not hold a larger
    // count.
    if (bytes > static_cast<std::size_t>(INT_MAX)) {
        LogOnce("audio: clip '" + clip->name() + "' is too long for OpenAL; it stays silent");
        return 0;
    }
    MakeCurrent();
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    if (!CheckError("creating a buffer")) return 0;
    alBufferData(buffer, clip->channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, data.data(),
                 static_cast<ALsizei>(bytes), clip->frequency());
    if (!CheckError(("uploading clip '" + clip->name() + "'").c_str())) {
        // Nothing is cached and the clip keeps its samples, so a later Play can try the upload
        // again.
        alDeleteBuffers(1, &buffer);
        alGetError();
        return 0;
    }
    // The entry refers to the clip weakly, so it does not keep the clip alive and expired() can
    // tell when it is gone.
    buffers_.emplace(clip->id(), Buffer{clip, buffer});
    // This buffer lives as long as the clip does (ReleaseUnusedBuffers), so the clip's own
    // copy is never needed here again.
    clip->ReleaseAfterUpload();
    return buffer;
}

void AudioSystem::ReleaseUnusedBuffers() {
    // A source holds its clip for as long as the clip's buffer is attached to it, so an expired
    // clip's buffer is attached nowhere and can go.
    bool any = false;
    for (auto it = buffers_.begin(); it != buffers_.end();) {
        if (it->second.clip.expired()) {
            if (!any) MakeCurrent();
            any = true;
            // The name is stored in the entry, so the buffer is deleted before the erase, which
            // returns the next valid iterator.
            alDeleteBuffers(1, &it->second.name);
            it = buffers_.erase(it);
        } else {
            ++it;
        }
    }
    if (any) CheckError("releasing a buffer");
}

}  // namespace engine
