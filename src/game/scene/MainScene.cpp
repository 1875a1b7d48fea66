#include "game/scene/MainScene.h"

#include <memory>
#include <utility>
#include <vector>

#include "game/core/DevMode.h"
#include "game/scene/BoardBuilder.h"
#include "game/scene/EffectsBuilder.h"
#include "game/scene/EnemySetupBuilder.h"
#include "game/scene/LevelData.h"
#include "game/scene/ManagersBuilder.h"
#include "game/scene/SoundsBuilder.h"
#include "game/ui/ScreensBuilder.h"

namespace game {

void BuildMainScene(engine::Scene& scene, const SceneData& data) {
    BuildMainScene(scene, data, data.assetsDir / "pictures");
}

// The builders run in the order the scene's objects are created in, which is also the order
// their Awake and OnEnable run in and the order of the scene dump: keep it.
void BuildMainScene(engine::Scene& scene, const SceneData& data,
                    const std::filesystem::path& picturesDir, PictureCache* cache) {
    // Before the screens: they leave out the developer controls unless it is on.
    DevMode::SetEnabled(data.dev);
    const std::filesystem::path& assets = data.assetsDir;
    const std::vector<Picture> pictures = LoadPictures(picturesDir, cache);
    const Picture& opening =
        pictures[static_cast<std::size_t>(OpeningPictureIndex(pictures, data.level))];
    const Board board =
        BuildBoard(scene, {.size = opening.size, .firstPicture = pictures[0].material});
    const EnemySetup enemies = BuildEnemySetup(scene, pictures, picturesDir / "markers.json");
    engine::GameObject& deathEffect = BuildEnemyDeathEffect(scene);
    const Sounds sounds = BuildSounds(scene, assets / "sounds");
    const Screens screens = BuildScreens(scene);
    // Before the managers: the moments hear of a loss before its bursts are made.
    BuildMoments(scene, opening.size, board, screens);
    const ManagersDef managers{.hapticsDir = assets / "haptics",
                               .level = data.level,
                               .pictures = &pictures,
                               .board = &board,
                               .enemies = &enemies,
                               .enemyDeathEffect = &deathEffect,
                               .sounds = &sounds,
                               .screens = &screens};
    GameManager& manager = BuildManagers(scene, managers);
    WireEnemyTemplates(scene, manager);
}

engine::SceneBuilder MainSceneBuilder(SceneData data) {
    auto first = std::make_shared<SceneData>(std::move(data));
    // Every build shows the same 57 pictures: decoding them once keeps a restart short.
    auto pictures = std::make_shared<PictureCache>();
    return [first, pictures](engine::Scene& scene) {
        SceneData now = *first;
        first->level.reset();  // later loads follow the stored level
        BuildMainScene(scene, now, now.assetsDir / "pictures", pictures.get());
    };
}

}  // namespace game
