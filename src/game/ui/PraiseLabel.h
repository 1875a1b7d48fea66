#pragma once

#include "engine/scene/Component.h"
#include "engine/ui/Text.h"

namespace game {

/// Puts the next praise word on its object's text each time the object is shown (the done
/// screen's headline), and the same word on `shadow`, a light copy drawn under it so that
/// the word reads on every theme and over whatever the finish shows behind it.
class PraiseLabel : public engine::Component {
public:
    engine::Ref<engine::ui::Text> shadow;

    void OnEnable() override;
    bool WantsUpdate() const override { return false; }
};

}  // namespace game
