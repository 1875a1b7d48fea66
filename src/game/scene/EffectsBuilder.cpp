#include "game/scene/EffectsBuilder.h"

#include <memory>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "game/playfield/AnimationEvent.h"

namespace game {

engine::GameObject& BuildEnemyDeathEffect(engine::Scene& scene) {
    using engine::Vec3;
    engine::GameObject& deathEffect = scene.CreateTemplate("Enemy Death Effect");
    deathEffect.AddComponent<engine::MeshRenderer>(
        engine::GetPrimitiveMesh(engine::PrimitiveType::sphere),
        std::make_shared<engine::Material>(engine::Color(1, 0.85f, 0.3f), "burst"));
    auto clip = std::make_shared<engine::AnimationClip>("burst", 0.35f);
    clip->AddLocalScale("", {{0.0f, Vec3::One() * 0.3f}, {0.35f, Vec3::One() * 2.2f}});
    clip->AddEvent(0.35f, "DisableSelf");
    auto c = std::make_shared<engine::AnimatorController>();
    c->AddState("burst", clip);
    deathEffect.AddComponent<engine::Animator>(c);
    deathEffect.AddComponent<AnimationEvent>();
    return deathEffect;
}

}  // namespace game
