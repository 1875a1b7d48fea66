#include "game/ui/PraiseLabel.h"

#include "engine/i18n/Translate.h"
#include "engine/i18n/UpperCase.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Text.h"
#include "game/ui/UserInterface.h"

namespace game {

void PraiseLabel::OnEnable() {
    auto* text = gameObject().GetComponent<engine::ui::Text>();
    if (text == nullptr || UserInterface::ins == nullptr) return;
    // Drawn in capitals, as every headline is: in the player's language, letter by letter in
    // UTF-8 ("GROSSARTIG!!", "¡MAGNÍFICO!").
    const std::string word =
        engine::UpperCase(engine::Tr(UserInterface::ins->GetNextEffectPerfect()));
    text->text = word;
    if (engine::ui::Text* under = shadow.get()) under->text = word;
}

}  // namespace game
