#pragma once

#include <filesystem>

#include "engine/scene/Scene.h"

namespace game {

/// Where the scene builder finds its data.
struct SceneData {
    std::filesystem::path assetsDir;
};

/// Builds scene 0, the game's main scene, from the data under `assetsDir`.
void BuildMainScene(engine::Scene& scene, const SceneData& data);

}  // namespace game
