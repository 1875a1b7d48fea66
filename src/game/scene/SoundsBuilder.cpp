#include "game/scene/SoundsBuilder.h"

#include <memory>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/log/Log.h"
#include "engine/scene/Transform.h"
#include "game/services/MusicController.h"

namespace game {
namespace {

std::shared_ptr<engine::AudioClip> LoadSound(const std::filesystem::path& file) {
    std::string error;
    // Only ever played: once OpenAL has its copy, ours would be dead weight.
    auto clip = engine::AudioClip::LoadWav(file, error, engine::AudioClip::Samples::released);
    if (!clip) engine::Log("scene: sound missing: " + error);
    return clip;
}

}  // namespace

Sounds BuildSounds(engine::Scene& scene, const std::filesystem::path& dir) {
    engine::GameObject& sounds = scene.CreateObject("Sounds");
    auto makeSource = [&](const char* name, const char* file) {
        engine::GameObject& o = scene.CreateObject(name, &sounds.transform());
        auto& s = o.AddComponent<engine::AudioSource>();
        s.SetClip(LoadSound(dir / file));
        return &s;
    };
    Sounds out;
    out.pop = makeSource("Pop", "pop.wav");
    out.pop->SetVolume(0.6f);
    out.win = makeSource("Win", "win.wav");
    out.fail = makeSource("Fail", "fail.wav");
    out.enemyRemoved = makeSource("Enemy Removed", "enemy_removed.wav");
    // The music plays on the audio system, past this scene; the controller starts it and keeps
    // it to the player's setting.
    engine::GameObject& music = scene.CreateObject("Background Music", &sounds.transform());
    music.AddComponent<MusicController>().clip = MusicController::LoadClip(dir / "music.wav");
    return out;
}

}  // namespace game
