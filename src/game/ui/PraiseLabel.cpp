#include "game/ui/PraiseLabel.h"

#include <cctype>

#include "engine/scene/GameObject.h"
#include "engine/ui/Text.h"
#include "game/ui/UserInterface.h"

namespace game {

void PraiseLabel::OnEnable() {
    auto* text = gameObject().GetComponent<engine::ui::Text>();
    if (text == nullptr || UserInterface::ins == nullptr) return;
    std::string word = UserInterface::ins->GetNextEffectPerfect();
    for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    text->text = word;
    if (engine::ui::Text* under = shadow.get()) under->text = word;
}

}  // namespace game
