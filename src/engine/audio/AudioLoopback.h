#pragma once

// Engine-internal: OpenAL Soft's loopback device (ALC_SOFT_loopback), which renders the mix
// into memory for tests and headless runs (AudioLoopbackDesktop.cpp), and the context
// attributes that differ between OpenAL Soft and the browser's OpenAL (Emscripten's, on Web
// Audio), which has no loopback device (AudioLoopbackWeb.cpp).

namespace engine::detail {

/// An open loopback device, its context (current once opened) and its render function.
struct LoopbackDevice {
    void* device = nullptr;   // ALCdevice*
    void* context = nullptr;  // ALCcontext*
    void* render = nullptr;   // alcRenderSamplesSOFT
};

/// Opens a loopback device that renders `rate` Hz stereo float, without HRTF, and makes its
/// context current. False (and nothing left open) when the library has none or refuses.
bool OpenLoopbackDevice(int rate, LoopbackDevice& out);

/// Attributes for the context of an opened output device (a zero-terminated list), or nullptr
/// for the library's defaults. OpenAL Soft gives every one of its voices room for each
/// auxiliary effect send whether or not any effect exists; the game uses no effects, so none
/// is asked for.
const int* PlaybackContextAttributes();

/// Mixes the next `frames` stereo frames of `device` into `out` (2 floats a frame).
void RenderLoopbackSamples(void* device, void* render, float* out, int frames);

}  // namespace engine::detail
