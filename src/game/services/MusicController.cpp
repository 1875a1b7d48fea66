#include "game/services/MusicController.h"

#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/MusicPlayer.h"
#include "engine/log/Log.h"
#include "engine/prefs/PlayerPrefs.h"

namespace game {

engine::MusicPlayer* MusicController::player() {
    engine::AudioSystem* audio = engine::AudioSystem::current();
    return audio != nullptr ? &audio->music() : nullptr;
}

bool MusicController::on() {
    return engine::PlayerPrefs::GetInt(kKey, 1) != 0;
}

void MusicController::SetOn(bool on) {
    engine::PlayerPrefs::SetInt(kKey, on ? 1 : 0);
    if (engine::MusicPlayer* music = player()) music->SetMute(!on);
}

void MusicController::SetAdOpen(bool open) {
    if (engine::MusicPlayer* music = player()) music->SetInterrupted(open);
}

std::shared_ptr<engine::AudioClip> MusicController::LoadClip(const std::filesystem::path& file) {
    if (engine::MusicPlayer* music = player())
        if (music->clip() != nullptr && music->clip()->name() == file.string())
            return music->clip();
    std::string error;
    // Only ever played, and the largest sound: OpenAL's copy is the one heard.
    auto loaded = engine::AudioClip::LoadWav(file, error, engine::AudioClip::Samples::released);
    if (loaded == nullptr) engine::Log("scene: music missing: " + error);
    return loaded;
}

void MusicController::OnEnable() {
    engine::MusicPlayer* music = player();
    if (music == nullptr || clip == nullptr) return;
    // The setting, not the player's last state: a store reset or a change elsewhere counts.
    music->SetMute(!on());
    music->SetVolume(volume);
    music->Play(clip);
}

}  // namespace game
