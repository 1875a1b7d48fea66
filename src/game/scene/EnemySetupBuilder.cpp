/*
 * Lays out the objects that mark where enemies start and prepares the enemy templates.
 * BuildEnemySetup reads the marker cells once through LoadMarkers and turns each cell into an
 * object placed over the picture's grid. WireEnemyTemplates builds the templates, stores them in
 * the manager and then moves them to the cubes' layer.
 */
#include "game/scene/EnemySetupBuilder.h"

#include <string>

#include "engine/scene/Transform.h"
#include "game/core/GameManager.h"
#include "game/enemies/BouncingAndTogglingTemplates.h"
#include "game/enemies/CaterpillarTemplates.h"
#include "game/enemies/FollowingAndFiringTemplates.h"
#include "game/scene/BoardBuilder.h"

namespace game {
namespace {

using engine::GameObject;

// Reaches the children that exist at the time of the call, so it has to run after a template is
// fully built.
void SetLayerRecursive(GameObject& o, int layer) {
    o.SetLayer(layer);
    for (int i = 0; i < o.transform().childCount(); ++i)
        SetLayerRecursive(o.transform().GetChild(i).gameObject(), layer);
}

}  // namespace

EnemySetup BuildEnemySetup(engine::Scene& scene, const std::vector<Picture>& pictures,
                           const std::filesystem::path& markersFile) {
    GameObject& enemyParent = scene.CreateObject("Enemies");
    GameObject& center = scene.CreateObject("Center");
    GameObject& positions = scene.CreateObject("Enemy Positions");
    const auto markers = LoadMarkers(markersFile, pictures);
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        GameObject& group =
            scene.CreateObject("Picture " + std::to_string(i), &positions.transform());
        const Picture& pic = pictures[i];
        auto it = markers.find(pic.file);
        // The group already exists here, so a picture without markers still takes its place and
        // child i stays picture i.
        if (it == markers.end()) continue;
        const float h = static_cast<float>(pic.size) * 0.5f;
        for (auto [col, row] : it->second) {
            GameObject& m = scene.CreateObject("Marker", &group.transform());
            // Centres the grid on the origin and turns the rows over, so that row 0 lies at the
            // far edge (+Z). For a picture of size 16, h is 8: column 0, row 0 lands at x = -7.5,
            // z = 7.5, and row 15 at z = -7.5.
            m.transform().SetPosition({static_cast<float>(col) - h + 0.5f, 0.8f,
                                       static_cast<float>(pic.size - 1 - row) - h + 0.5f});
        }
    }
    return {&enemyParent, &center, &positions};
}

void WireEnemyTemplates(engine::Scene& scene, GameManager& manager) {
    manager.enemy_normal = BuildBouncingEnemyTemplate(scene);
    manager.enemy_toggle = BuildTogglingEnemyTemplate(scene);
    manager.enemy_follow = BuildFollowingEnemyTemplate(scene);
    manager.enemy_fire = *BuildFiringEnemyTemplates(scene).enemy;
    CaterpillarTemplates caterpillar = BuildCaterpillarTemplates(scene);
    manager.enemy_snake_0 = *caterpillar.head;
    manager.enemy_snake_1 = *caterpillar.body;
    manager.enemy_snake_2 = *caterpillar.tail;
    // Enemies share the cubes' layer, so that a cube's colour ray passes an enemy standing
    // over it and still reads the picture.
    for (GameObject* t :
         {manager.enemy_normal.get(), manager.enemy_toggle.get(), manager.enemy_follow.get(),
          manager.enemy_fire.get(), caterpillar.head, caterpillar.body, caterpillar.tail})
        SetLayerRecursive(*t, kCubeLayer);
}

}  // namespace game
