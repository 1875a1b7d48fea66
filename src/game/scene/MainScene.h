#pragma once

#include <filesystem>
#include <optional>

#include "engine/scene/Scene.h"

namespace game {

/// Where the scene builder finds its data.
struct SceneData {
    std::filesystem::path assetsDir;
    /// Start at this level instead of the stored one (--level N).
    std::optional<int> level;
};

/// Builds scene 0, the game's main scene, from the data under `assetsDir`: the cube grid of the
/// level's picture, the screens, sounds and the game's components. Throws std::runtime_error
/// naming the file when the level pictures cannot be read.
void BuildMainScene(engine::Scene& scene, const SceneData& data);

}  // namespace game
