#pragma once

#include <filesystem>
#include <optional>

#include "engine/scene/Engine.h"
#include "engine/scene/Scene.h"
#include "game/scene/LevelData.h"

namespace game {

/// Where the scene builder finds its data.
struct SceneData {
    std::filesystem::path assetsDir;
    /// Start at this level instead of the stored one (--level N), counted from 0.
    std::optional<int> level;
    /// The developer controls are on (--dev): every build passes it on to DevMode.
    bool dev = false;
};

/// Builds scene 0, the game's main scene, from the data under `assetsDir`: the cube grid of the
/// level's picture, the screens, sounds and the game's components. Throws std::runtime_error
/// naming the file when the level pictures cannot be read.
void BuildMainScene(engine::Scene& scene, const SceneData& data);
/// The same with the level pictures, their index.json and markers.json taken from
/// `picturesDir` instead of `assetsDir`/pictures (the benchmarks play their own pictures), and
/// with the pictures that `cache` (may be null) kept from earlier builds.
void BuildMainScene(engine::Scene& scene, const SceneData& data,
                    const std::filesystem::path& picturesDir, PictureCache* cache = nullptr);

/// The builder of scene 0 as the game registers it: `data.level` goes to the first build only,
/// which stores it, so that every later load (the next level, a restart after a loss, the
/// developer keys) goes on from there instead of coming back to it. The builder keeps the
/// decoded pictures for its later builds.
engine::SceneBuilder MainSceneBuilder(SceneData data);

}  // namespace game
