#include "game/scene/ManagersBuilder.h"

#include "engine/audio/AudioSource.h"
#include "engine/scene/Transform.h"
#include "game/core/EventManager.h"
#include "game/playfield/InputController.h"
#include "game/services/AdsController.h"
#include "game/services/VibrationController.h"
#include "game/ui/UserInterface.h"

namespace game {
namespace {

void WireGameManager(GameManager& manager, const ManagersDef& def, UserInterface& screens) {
    const Board& board = *def.board;
    const Screens& ui = *def.screens;
    manager.slider = ui.progress->transform();
    manager.isDead = true;  // nothing calls WaitForCleaning, so death is armed from the start
    manager.levelFinished = *board.levelFinished;
    manager.levelResetter = *board.levelResetter;
    manager.enemyDeathEffect = *def.enemyDeathEffect;
    manager.myCamera = *board.playCamera;
    manager.winCamera = *board.winCamera;
    manager.fillAmountText = *ui.fillText;
    manager.levels = board.levels->transform();
    manager.openEnteredLevel = def.level.has_value();
    manager.enterLevelHere = def.level.value_or(0);
    for (const Picture& p : *def.pictures) manager.levelImages.push_back(p.material);
    manager.levelImageHolderObject = *board.pictureSurface;
    manager.ui = screens;
    manager.enemyParent = def.enemies->enemies->transform();
    manager.centerObj = def.enemies->center->transform();
    manager.enemyPositionsParent = def.enemies->positions->transform();
    manager.targetEnemyParent = ui.targetEnemies->transform();
    manager.taptofill = ui.tapToFill->gameObject();
    manager.pop = *def.sounds->pop;
    manager.win = *def.sounds->win;
    manager.fail = *def.sounds->fail;
    manager.enemyKill = *def.sounds->enemyRemoved;
}

}  // namespace

GameManager& BuildManagers(engine::Scene& scene, const ManagersDef& def) {
    engine::GameObject& managers = scene.CreateObject("Managers");
    // The level manager comes first, so that its first-frame step (which takes the level of
    // --level) runs before the hub announces the menu with the level number.
    auto& manager = managers.AddComponent<GameManager>();
    auto& hub = managers.AddComponent<EventManager>();
    hub.currentState =
        GameState::pause;  // the first-frame request for menu prepares the menu screen
    auto& vibration = managers.AddComponent<VibrationController>();
    vibration.presetFolder = def.hapticsDir;
    vibration.DemoItems = VibrationController::StandardPresets();

    // GameManager's creation step colours the theme through the screens, so the screens
    // component must exist (and be wired) by the end of the build.
    auto& screens = managers.AddComponent<UserInterface>();
    WireScreens(screens, *def.screens, *def.board);
    // After the screens: the ad controller's first-frame step sets the once-per-process flag
    // that the screens' own first-frame step reads to start the analytics client.
    auto& ads = managers.AddComponent<AdsController>();
    const Sounds& sounds = *def.sounds;
    for (engine::AudioSource* s : {sounds.pop, sounds.win, sounds.fail, sounds.enemyRemoved})
        ads.sounds.emplace_back(*s);
    ConnectScreenButtons(*def.screens, screens);

    auto& input = managers.AddComponent<InputController>();
    input.cylinder = *def.board->cylinder;
    input.increaseSpeed = 4.0f;

    WireGameManager(manager, def, screens);
    return manager;
}

}  // namespace game
