#include "game/playfield/CubeMover.h"

#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "game/core/EventManager.h"
#include "game/core/GameManager.h"
#include "game/enemies/EnemyFollowingScript.h"
#include "game/playfield/InputController.h"
#include "game/services/VibrationController.h"

namespace game {
namespace {

constexpr float kPopHeight = 0.5f;
constexpr float kKnockedDownScale = 0.25f;
constexpr const char* kFollowingEnemyName = "EnemyFollowing";
// The knock-down cue floats just above the tops of popped cubes, so no neighbour hides it.
constexpr float kCueLift = 1.05f;

}  // namespace

void CubeMover::OnEnable() {
    EventManager::ColorEvent.Subscribe<&CubeMover::UpdateColor>(this);
}

void CubeMover::OnDisable() {
    EventManager::ColorEvent.Unsubscribe<&CubeMover::UpdateColor>(this);
}

void CubeMover::Awake() {
    // Not left to Start: a level's cubes are switched on during its first frame, so their
    // Start waits for the next one, whose physics steps run before it. A press in the level's
    // first frame pops cubes in those steps, and a cube without its resting place would jump
    // to the middle of the field, into whatever enemy stands there.
    if (auto* animator = gameObject().GetComponent<engine::Animator>()) anim = animator;
    firstPos = transform().position();
    // The colour event reaches every cube in every frame of a hold: no search per call.
    renderer_ = gameObject().GetComponent<engine::MeshRenderer>();
}

void CubeMover::UpdateColor(bool clicked, bool /*disableDeath*/) {
    const engine::MaterialPtr* chosen = &finishedColor;
    if (clicked && isCurrent) {
        chosen = &scaleUpColor;
    } else {
        isCurrent = false;
    }
    // A cube whose colour has not been read yet has no material to show; keep what it draws
    // rather than blanking it.
    if (!*chosen) return;
    engine::MeshRenderer* renderer = renderer_.get();
    if (renderer == nullptr) return;
    // Nearly every cube already shows its material; assigning it again would still drop a
    // copy the renderer made of its own, so only that case writes.
    if (renderer->sharedMaterial() == *chosen && !renderer->ownsMaterial()) return;
    renderer->SetSharedMaterial(*chosen);
}

void CubeMover::CloseAnimator() {
    if (anim) anim->SetEnabled(false);
}

void CubeMover::OnCollisionEnter(const engine::Collision& collision) {
    engine::GameObject* other = collision.gameObject;
    if (other == nullptr) return;

    if (other->CompareTag("cylinder") && once) {
        if (anim) {
            anim->SetEnabled(true);
            anim->SetTrigger("reset");
        }
        transform().SetPosition(firstPos + engine::Vec3{0, kPopHeight, 0});
        if (GameManager::instance != nullptr) GameManager::instance->IncreaseCount();
        isCurrent = true;
        once = false;
        enemyCanHit = true;
    }

    if (other->CompareTag("enemy") && enemyCanHit) {
        if (anim) anim->SetEnabled(false);
        transform().SetLocalScale({kKnockedDownScale, kKnockedDownScale, kKnockedDownScale});
        transform().SetPosition(firstPos);
        if (GameManager::instance != nullptr) GameManager::instance->DecreaseCount();
        once = true;
        enemyCanHit = false;
        if (knockDownCue)
            engine::Instantiate(*knockDownCue, firstPos + engine::Vec3{0, kCueLift, 0},
                                engine::Quat::Identity());

        if (isCurrent) {
            if (other->name == kFollowingEnemyName) {
                // Stop the follower where it is: first its body, then its steering script.
                if (auto* body = other->GetComponent<engine::Rigidbody>()) engine::Destroy(*body);
                if (auto* script = other->GetComponent<EnemyFollowingScript>())
                    engine::Destroy(*script);
            }
            if (VibrationController::ins != nullptr) VibrationController::ins->StopContinuous();
            if (InputController::ins != nullptr) InputController::ins->StopOverride();
            if (GameManager::instance != nullptr) GameManager::instance->Died();
            if (InputController::ins != nullptr) InputController::ins->canClick = false;
            // The enemy's hit marker.
            engine::Transform& enemy = other->transform();
            if (enemy.childCount() > 1) enemy.GetChild(1).gameObject().SetActive(true);
        }
    }
}

void CubeMover::OnTriggerEnter(engine::Collider& other) {
    const engine::GameObject& trigger = other.gameObject();

    if (trigger.CompareTag("finisher") && once) {
        if (anim) {
            anim->SetEnabled(true);
            anim->SetTrigger("reset");
        }
        transform().SetPosition(firstPos + engine::Vec3{0, kPopHeight, 0});
        isCurrent = true;
        once = false;
        enemyCanHit = true;
    }

    if (trigger.CompareTag("resetter")) {
        if (anim) anim->SetEnabled(false);
        transform().SetPosition(firstPos);
        if (GameManager::instance != nullptr) GameManager::instance->ResetCount();
        once = true;
        enemyCanHit = false;
    }
}

}  // namespace game
