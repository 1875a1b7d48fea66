/*
 * Queues the current level's unseen enemy cards and shows them in turn on a timer. Start fills the
 * queue, ShowNext takes from its front, and Update calls ShowNext when the time runs out.
 * Dismissing or leaving the menu empties the queue and switches the root off.
 */
#include "game/ui/EnemyCards.h"

#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"
#include "game/core/EventManager.h"
#include "game/core/GameManager.h"

namespace game {

void EnemyCards::OnEnable() {
    EventManager::StateEvent.Subscribe<&EnemyCards::UpdateState>(this);
}

void EnemyCards::OnDisable() {
    EventManager::StateEvent.Unsubscribe<&EnemyCards::UpdateState>(this);
}

void EnemyCards::Start() {
    waiting_.clear();
    // The level flow has taken the level (stored or --level) by now: its Awake ran first.
    if (const GameManager* gm = GameManager::instance) {
        for (EnemyCard& card : EnemyCardsFor(gm->currentLevel, gm->pictureCount()))
            if (!FirstTimeHints::Seen(EnemyKindName(card.kind)))
                waiting_.push_back(std::move(card));
    }
    ShowNext();
}

void EnemyCards::Update() {
    left_ -= engine::Time::deltaTime();
    if (left_ <= 0) ShowNext();
}

void EnemyCards::Dismiss() {
    waiting_.clear();
    ShowNext();
}

void EnemyCards::ShowNext() {
    // Without a label or card object nothing is marked as seen, so those cards stay due.
    if (waiting_.empty() || !label || !card) {
        gameObject().SetActive(false);
        return;
    }
    card->SetActive(true);
    label->text = waiting_.front().text;
    FirstTimeHints::MarkSeen(EnemyKindName(waiting_.front().kind));
    // Last use of the front card: its text and kind must be read before this.
    waiting_.erase(waiting_.begin());
    left_ = showSeconds;
}

void EnemyCards::UpdateState(GameState state) {
    if (state == GameState::menu) return;
    waiting_.clear();
    gameObject().SetActive(false);
}

}  // namespace game
