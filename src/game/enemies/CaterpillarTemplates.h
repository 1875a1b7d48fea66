#pragma once

#include <string_view>

#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace game {

/// The three objects of a caterpillar.
enum class CaterpillarPart { head, body, tail };

/// Template names (UTF-8): "EnemyTırtıl", "EnemyTırtıl (1)", "EnemyTırtıl (2)". Their clones
/// are "EnemyTırtıl(Clone)" and so on, the names the level flow looks for.
std::string_view CaterpillarTemplateName(CaterpillarPart part);

/// The three templates of one caterpillar.
struct CaterpillarTemplates {
    engine::GameObject* head = nullptr;
    engine::GameObject* body = nullptr;
    engine::GameObject* tail = nullptr;
};

/// Builds the template of one part in `scene`. Every part is a root tagged "enemy" with a
/// sphere collider (radius 0.3) and a rigid body without gravity whose position and rotation
/// are frozen: the crawl moves it by code only, while it still meets the cubes' kinematic
/// bodies. Children: 0 shadow, 1 hit marker (a red cone above, inactive), 2 dark footprint rim,
/// 3 empty anchor, 4 the facing pivot that holds the look (outlined lime segment, a yellow band;
/// the head has eyes and antennae, the tail a pointed tip). The look faces the pivot's −X,
/// and body and tail sit 0.3 and 0.58 units behind on it, so the three parts resting at one
/// point read as one caterpillar. The head carries EnemyTirtilScript with `head` set to
/// itself. Main thread; builds a few dozen objects.
engine::GameObject& BuildCaterpillarTemplate(engine::Scene& scene, CaterpillarPart part);

/// Builds all three templates, sharing their materials.
CaterpillarTemplates BuildCaterpillarTemplates(engine::Scene& scene);

}  // namespace game
