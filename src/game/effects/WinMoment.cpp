/*
 * Answers the `done` state with confetti and a row of stars. UpdateState fires the confetti, then
 * passes one star count to both LayOutStars, which shows and places the stars, and LightStars, a
 * routine that triggers them in turn. It reacts only between OnEnable and OnDisable, where the
 * state event is subscribed.
 */
#include "game/effects/WinMoment.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "game/core/EventManager.h"
#include "game/core/GameManager.h"
#include "game/core/Motion.h"

namespace game {

void WinMoment::OnEnable() {
    EventManager::StateEvent.Subscribe<&WinMoment::UpdateState>(this);
}

void WinMoment::OnDisable() {
    EventManager::StateEvent.Unsubscribe<&WinMoment::UpdateState>(this);
}

int WinMoment::StarCount() {
    // A win passes every threshold, so every removable enemy of the level is beaten by now.
    const GameManager* gm = GameManager::instance;
    return gm != nullptr ? std::clamp(gm->LevelSlotCount(), 0, 3) : 0;
}

void WinMoment::UpdateState(GameState state) {
    if (state != GameState::done) return;
    if (!Motion::reduced())
        for (const auto& system : confetti)
            if (engine::ParticleSystem* s = system.get())
                for (const Cannon& c : cannons) s->Emit(confettiPerCannon, c.origin, c.direction);
    const int count = StarCount();
    LayOutStars(count);
    // A second win while stars are still lighting would otherwise leave two routines running over
    // the same row.
    if (lighting_) StopRoutine(lighting_);
    if (count > 0) lighting_ = StartRoutine(LightStars(count));
}

void WinMoment::LayOutStars(int count) {
    engine::Transform* row = stars.get();
    if (row == nullptr) return;
    for (int k = 0; k < row->childCount(); ++k) {
        engine::GameObject& star = row->GetChild(k).gameObject();
        star.SetActive(k < count);
        if (k >= count) continue;
        if (auto* rt = star.GetComponent<engine::ui::RectTransform>()) {
            // Centre of the k-th of `count` equal columns: three stars stand at 1/6, 1/2 and 5/6,
            // a single one at 1/2.
            const float c = (static_cast<float>(k) + 0.5f) / static_cast<float>(count);
            rt->anchorMin = {c, 0.5f};
            rt->anchorMax = {c, 0.5f};
        }
    }
}

engine::Routine WinMoment::LightStars(int count) {
    co_await engine::WaitSeconds{kFirstStarDelay};
    for (int k = 0; k < count; ++k) {
        if (k > 0) co_await engine::WaitSeconds{kStarInterval};
        // Looked up again after each wait, as the row may be gone by then or have fewer children
        // than `count`.
        engine::Transform* row = stars.get();
        if (row == nullptr || k >= row->childCount()) co_return;
        if (auto* a = row->GetChild(k).gameObject().GetComponent<engine::Animator>())
            a->SetTrigger("done");
    }
}

}  // namespace game
