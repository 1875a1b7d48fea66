#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/render/Material.h"
#include "engine/render/VirtualCamera.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Text.h"
#include "game/core/GameState.h"
#include "game/ui/UserInterface.h"

namespace game {

class UserInterface;

/// Runs one level from the scene load to its end: shows the level's picture, has its enemies
/// placed, turns popped cubes into the fill ratio, judges releases against the thresholds,
/// and handles death and the paid-for resume. One per scene.
class GameManager : public engine::Component {
public:
    static inline GameManager* instance = nullptr;

    std::vector<engine::Ref<engine::Transform>> cubes;
    std::vector<engine::Ref<engine::Transform>> enemies;  // entry k is enemy slot k
    engine::Ref<engine::Transform> slider;                // holds the progress slider
    float levelTotalCubeCounter = 0;
    float levelCurrentCubeCounter = 0;  // written through IncreaseCount, DecreaseCount, ResetCount
    float screenFillRatio = 0;
    bool isDead = false;  // arms Died
    engine::Ref<engine::GameObject> fillObject;
    engine::Ref<engine::GameObject> levelFinished;
    engine::Ref<engine::GameObject> levelResetter;
    engine::Ref<engine::GameObject> enemyDeathEffect;  // template
    engine::Ref<engine::VirtualCamera> myCamera;
    engine::Ref<engine::VirtualCamera> winCamera;
    engine::Ref<engine::Animator> levelCleanerAnim;
    engine::Ref<engine::ui::Text> fillAmountText;
    engine::Ref<engine::Transform> levels;
    std::int32_t currentLevel = 0;  // moved through StepLevel and AdvanceLevel
    bool openEnteredLevel = false;
    std::int32_t enterLevelHere = 0;
    std::vector<engine::MaterialPtr> levelImages;
    engine::Ref<engine::GameObject> levelImageHolderObject;
    engine::Ref<UserInterface> ui;
    engine::Ref<engine::GameObject> enemy_normal, enemy_toggle, enemy_follow, enemy_fire,
        enemy_snake_0, enemy_snake_1, enemy_snake_2;  // templates
    engine::Ref<engine::Transform> enemyParent;
    engine::Ref<engine::Transform> tempEnemy;
    engine::Ref<engine::Transform> centerObj;
    engine::Ref<engine::Transform> tempEnemy1, tempEnemy2;
    engine::Ref<engine::Transform> enemyPositionsParent;
    engine::Ref<engine::Transform> targetEnemyParent;
    engine::Ref<engine::Transform> stars;
    std::int32_t tempNewLevel = 0;
    engine::Ref<engine::GameObject> taptofill;
    engine::Ref<engine::AudioSource> pop, win, fail, enemyKill;

    /// A collected cube turned out to be an outline cell and left the grid (its colour is read
    /// a moment after the level loads, and a quick first press can collect before that): it no
    /// longer counts towards the picture, and a pop it already scored is taken back.
    void CellLeftGrid(engine::Transform& cell, bool wasPopped);
    void IncreaseCount();
    /// One popped cube fewer (an enemy knocked it down).
    void DecreaseCount();
    /// No popped cube counted any more (a resetter's sweep). The ratio and the slider keep
    /// their last values until the next pop.
    void ResetCount();

    /// The level on screen moved by `delta` and stored under "level" for the next load, kept
    /// inside kFirstLevel..kLastLevel (LevelRange.h), so the edges stay where they are.
    void StepLevel(int delta);
    /// The level after a win or the developer key N: StepLevel(+1).
    void AdvanceLevel();
    /// Stores `level`, moved into the level range, for the next load; the level on screen
    /// stays. Needs no GameManager: the developer panel stores before one exists.
    static void StoreLevel(std::int64_t level);
    void Died();
    void WinCondition();
    void Resume();
    void levelCubeCounterFunction();
    void GetNextLevel();
    /// Places the level's enemies from the level enemy table.
    void Enemy(int level, bool isLooped);
    void FinishLevel();
    void showLightnings();
    void CheckIfTirtil(engine::Transform& obj, std::int32_t order);
    void ClearEnemyList();
    void WaitForCleaning();
    void UpdateState(GameState state);

    /// Number of level pictures; the picture index of a level wraps modulo this.
    int pictureCount() const { return static_cast<int>(levelImages.size()); }
    /// Enemy slots of the level being played (after GetNextLevel, which can add slots).
    int LevelSlotCount() const;
    /// The fill ratios at which a release removes enemy slot 0, 1, ... of a level with `slots`
    /// slots: none for 0; slots past the third are never removed.
    static std::span<const float> RemovalThresholds(int slots);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    engine::Routine CleaningRoutine();
    /// The game's sound rule: only when the stored "sound" reads exactly "on".
    static bool SoundOn();
    void RemoveSlot(int k, bool showTapToFill);
    /// Switches a caterpillar head's body and tail (the two siblings after it) on or off;
    /// nothing for any other enemy.
    void SetTrailActive(engine::Transform& head, bool active);
    /// A clone of `tmpl` under enemyParent at `position`, switched on; nullptr (logged) when the
    /// scene has no such template.
    engine::GameObject* MakeEnemy(const engine::Ref<engine::GameObject>& tmpl,
                                  const engine::Vec3& position, const char* kind);
    int SlotCount(int pictureIndex) const;

    std::int32_t tempLevel = 0;
};

}  // namespace game
