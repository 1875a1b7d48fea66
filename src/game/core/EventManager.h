#pragma once

#include "engine/events/Event.h"
#include "engine/scene/Component.h"
#include "game/core/GameState.h"

namespace game {

/// Handler types of the hub's three events.
using UpdateState = engine::Delegate<GameState>;
using UpdateColor = engine::Delegate<bool, bool>;
using ResetEnemy = engine::Delegate<>;

/// The scene's one event hub: holds the current state and carries the class-wide events.
/// The events are static, so they exist before any hub and survive scene reloads.
class EventManager : public engine::Component {
public:
    static inline EventManager* ins = nullptr;

    GameState currentState = GameState::menu;

    /// A new state was entered.
    static inline engine::Event<GameState> StateEvent;
    /// Whether the shape is still growing (first flag); the second flag is always false.
    static inline engine::Event<bool, bool> ColorEvent;
    /// The enemies go back to their start after a level clean-up.
    static inline engine::Event<> ResetEnemyEvent;

    /// Records `state` and announces it; requesting the current state again does nothing.
    void UpdateStateRun(GameState state);
    /// Raises ColorEvent with (clicked, false): the second flag is not passed on.
    void ColorEventRun(bool clicked, bool disabled);
    void ResetEnemyRun();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
};

}  // namespace game
