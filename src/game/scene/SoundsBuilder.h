#pragma once

#include <filesystem>

#include "engine/audio/AudioSource.h"
#include "engine/scene/Scene.h"

namespace game {

/// The game's sound effects, each on its own child of "Sounds".
struct Sounds {
    engine::AudioSource* pop = nullptr;
    engine::AudioSource* win = nullptr;
    engine::AudioSource* fail = nullptr;
    engine::AudioSource* enemyRemoved = nullptr;
};

/// Builds "Sounds" with one audio source per effect, its clip read from `dir`, and
/// "Background Music", which plays music.wav in a loop. A file that cannot be read is logged
/// and leaves its sound silent.
Sounds BuildSounds(engine::Scene& scene, const std::filesystem::path& dir);

}  // namespace game
