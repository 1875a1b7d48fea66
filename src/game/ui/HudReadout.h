#pragma once

#include "engine/scene/Component.h"
#include "engine/ui/Text.h"

namespace game {

/// The heads-up display's readouts during play: the fill beside the progress bar as a whole
/// percentage, and the level number. The percentage is the largest whole p with the fill
/// ratio at least p / 100 as the level flow compares it, so "60%" shows exactly when a
/// release removes an enemy at 0.6, and "99%" when it wins. It reads the level flow's ratio,
/// so the figure may follow it a frame later. Sits on the display's root, so it runs only
/// while a level is played; each frame it compares one number and writes the label only when
/// the shown value changes. Main thread.
class HudReadout : public engine::Component {
public:
    engine::Ref<engine::ui::Text> fillLabel;   // "42%"
    engine::Ref<engine::ui::Text> levelLabel;  // "LEVEL 3"

    /// The whole percentage shown for `ratio` (0 to 100; 0 for anything not finite).
    static int ShownPercent(float ratio);

    void OnEnable() override;
    void Update() override;

private:
    void ShowFill();
    int shown_ = -1;
};

}  // namespace game
