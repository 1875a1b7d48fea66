#pragma once

#include "engine/scene/Component.h"

namespace game {

/// The animated hand on the first level (level 0) that shows how to play: press and hold. It
/// stays until the player's first hold begins, which it remembers ("hint_seen_hold"), so it
/// never comes back. Sits on the hand's root, which it switches off; while shown it checks
/// the input once a frame. Main thread.
class HoldHint : public engine::Component {
public:
    void Start() override;
    void Update() override;
};

}  // namespace game
