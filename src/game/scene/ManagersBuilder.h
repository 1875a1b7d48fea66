#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "game/core/GameManager.h"
#include "game/scene/BoardBuilder.h"
#include "game/scene/EnemySetupBuilder.h"
#include "game/scene/LevelData.h"
#include "game/scene/SoundsBuilder.h"
#include "game/ui/ScreensBuilder.h"

namespace game {

/// What the game's singletons are wired to: the parts built before them.
struct ManagersDef {
    std::filesystem::path hapticsDir;  // the vibration presets
    std::optional<int> level;          // --level, counted from 0
    const std::vector<Picture>* pictures = nullptr;
    const Board* board = nullptr;
    const EnemySetup* enemies = nullptr;
    engine::GameObject* enemyDeathEffect = nullptr;  // template
    const Sounds* sounds = nullptr;
    const Screens* screens = nullptr;
};

/// Builds "Managers" with the game's singletons in their running order (level flow, event
/// hub, vibration, screens, ads, input), wires them to `def` and connects the screens'
/// buttons. Returns the level flow, which still lacks the enemy templates.
GameManager& BuildManagers(engine::Scene& scene, const ManagersDef& def);

}  // namespace game
