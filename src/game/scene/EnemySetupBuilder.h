#pragma once

#include <filesystem>
#include <vector>

#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "game/scene/LevelData.h"

namespace game {

class GameManager;

/// The enemy side of the level that the level flow fills in.
struct EnemySetup {
    engine::GameObject* enemies = nullptr;  // parent of the placed enemies
    engine::GameObject* center = nullptr;
    /// One child "Picture i" per picture, holding that picture's "Marker" objects.
    engine::GameObject* positions = nullptr;
};

/// Builds the enemies' parent, the centre and the start markers of every picture, read from
/// `markersFile` (a picture without markers gets an empty group).
EnemySetup BuildEnemySetup(engine::Scene& scene, const std::vector<Picture>& pictures,
                           const std::filesystem::path& markersFile);

/// Builds the templates of every enemy kind and hands them to `manager`.
void WireEnemyTemplates(engine::Scene& scene, GameManager& manager);

}  // namespace game
