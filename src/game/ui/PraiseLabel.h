#pragma once

#include "engine/scene/Component.h"

namespace game {

/// Puts the next praise word on its object's text each time the object is shown (the done
/// screen's headline).
class PraiseLabel : public engine::Component {
public:
    void OnEnable() override;
    bool WantsUpdate() const override { return false; }
};

}  // namespace game
