/*
 * Plays one level from load to win or loss. Awake settles the level number, Start shows the
 * picture and places the enemies, and Update turns the popped-cube count into screenFillRatio.
 * WinCondition compares that ratio with the thresholds, removing enemies on the way and ending the
 * level near a full picture; Died ends it through the fail state, which returns to UpdateState as
 * an event. The enemies list ties these together: levelCubeCounterFunction fills it once the
 * enemies are placed, and its index serves as the slot number for thresholds and stars.
 */
#include "game/core/GameManager.h"

#include <algorithm>
#include <span>

#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Scene.h"
#include "engine/time/Random.h"
#include "engine/ui/Slider.h"
#include "game/core/DevMode.h"
#include "game/core/EncryptedPlayerPrefs.h"
#include "game/core/EventManager.h"
#include "game/core/LevelRange.h"
#include "game/enemies/EnemyFireScript.h"
#include "game/enemies/EnemyMovement.h"
#include "game/enemies/EnemyTirtilScript.h"
#include "game/enemies/EnemyToggleScript.h"
#include "game/enemies/LevelEnemyTable.h"
#include "game/playfield/InputController.h"
#include "game/services/VibrationController.h"
#include "game/ui/UserInterface.h"

namespace game {
namespace {

constexpr const char* kLevelKey = "level";
// Compared exactly with the names of the spawned parts. On a mismatch the body and tail would be
// listed as enemies of their own, and SetTrailActive would no longer recognise the head.
constexpr const char* kCaterpillarHead = "EnemyTırtıl(Clone)";
constexpr const char* kCaterpillarBody = "EnemyTırtıl (1)(Clone)";
constexpr const char* kCaterpillarTail = "EnemyTırtıl (2)(Clone)";

void HideHitMarker(engine::Transform& enemy) {
    if (enemy.childCount() > 1) enemy.GetChild(1).gameObject().SetActive(false);
}

void PlayIf(bool allowed, const engine::Ref<engine::AudioSource>& source) {
    if (allowed && source) source->Play();
}

}  // namespace

bool GameManager::SoundOn() {
    return EncryptedPlayerPrefs::GetString("sound") == "on";
}

void GameManager::Awake() {
    instance = this;
    EncryptedPlayerPrefs::InstallKeys();
    // A level stored by an older build may lie outside the range; it is played from its edge.
    currentLevel = ClampLevel(EncryptedPlayerPrefs::GetInt(kLevelKey));
    // A level chosen from outside (--level) replaces the stored one here, before the theme.
    if (openEnteredLevel) currentLevel = ClampLevel(enterLevelHere);
    if (ui) ui->ArrangeColors(currentLevel);
    // The level read above stays in use for this load, so a first start plays level 0.
    if (EncryptedPlayerPrefs::GetInt("game_count") == 0) {
        // Only a true first run has no "game_count" at all; otherwise this writes over progress.
        if (EncryptedPlayerPrefs::VerifyInt("game_count") == EncryptedPlayerPrefs::Check::failed)
            EncryptedPlayerPrefs::KeepCopyBeforeReset();
        EncryptedPlayerPrefs::WriteFirstRunDefaults();
    }
    // Stored after the first-run defaults (which write level 0), so that every later load
    // goes on from the chosen level as if the player had reached it.
    if (openEnteredLevel) StoreLevel(currentLevel);
}

void GameManager::OnEnable() {
    EventManager::StateEvent.Subscribe<&GameManager::UpdateState>(this);
}

void GameManager::OnDisable() {
    // StateEvent is static and outlives this component, so a subscription left behind would still
    // refer to it after the scene is gone.
    EventManager::StateEvent.Unsubscribe<&GameManager::UpdateState>(this);
}

void GameManager::OnDestroy() {
    // Another GameManager may have taken over the pointer already; only its current owner clears
    // it.
    if (instance == this) instance = nullptr;
}

void GameManager::Start() {
    instance = this;
    levelCurrentCubeCounter = 0;
    levelCleanerAnim = gameObject().GetComponent<engine::Animator>();
    GetNextLevel();
}

void GameManager::Update() {
    if (levelCurrentCubeCounter != 0) {
        // Both counters are floats, so no integer division happens: 45 popped cubes of 60 give
        // 0.75, past both thresholds of a two-slot level.
        screenFillRatio = levelCurrentCubeCounter / levelTotalCubeCounter;
        if (slider) {
            if (auto* widget = slider->gameObject().GetComponent<engine::ui::Slider>())
                widget->SetValue(screenFillRatio);
        }
    }
    // The developer key R resumes a lost level; without --dev it does nothing.
    if (DevMode::enabled() && engine::Input::GetKeyDown(engine::Key::R)) Resume();
}

std::span<const float> GameManager::RemovalThresholds(int slots) {
    // Static storage keeps the returned span valid after the call. A count of zero or less falls
    // through to an empty span, which makes the loop in WinCondition do nothing.
    static constexpr float one[] = {0.6f};
    static constexpr float two[] = {0.4f, 0.7f};
    static constexpr float many[] = {0.25f, 0.55f, 0.8f};
    if (slots == 1) return one;
    if (slots == 2) return two;
    if (slots >= 3) return many;
    return {};
}

int GameManager::LevelSlotCount() const {
    const int count = pictureCount();
    // A level beyond the pictures has no markers under its own number, so the wrapped index kept
    // by GetNextLevel is used: with 10 pictures, level 23 reads the slots of picture 3.
    return SlotCount(currentLevel < count && currentLevel >= 0 ? currentLevel : tempNewLevel);
}

int GameManager::SlotCount(int pictureIndex) const {
    // A missing parent or an index out of range counts as zero slots, so callers need no check of
    // their own. The count is read from the scene on each call, which is how the markers added in
    // Enemy show up in later results.
    if (!enemyPositionsParent || pictureIndex < 0 ||
        pictureIndex >= enemyPositionsParent->childCount())
        return 0;
    return enemyPositionsParent->GetChild(pictureIndex).childCount();
}

void GameManager::GetNextLevel() {
    if (levels && levels->childCount() > 0) levels->GetChild(0).gameObject().SetActive(true);
    const int count = pictureCount();
    if (count == 0) {
        engine::Log("level: no level pictures in the scene; nothing to show");
        return;
    }
    int pictureIndex = currentLevel;
    bool looped = false;
    // Past the last picture the pictures repeat while currentLevel keeps its real number: with 10
    // pictures, level 23 shows picture 3. In C++ the remainder takes the sign of the dividend,
    // hence the added count and second modulo: -1 becomes (-1 + 10) % 10 = 9. Either way
    // pictureIndex ends within 0..count-1, as the levelImages lookup needs.
    if (currentLevel >= count || currentLevel < 0) {
        // A level below 0 (the developer key P at level 0) wraps like a looped one.
        tempNewLevel = ((currentLevel % count) + count) % count;
        pictureIndex = tempNewLevel;
        looped = true;
    }
    if (levelImageHolderObject) {
        if (auto* r = levelImageHolderObject->GetComponent<engine::MeshRenderer>())
            r->SetSharedMaterial(levelImages[static_cast<std::size_t>(pictureIndex)]);
    }
    // The looped flag matters for picture 0 only, which has no enemies the first time round but
    // two when it repeats.
    Enemy(pictureIndex, looped);
}

engine::GameObject* GameManager::MakeEnemy(const engine::Ref<engine::GameObject>& tmpl,
                                           const engine::Vec3& position, const char* kind) {
    if (!tmpl || !enemyParent) {
        engine::Log(std::string("level: no ") + kind +
                    " enemy in this scene; its slot stays empty");
        return nullptr;
    }
    engine::GameObject& e =
        engine::Instantiate(*tmpl, position, engine::Quat::Identity(), enemyParent.get());
    // Each clone overwrites tempEnemy, so after a caterpillar's three parts the caller has to
    // point it back at the head.
    tempEnemy = e.transform();
    // Enemy switches the templates off before cloning them, so the clone is switched on
    // explicitly.
    e.SetActive(true);
    return &e;
}

void GameManager::Enemy(int level, bool isLooped) {
    for (auto* t : {&enemy_normal, &enemy_toggle, &enemy_follow, &enemy_fire, &enemy_snake_0,
                    &enemy_snake_1, &enemy_snake_2})
        if (*t) (*t)->SetActive(false);
    // Without the star groups' parent no enemies are placed either, since this leaves before any
    // spawning.
    if (!targetEnemyParent) return;
    auto starGroup = [&](int index) -> engine::Transform* {
        if (index < 0 || index >= targetEnemyParent->childCount()) {
            engine::Log("level: no star group " + std::to_string(index));
            return nullptr;
        }
        return &targetEnemyParent->GetChild(index);
    };
    // The group index is the slot count plus one, so a picture with three markers lights child 4.
    stars = starGroup(SlotCount(level) + 1);
    if (stars) stars->gameObject().SetActive(true);

    if (level == 0 && isLooped) {
        // The looped first picture counts two slots: two empty markers in its group.
        if (enemyPositionsParent && tempLevel < enemyPositionsParent->childCount()) {
            engine::Scene& scene = gameObject().scene();
            // tempLevel stays 0 until WinCondition first sets it, so on a fresh load the markers
            // go under picture 0. SlotCount then reports them, and RemovalThresholds picks the
            // matching values for WinCondition.
            engine::Transform& group = enemyPositionsParent->GetChild(tempLevel);
            scene.CreateObject("marker", &group);
            scene.CreateObject("marker", &group);
        }
        // These two enemies are fixed here and do not come from the enemy table: toggle times 2
        // and 3, both with range 4.
        for (auto [position, time] :
             {std::pair{engine::Vec3{0, 0.8f, -4}, 2.0f}, {engine::Vec3{2, 0.8f, -3}, 3.0f}})
            if (engine::GameObject* e = MakeEnemy(enemy_toggle, position, "toggling"))
                if (auto* toggle = e->GetComponent<EnemyToggleScript>()) toggle->Init(time, 4);
        // With no markers at first, picture 0 lit group 0 + 1 = 1 above. Two slots call for group
        // 2 + 1 = 3, so the groups are swapped.
        if (auto* first = starGroup(1)) first->gameObject().SetActive(false);
        stars = starGroup(3);
        if (stars) stars->gameObject().SetActive(true);
        return;
    }
    if (level == 0) {
        // The first pass through picture 0 has no enemies, so the star group lit above goes dark
        // again.
        if (stars) stars->gameObject().SetActive(false);
        return;
    }

    auto row = LevelEnemies(level);
    for (std::size_t j = 0; j < row.size(); ++j) {
        const EnemyEntry& entry = row[j];
        const int slots = SlotCount(level);
        // An entry without a marker has no position, so placing stops here: three entries over two
        // markers yield enemies 0 and 1. The check also covers a null enemyPositionsParent, for
        // which SlotCount gives 0, before it is dereferenced below.
        if (static_cast<int>(j) >= slots) {
            engine::Log("level: picture " + std::to_string(level) + " has " +
                        std::to_string(slots) + " enemy markers for " + std::to_string(row.size()) +
                        " enemies");
            break;
        }
        const engine::Vec3 at =
            enemyPositionsParent->GetChild(level).GetChild(static_cast<int>(j)).position();
        switch (entry.kind) {
            case EnemyEntry::Kind::bouncing:
                if (engine::GameObject* e = MakeEnemy(enemy_normal, at, "bouncing"))
                    if (auto* m = e->GetComponent<EnemyMovement>())
                        m->Init(entry.direction, entry.speed);
                break;
            case EnemyEntry::Kind::toggling:
                // An entry without hasInit is still placed, but Init is not called and the clone
                // keeps its own toggle settings.
                if (engine::GameObject* e = MakeEnemy(enemy_toggle, at, "toggling"))
                    if (auto* t = e->GetComponent<EnemyToggleScript>();
                        t != nullptr && entry.hasInit)
                        t->Init(entry.toggleTime, entry.range);
                break;
            case EnemyEntry::Kind::firing:
                if (engine::GameObject* e = MakeEnemy(enemy_fire, at, "firing"))
                    if (auto* f = e->GetComponent<EnemyFireScript>()) f->fireTime = entry.fireTime;
                break;
            case EnemyEntry::Kind::following:
                MakeEnemy(enemy_follow, at, "following");
                break;
            case EnemyEntry::Kind::caterpillar: {
                // Head, body and tail must be created in this order with nothing between them:
                // SetTrailActive and Resume find the body and tail as the two siblings after the
                // head.
                engine::GameObject* head = MakeEnemy(enemy_snake_0, at, "caterpillar");
                engine::GameObject* body = MakeEnemy(enemy_snake_1, at, "caterpillar");
                engine::GameObject* tail = MakeEnemy(enemy_snake_2, at, "caterpillar");
                if (head == nullptr || body == nullptr || tail == nullptr) break;
                tempEnemy = head->transform();
                tempEnemy1 = body->transform();
                tempEnemy2 = tail->transform();
                if (auto* script = head->GetComponent<EnemyTirtilScript>())
                    script->Init(body->transform(), tail->transform(), 1.5f);
                break;
            }
        }
    }
}

void GameManager::levelCubeCounterFunction() {
    // Both lists are appended to without being cleared, so a second call in the same scene would
    // enter each cube and enemy twice.
    if (levels && levels->childCount() > 0 && levels->GetChild(0).childCount() > 0) {
        engine::Transform& grid = levels->GetChild(0).GetChild(0);
        for (int i = 0; i < grid.childCount(); ++i) cubes.emplace_back(grid.GetChild(i));
    }
    if (enemyParent) {
        for (int i = 0; i < enemyParent->childCount(); ++i) {
            engine::Transform& e = enemyParent->GetChild(i);
            const std::string& n = e.gameObject().name;
            // A caterpillar fills one slot, so only its head is listed. Children in the order
            // bouncing, head, body, tail give two entries; listing all four would shift the slot
            // numbers that RemoveSlot relies on.
            if (e.gameObject().activeInHierarchy() && n != kCaterpillarBody &&
                n != kCaterpillarTail)
                enemies.emplace_back(e);
        }
    }
    levelTotalCubeCounter = static_cast<float>(cubes.size());
}

void GameManager::CellLeftGrid(engine::Transform& cell, bool wasPopped) {
    auto it =
        std::find_if(cubes.begin(), cubes.end(), [&](const auto& c) { return c.get() == &cell; });
    if (it == cubes.end()) return;  // not collected yet: it was never counted
    cubes.erase(it);
    // The total shrinks with the list so that the ratio stays true to the picture: 30 popped of 60
    // becomes 29 of 59 when a popped cell leaves, and 30 of 59 when an unpopped one does.
    levelTotalCubeCounter = static_cast<float>(cubes.size());
    if (wasPopped) DecreaseCount();
}

void GameManager::IncreaseCount() {
    // Counted before the sound check, so a scene without a pop source still makes progress.
    levelCurrentCubeCounter += 1;
    if (!pop) return;
    pop->SetPitch(engine::Random::Range(1.0f, 1.3f));
    // A pop sound still playing is not restarted, so a quick run of cubes does not cut it off
    // again and again.
    if (SoundOn() && !pop->isPlaying()) pop->Play();
}

void GameManager::DecreaseCount() {
    levelCurrentCubeCounter -= 1;
}

void GameManager::ResetCount() {
    levelCurrentCubeCounter = 0;
}

void GameManager::StepLevel(int delta) {
    // Widened to 64 bits before the addition, so the sum cannot overflow before it is clamped. At
    // 999999 a step of +1 stays at 999999, and at 0 a step of -1 stays at 0.
    currentLevel = ClampLevel(std::int64_t{currentLevel} + delta);
    StoreLevel(currentLevel);
}

void GameManager::AdvanceLevel() {
    StepLevel(+1);
}

void GameManager::StoreLevel(std::int64_t level) {
    EncryptedPlayerPrefs::SetInt(kLevelKey, ClampLevel(level));
}

void GameManager::WinCondition() {
    const int count = pictureCount();
    tempLevel = currentLevel < count && currentLevel >= 0 ? currentLevel : tempNewLevel;
    if (EventManager::ins == nullptr || EventManager::ins->currentState != GameState::game) return;
    // Threshold k removes slot k; the last one also shows the tap-to-fill hint.
    const std::span<const float> thresholds = RemovalThresholds(SlotCount(tempLevel));
    // Each call tests all thresholds again, and RemoveSlot skips slots already gone. On a
    // three-slot level a jump from 0 to 0.6 passes 0.25 and 0.55 and removes slots 0 and 1
    // together; a later 0.8 removes slot 2 and shows the hint.
    for (std::size_t k = 0; k < thresholds.size(); ++k)
        if (screenFillRatio >= thresholds[k])
            RemoveSlot(static_cast<int>(k), k + 1 == thresholds.size());
    // A few missed cubes are forgiven: of 300, 298 (0.993) finish the level and 296 (0.987) do
    // not. The state then becomes done, so later calls stop at the state check above.
    if (screenFillRatio >= 0.99f) FinishLevel();
}

void GameManager::RemoveSlot(int k, bool showTapToFill) {
    // A level without its listed enemies (the enemy-free levels) has nothing to remove.
    if (k < 0 || static_cast<std::size_t>(k) >= enemies.size()) return;
    engine::Ref<engine::Transform> enemy = enemies[static_cast<std::size_t>(k)];
    // An inactive enemy was removed by an earlier release. Leaving here keeps the star, effect and
    // sound to one showing per removal, until Resume switches the enemy on again.
    if (!enemy || !enemy->gameObject().activeInHierarchy()) return;
    if (stars && k < stars->childCount()) {
        if (auto* a =
                stars->GetChild(k).gameObject().GetComponentInChildren<engine::Animator>(true))
            a->SetTrigger("done");
    }
    if (enemyDeathEffect)
        engine::Instantiate(*enemyDeathEffect, enemy->position(), engine::Quat::Identity());
    enemy->gameObject().SetActive(false);
    CheckIfTirtil(*enemy, k);
    if (showTapToFill && taptofill) taptofill->SetActive(true);
    PlayIf(SoundOn(), enemyKill);
}

void GameManager::CheckIfTirtil(engine::Transform& obj, std::int32_t /*order*/) {
    SetTrailActive(obj, false);
}

void GameManager::SetTrailActive(engine::Transform& head, bool active) {
    if (head.gameObject().name != kCaterpillarHead || !enemyParent) return;
    // Works from sibling positions: a head at index 4 switches children 5 and 6, and the bounds
    // check skips a position past the end.
    const int at = head.GetSiblingIndex();
    for (int i : {at + 1, at + 2})
        if (i < enemyParent->childCount()) enemyParent->GetChild(i).gameObject().SetActive(active);
}

void GameManager::FinishLevel() {
    // The press is dropped before the state changes to done, so handlers of that event find no
    // touch in progress.
    if (InputController::ins != nullptr) {
        InputController::ins->touched = false;
        InputController::ins->isClicked = false;
    }
    PlayIf(SoundOn(), win);
    showLightnings();
}

void GameManager::showLightnings() {
    if (VibrationController::ins != nullptr) VibrationController::ins->StopContinuous();
    if (EventManager::ins != nullptr) EventManager::ins->UpdateStateRun(GameState::done);
    if (levelFinished) levelFinished->SetActive(true);
}

void GameManager::Died() {
    // Despite its name the flag means that dying is possible: while it is false the call does
    // nothing, and CleaningRoutine sets it. It is not cleared here; the state check below stops a
    // second death, because the state is fail by then.
    if (!isDead) return;
    // Only a level in play is lost. Once it is won the finisher's sweep pops the whole picture
    // as the current shape, and a shot still in flight must not turn the win (whose level is
    // already advanced and stored) into a loss.
    if (EventManager::ins == nullptr || EventManager::ins->currentState != GameState::game) return;
    PlayIf(SoundOn(), fail);
    if (VibrationController::ins != nullptr) {
        VibrationController::ins->StopContinuous();
        VibrationController::ins->Die();
    }
    // Raising fail is what brings UpdateState in to burst the enemies. The loop below adds no
    // effects and only makes sure heads and trails are off.
    if (EventManager::ins != nullptr) EventManager::ins->UpdateStateRun(GameState::fail);
    // A caterpillar leaves the field whole: its body and tail go with the head.
    for (auto& e : enemies) {
        if (!e) continue;
        e->gameObject().SetActive(false);
        SetTrailActive(*e, false);
    }
}

void GameManager::UpdateState(GameState state) {
    if (state != GameState::fail) return;
    // Every listed enemy bursts, one a threshold removed earlier too: the loss shows the
    // whole set the player was up against.
    for (auto& e : enemies) {
        if (!e) continue;  // emptied by ClearEnemyList
        if (enemyDeathEffect)
            engine::Instantiate(*enemyDeathEffect, e->position(), engine::Quat::Identity());
        e->gameObject().SetActive(false);
        SetTrailActive(*e, false);
    }
}

void GameManager::Resume() {
    // Set before the state is raised, so handlers of the game state can already tell a resume from
    // a fresh start.
    if (ui) ui->isResume = true;
    if (EventManager::ins != nullptr) EventManager::ins->UpdateStateRun(GameState::game);
    // Enemies removed by a threshold before the loss come back too. The fill ratio is left alone,
    // so the next WinCondition in play removes those whose threshold is still met.
    for (auto& e : enemies) {
        if (!e) continue;
        e->gameObject().SetActive(true);
        SetTrailActive(*e, true);
        HideHitMarker(*e);
        if (e->gameObject().name == kCaterpillarHead && enemyParent) {
            // The body or the tail may have been the one that hit.
            const int at = e->GetSiblingIndex();
            for (int i : {at + 1, at + 2})
                if (i < enemyParent->childCount()) HideHitMarker(enemyParent->GetChild(i));
        }
    }
}

void GameManager::ClearEnemyList() {
    // The entries are emptied but not erased, so the size and slot numbers stay as they were;
    // loops over the list must skip empty ones.
    for (auto& e : enemies) e.reset();
}

void GameManager::WaitForCleaning() {
    StartRoutine(CleaningRoutine());
}

engine::Routine GameManager::CleaningRoutine() {
    // Suspends this routine only; the rest of the game runs on during the three seconds.
    co_await engine::WaitSeconds{3};
    if (EventManager::ins != nullptr) EventManager::ins->ResetEnemyRun();
    if (myCamera) myCamera->priority = 11;
    // Armed last, after the enemies were told to go back, so a hit during the wait cannot lose the
    // level.
    isDead = true;
}

}  // namespace game
