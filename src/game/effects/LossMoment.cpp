#include "game/effects/LossMoment.h"

#include <cmath>
#include <string>

#include "engine/render/MeshRenderer.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"
#include "game/core/EventManager.h"
#include "game/core/GameManager.h"
#include "game/core/Motion.h"
#include "game/enemies/CaterpillarTemplates.h"
#include "game/enemies/EnemyAmmoScript.h"

namespace game {
namespace {

constexpr engine::Color kFlash{1, 1, 1};
constexpr engine::Color kKillerRed{1, 0.16f, 0.1f};
constexpr float kRingHeight = 1.02f;  // just above the popped cubes, which the touch is among

bool Marked(const engine::Transform& enemy) {
    return enemy.childCount() > 1 && enemy.GetChild(1).gameObject().activeSelf();
}

std::string CloneName(CaterpillarPart part) {
    return std::string(CaterpillarTemplateName(part)) + "(Clone)";
}

}  // namespace

void LossMoment::Awake() {
    ins = this;
}

void LossMoment::OnDestroy() {
    if (ins == this) ins = nullptr;
}

void LossMoment::OnEnable() {
    EventManager::StateEvent.Subscribe<&LossMoment::UpdateState>(this);
}

void LossMoment::OnDisable() {
    EventManager::StateEvent.Unsubscribe<&LossMoment::UpdateState>(this);
}

void LossMoment::UpdateState(GameState state) {
    if (state == GameState::fail) Begin();
    if (state == GameState::game) Clear();
}

void LossMoment::Begin() {
    Clear();
    showing_ = true;
    since_ = 0;
    hitStopLeft_ = kHitStopSeconds;
    lossFrame_ = engine::Time::frameCount();
    still_ = Motion::reduced();
    // The cube that saw the touch shows the killer's marker right after it raises the loss:
    // look for it in this frame's Update, before anything is drawn.
    snapshotDue_ = true;
    if (ringMaterial) ringMaterial->color = kFlash;
}

engine::Transform* LossMoment::FindKiller() {
    GameManager* gm = GameManager::instance;
    if (gm != nullptr && gm->enemyParent) {
        engine::Transform& enemies = *gm->enemyParent;
        for (int i = 0; i < enemies.childCount(); ++i)
            if (Marked(enemies.GetChild(i))) return &enemies.GetChild(i);
    }
    if (gm == nullptr) return nullptr;
    // A shot is known by its script: one that hits in its first step has no new name yet.
    for (engine::Transform* root : gm->gameObject().scene().roots())
        if (root->gameObject().GetComponent<EnemyAmmoScript>() != nullptr && Marked(*root))
            return root;
    return nullptr;
}

void LossMoment::Snapshot(engine::Transform& killer) {
    // A caterpillar is shown whole: head, body and tail stand side by side in the enemy list.
    engine::Transform* first = &killer;
    int parts = 1;
    const std::string& name = killer.gameObject().name;
    const int back = name == CloneName(CaterpillarPart::body)   ? 1
                     : name == CloneName(CaterpillarPart::tail) ? 2
                                                                : 0;
    engine::Transform* parent = killer.parent();
    if ((back > 0 || name == CloneName(CaterpillarPart::head)) && parent != nullptr) {
        const int head = killer.GetSiblingIndex() - back;
        if (head >= 0 && head + 2 < parent->childCount() &&
            parent->GetChild(head).gameObject().name == CloneName(CaterpillarPart::head)) {
            first = &parent->GetChild(head);
            parts = 3;
        }
    }
    engine::Transform& holder = *standIn;
    for (int k = 0; k < parts; ++k) {
        engine::Transform& part =
            parts == 1 ? killer : parent->GetChild(first->GetSiblingIndex() + k);
        CopyLook(part, holder, true);
    }
    if (ring) {
        const engine::Vec3 at = killer.position();
        ring->transform().SetPosition({at.x, kRingHeight, at.z});
        ring->SetActive(true);
    }
}

void LossMoment::CopyLook(engine::Transform& from, engine::Transform& into, bool isRoot) {
    engine::GameObject& o = from.gameObject();
    // The enemy itself is switched off by the rule; below it, only what was showing.
    if (!isRoot && !o.activeSelf()) return;
    if (auto* r = o.GetComponent<engine::MeshRenderer>();
        r != nullptr && r->enabled() && r->mesh() && r->sharedMaterial()) {
        engine::GameObject& copy = o.scene().CreateObject(o.name, &into);
        copy.transform().SetPosition(from.position());
        copy.transform().SetRotation(from.rotation());
        copy.transform().SetLocalScale(from.lossyScale());
        copy.AddComponent<engine::MeshRenderer>(r->mesh(), r->sharedMaterial());
    }
    for (int i = 0; i < from.childCount(); ++i) {
        engine::Transform& child = from.GetChild(i);
        if (!isRoot || i != 1 || !child.gameObject().activeSelf() || marker_) {
            CopyLook(child, into, false);
            continue;
        }
        // The killer's hit marker: drawn larger, on a pivot of its own that can bob.
        engine::GameObject& pivot = o.scene().CreateObject("Marker", standIn.get());
        pivot.transform().SetPosition(child.position());
        markerRest_ = child.position();
        marker_ = pivot.transform();
        CopyLook(child, pivot.transform(), false);
        pivot.transform().SetLocalScale(engine::Vec3::One() * kMarkerScale);
    }
}

void LossMoment::Clear() {
    showing_ = false;
    snapshotDue_ = false;
    hitStopLeft_ = 0;
    since_ = 0;
    marker_.reset();
    if (ring) ring->SetActive(false);
    if (!standIn) return;
    for (int i = 0; i < standIn->childCount(); ++i)
        engine::Destroy(standIn->GetChild(i).gameObject());
}

void LossMoment::Update() {
    if (!showing_) return;
    if (snapshotDue_) {
        snapshotDue_ = false;
        if (engine::Transform* killer = FindKiller(); killer != nullptr && standIn)
            Snapshot(*killer);
    }
    // The frame of the loss already ran its time before the loss came.
    if (engine::Time::frameCount() == lossFrame_) return;
    const float dt = engine::Time::deltaTime();
    since_ += dt;
    if (hitStopLeft_ > 0) {
        hitStopLeft_ -= dt;
        if (hitStopLeft_ <= 0) {
            hitStopLeft_ = 0;
            if (shake) shake->Shake(kShakeSeconds, kShakeAmplitude);
            if (ringMaterial) ringMaterial->color = kKillerRed;
        }
    }
    Animate();
}

void LossMoment::Animate() {
    if (still_ || hitStopLeft_ > 0) return;
    const float t = since_ - kHitStopSeconds;
    if (ring) {
        const float pulse = 1.0f + 0.12f * std::sin(t * 7.0f);
        ring->transform().SetLocalScale(engine::Vec3{pulse, 1, pulse});
    }
    if (engine::Transform* m = marker_.get())
        m->SetPosition(markerRest_ + engine::Vec3{0, 0.15f * std::sin(t * 5.0f), 0});
}

}  // namespace game
