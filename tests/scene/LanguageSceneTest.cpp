// The real main scene in each shipped language other than English: every text on every
// screen is one of its catalogue's translations (with its values filled in, or in capitals),
// so a label that bypasses the translation layer shows up as English and fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "engine/i18n/UpperCase.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Text.h"
#include "game/core/EncryptedPlayerPrefs.h"
#include "game/core/EventManager.h"
#include "game/core/GameManager.h"
#include "game/ui/FirstTimeHints.h"
#include "game/ui/PauseMenu.h"
#include "game/ui/UserInterface.h"
#include "scene/MainSceneFixture.h"
#include "support/Catalogue.h"
#include "support/Language.h"

using namespace game;

namespace {

std::vector<std::string> TranslatedLanguages() {
    std::vector<std::string> out = testsupport::Languages();
    out.erase(out.begin());  // English: its texts are the code's own
    return out;
}

/// A translation as a pattern: its placeholders stand for any value.
std::regex Pattern(const std::string& translation) {
    static const std::regex kSpecial(R"([.^$|()\[\]{}*+?\\])");
    static const std::regex kPlaceholder(R"(\\\{\d\\\})");
    const std::string escaped = std::regex_replace(translation, kSpecial, R"(\$&)");
    return std::regex(std::regex_replace(escaped, kPlaceholder, ".+"));
}

class LanguageSceneTest : public scenetest::MainSceneFixture,
                          public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override {
        MainSceneFixture::SetUp();
        language_.emplace(GetParam());
        ASSERT_EQ(language_->setup().language, GetParam()) << language_->setup().problem;
        const auto file = std::filesystem::path(POPFILL_SOURCE_DIR) / "po" / (GetParam() + ".po");
        for (const testsupport::Entry& e : testsupport::ReadCatalogue(file)) {
            for (const std::string& t : e.msgstr) {
                patterns_.push_back(Pattern(t));
                patterns_.push_back(Pattern(engine::UpperCase(t)));
            }
        }
        ASSERT_GT(patterns_.size(), 100u);
    }
    void TearDown() override {
        MainSceneFixture::TearDown();
        language_.reset();
    }

    void Load(int level) {
        EncryptedPlayerPrefs::InstallKeys();
        EncryptedPlayerPrefs::SetInt("game_count", 1);
        EncryptedPlayerPrefs::SetInt("level", level);
        engine.LoadSceneNow(0);
        Frames(10);
    }

    /// Every text of the scene, shown or not (a hidden one shows later as it is); returns how
    /// many there were.
    int ExpectTranslated(const std::string& moment) {
        SCOPED_TRACE(moment);
        static const std::regex kNumber(R"([0-9]+%?)");
        int seen = 0;
        std::function<void(engine::Transform&)> walk = [&](engine::Transform& t) {
            for (const engine::ui::Text* text : t.gameObject().GetComponents<engine::ui::Text>()) {
                if (text->text.empty() || std::regex_match(text->text, kNumber)) continue;
                ++seen;
                bool known = false;
                for (const std::regex& p : patterns_)
                    if ((known = std::regex_match(text->text, p))) break;
                EXPECT_TRUE(known)
                    << t.gameObject().name << " shows \"" << text->text
                    << "\", which is no translation of the " << GetParam() << " catalogue";
            }
            for (int i = 0; i < t.childCount(); ++i) walk(t.GetChild(i));
        };
        for (engine::Transform* root : engine.scene().roots()) walk(*root);
        return seen;
    }

    std::optional<testsupport::ScopedLanguage> language_;
    std::vector<std::regex> patterns_;
};

TEST_P(LanguageSceneTest, EveryTextOnEveryScreenComesFromTheCatalogue) {
    devMode = true;
    // A level whose enemy has its card up, with the settings open.
    const int pictures = [&] {
        Load(0);
        return GameManager::instance->pictureCount();
    }();
    int cardLevel = 1;
    while (EnemyCardsFor(cardLevel, pictures).empty()) ++cardLevel;
    for (const EnemyCard& card : EnemyCardsFor(cardLevel, pictures))
        engine::PlayerPrefs::DeleteKey(FirstTimeHints::SeenKey(EnemyKindName(card.kind)));
    Load(cardLevel);
    UserInterface::ins->Settings();
    Frames(15);
    ASSERT_TRUE(engine.scene().Find("Enemy Card")->activeInHierarchy());
    EXPECT_GE(ExpectTranslated("menu"), 20);

    // The developer panel with a message, the level in play, and the pause card.
    UserInterface::ins->toggleDebugPanelFunc();
    UserInterface::ins->enteredLevelFunc();
    EventManager::ins->UpdateStateRun(GameState::game);
    Frames(2);
    auto* pause = engine.scene().Find("Pause")->GetComponent<PauseMenu>();
    pause->Pause();
    Frames(2);
    pause->Sound();  // one switch off
    Frames(2);
    ExpectTranslated("developer panel, heads-up display and pause");
    pause->Resume();
    Frames(2);

    // The won screen with every praise word, and the lost one.
    GameManager::instance->showLightnings();
    Frames(40);
    engine::GameObject& done = *UserInterface::ins->done;
    for (const char* word : {"perfect!!", "excellent!!", "superb!!", "marvelous!!", "outstanding!!",
                             "exceptional!!", "magnificent!!", "wow!!", "good!!"}) {
        UserInterface::ins->effectsPerfect = {word};
        done.SetActive(false);
        done.SetActive(true);
        Frames(1);
        ExpectTranslated(std::string("done: ") + word);
    }
    Load(1);
    EventManager::ins->UpdateStateRun(GameState::game);
    GameManager::instance->Died();
    Frames(120);
    ExpectTranslated("fail");
}

INSTANTIATE_TEST_SUITE_P(Languages, LanguageSceneTest, ::testing::ValuesIn(TranslatedLanguages()),
                         testsupport::LanguageName);

}  // namespace
