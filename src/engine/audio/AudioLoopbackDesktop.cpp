/*
 * Opens OpenAL Soft's loopback device and renders its mix into memory. OpenLoopbackDevice looks up
 * the extension's functions, opens a device, makes its context current and hands back device,
 * context and render function as untyped pointers; RenderLoopbackSamples casts the device and the
 * function back for each call. PlaybackContextAttributes serves ordinary output devices instead.
 */
#include "engine/audio/AudioLoopback.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>

#include <string>

#include "engine/log/Log.h"

namespace engine::detail {

const int* PlaybackContextAttributes() {
    // Each effect send costs every one of the context's 256 voices its own mixing state (about
    // 3 KB a voice, all of it written at creation), and the game applies no effects.
    static constexpr ALCint attributes[] = {ALC_MAX_AUXILIARY_SENDS, 0, 0};
    // The array is static, so the pointer stays valid after the return.
    return attributes;
}

bool OpenLoopbackDevice(int rate, LoopbackDevice& out) {
    if (alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") == ALC_FALSE) return false;
    // Extension functions are fetched by name at run time; the device argument is null because
    // none is open yet.
    auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto isSupported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
        alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(
        alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (openLoopback == nullptr || isSupported == nullptr || render == nullptr) return false;

    ALCdevice* device = openLoopback(nullptr);
    if (device == nullptr) return false;
    if (isSupported(device, rate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT) == ALC_FALSE) {
        Log("audio: the loopback device cannot render " + std::to_string(rate) +
            " Hz stereo float");
        alcCloseDevice(device);
        return false;
    }
    // Plain stereo panning without HRTF, so what is rendered is what tests measure.
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                 ALC_STEREO_SOFT,
                                 ALC_FORMAT_TYPE_SOFT,
                                 ALC_FLOAT_SOFT,
                                 ALC_FREQUENCY,
                                 rate,
                                 ALC_HRTF_SOFT,
                                 ALC_FALSE,
                                 ALC_MAX_AUXILIARY_SENDS,
                                 0,
                                 0};
    // The list is read as key and value pairs up to a zero key, so the second-to-last 0 is the
    // number of sends and the last one ends the list.
    ALCcontext* context = alcCreateContext(device, attributes);
    if (context == nullptr || alcMakeContextCurrent(context) == ALC_FALSE) {
        if (context != nullptr) alcDestroyContext(context);
        alcCloseDevice(device);
        return false;
    }
    // `out` is written only here, once nothing more can fail, so a false return leaves it
    // untouched.
    out.device = device;
    out.context = context;
    out.render = reinterpret_cast<void*>(render);
    return true;
}

void RenderLoopbackSamples(void* device, void* render, float* out, int frames) {
    reinterpret_cast<LPALCRENDERSAMPLESSOFT>(render)(static_cast<ALCdevice*>(device), out, frames);
}

}  // namespace engine::detail
