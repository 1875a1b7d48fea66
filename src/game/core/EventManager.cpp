/*
 * Relays game state, colour and enemy-reset events: each Run method raises its static event only
 * while someone subscribes, and ins points to the hub whose Awake ran last.
 */
#include "game/core/EventManager.h"

namespace game {

const char* ToString(GameState state) {
    switch (state) {
        case GameState::menu:
            return "menu";
        case GameState::game:
            return "game";
        case GameState::done:
            return "done";
        case GameState::fail:
            return "fail";
        case GameState::pause:
            return "pause";
    }
    return "unknown";
}

void EventManager::Awake() {
    ins = this;
}

void EventManager::Start() {
    // currentState already defaults to menu, so this raises StateEvent only if another state was
    // entered before Start.
    UpdateStateRun(GameState::menu);
}

void EventManager::OnDestroy() {
    // A hub from an unloaded scene must not be reachable any more.
    if (ins == this) ins = nullptr;
}

void EventManager::UpdateStateRun(GameState state) {
    if (state == currentState) return;
    // Stored before the raise, so a handler that reads currentState finds the new state.
    currentState = state;
    if (StateEvent.HasSubscribers()) StateEvent.Raise(state);
}

void EventManager::ColorEventRun(bool clicked, bool /*disabled*/) {
    if (ColorEvent.HasSubscribers()) ColorEvent.Raise(clicked, false);
}

void EventManager::ResetEnemyRun() {
    if (ResetEnemyEvent.HasSubscribers()) ResetEnemyEvent.Raise();
}

}  // namespace game
