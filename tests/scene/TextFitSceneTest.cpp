// Every screen of the real main scene laid out by the UI system at a small and a large
// portrait phone and in a landscape window, in every language the game ships: each text the
// player can see lies inside the screen and off the board, as the real camera shows the board
// at that moment, and no translation is shrunk past reading to fit its place.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "engine/prefs/PlayerPrefs.h"
#include "engine/render/Camera.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Font.h"
#include "engine/ui/Text.h"
#include "game/core/EncryptedPlayerPrefs.h"
#include "game/core/EventManager.h"
#include "game/core/GameManager.h"
#include "game/core/LevelRange.h"
#include "game/ui/FirstTimeHints.h"
#include "game/ui/UserInterface.h"
#include "game/ui/PauseMenu.h"
#include "scene/MainSceneFixture.h"
#include "support/Language.h"

using namespace game;

namespace {

struct Size {
    int w, h;
};
constexpr Size kSizes[] = {{540, 960}, {1080, 1920}, {1280, 720}};

std::string Show(const engine::ScreenRect& r) {
    return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.width) +
           " x " + std::to_string(r.height) + ")";
}

bool Overlap(const engine::ScreenRect& a, const engine::ScreenRect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

class TextFitSceneTest : public scenetest::MainSceneFixture,
                         public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override {
        MainSceneFixture::SetUp();
        language_.emplace(GetParam());
        ASSERT_EQ(language_->setup().language, GetParam() == "en" ? "" : GetParam())
            << "the build's catalogue: " << language_->setup().problem;
    }
    void TearDown() override {
        MainSceneFixture::TearDown();
        language_.reset();
    }

    void Resize(Size s) {
        size = s;
        runtime.render().SetHeadlessScreenSize(s.w, s.h);
        scripted.SetScreenSize(s.w, s.h);
    }
    /// Builds the scene with `level` (counted from 0) stored and runs into its menu.
    GameManager& Load(int level) {
        EncryptedPlayerPrefs::InstallKeys();
        EncryptedPlayerPrefs::SetInt("game_count", 1);
        EncryptedPlayerPrefs::SetInt("level", level);
        engine.LoadSceneNow(0);
        Frames(10);
        return *GameManager::instance;
    }

    /// Where the board is on screen: the box around its cubes, their frame and the height a
    /// popped cube reaches, through the main camera as it stands now.
    engine::ScreenRect BoardOnScreen() const {
        float lo = std::numeric_limits<float>::max(), hi = -lo;
        std::function<void(engine::Transform&)> walk = [&](engine::Transform& t) {
            if (t.childCount() == 0) {
                lo = std::min({lo, t.position().x, t.position().z});
                hi = std::max({hi, t.position().x, t.position().z});
            }
            for (int i = 0; i < t.childCount(); ++i) walk(t.GetChild(i));
        };
        walk(GameManager::instance->levels->GetChild(0));
        lo -= 1.0f, hi += 1.0f;  // half a cube and the frame around the cells
        const engine::Camera* camera = engine::Camera::main();
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (float x : {lo, hi})
            for (float y : {-0.7f, 1.0f})
                for (float z : {lo, hi}) {
                    const engine::Vec3 p = camera->WorldToScreenPoint({x, y, z});
                    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
                    y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
                }
        return {x0, y0, x1 - x0, y1 - y0};
    }

    /// Checks every text drawn in the last frame; returns how many there were. `overBoard`:
    /// the screen is meant to cover the board (the pause card).
    int ExpectTextsFit(const std::string& screen, bool overBoard = false) {
        SCOPED_TRACE(screen + " at " + std::to_string(size.w) + "x" + std::to_string(size.h));
        const engine::ScreenRect board = BoardOnScreen();
        const float scale =
            engine.scene().Find("Canvas")->GetComponent<engine::ui::Canvas>()->scaleFactor();
        constexpr float kSlack = 0.5f;  // glyphs are placed on whole pixels
        int seen = 0;
        std::function<void(engine::Transform&)> walk = [&](engine::Transform& t) {
            if (!t.gameObject().activeInHierarchy()) return;
            for (const engine::ui::Text* text : t.gameObject().GetComponents<engine::ui::Text>()) {
                const engine::ScreenRect r = text->lastDrawnRect();
                if (text->text.empty() || r.width <= 0) continue;
                ++seen;
                const std::string what = t.gameObject().name + " \"" + text->text + "\" " + Show(r);
                EXPECT_TRUE(r.x >= -kSlack && r.y >= -kSlack &&
                            r.x + r.width <= static_cast<float>(size.w) + kSlack &&
                            r.y + r.height <= static_cast<float>(size.h) + kSlack)
                    << what << " runs off the screen";
                if (!overBoard) {
                    EXPECT_FALSE(Overlap(r, board)) << what << " covers the board " << Show(board);
                }
                // Every label may shrink to fit, but a text that needs to shrink past this
                // is too long for its place (the English praise words keep four fifths).
                constexpr float kLegible = 0.75f;
                EXPECT_GE(static_cast<float>(text->lastPixelSize()),
                          kLegible * static_cast<float>(text->PixelSize(scale)))
                    << what << " is drawn at " << text->lastPixelSize() << " px, made for "
                    << text->PixelSize(scale) << " px";
            }
            for (int i = 0; i < t.childCount(); ++i) walk(t.GetChild(i));
        };
        for (engine::Transform* root : engine.scene().roots()) walk(*root);
        return seen;
    }

    Size size{};
    std::optional<testsupport::ScopedLanguage> language_;
};

TEST_P(TextFitSceneTest, EveryScreensTextsLieOnScreenAndOffTheBoard) {
    // The widest card of any level (the looped ones too), and the level that shows it.
    const int pictures = Load(0).pictureCount();
    int cardLevel = 0, widest = 0;
    std::string longest;
    for (int level = 0; level < 2 * pictures; ++level) {
        for (const EnemyCard& card : EnemyCardsFor(level, pictures)) {
            const int width = engine::ui::FontLibrary::Measure(
                                  engine::ui::FontLibrary::DefaultFontFile(), card.text, 52)
                                  .x;
            if (width > widest) widest = width, longest = card.text, cardLevel = level;
        }
    }
    ASSERT_FALSE(longest.empty());

    for (const Size s : kSizes) {
        Resize(s);
        devMode = false;

        // The first level's menu, with its hand, and the settings open.
        Load(0);
        UserInterface::ins->Settings();
        Frames(15);
        EXPECT_GE(ExpectTextsFit("menu"), 4);

        // A level's menu with the longest first-time card.
        for (const EnemyCard& card : EnemyCardsFor(cardLevel, pictures))
            engine::PlayerPrefs::DeleteKey(FirstTimeHints::SeenKey(EnemyKindName(card.kind)));
        Load(cardLevel);
        ASSERT_TRUE(engine.scene().Find("Enemy Card")->activeInHierarchy());
        EXPECT_GE(ExpectTextsFit("enemy card \"" + longest + "\""), 1);

        // The last level (the longest number), then its play with three enemies, full, and
        // the tap-to-fill hint up.
        GameManager& gm = Load(kLastLevel);
        EXPECT_GE(ExpectTextsFit("menu of the last level"), 4);
        EventManager::ins->UpdateStateRun(GameState::game);
        gm.levelCurrentCubeCounter = gm.levelTotalCubeCounter;
        gm.taptofill->SetActive(true);
        Frames(2);
        EXPECT_EQ(engine.scene().Find("Fill Amount")->GetComponent<engine::ui::Text>()->text,
                  "100%");
        EXPECT_GE(ExpectTextsFit("heads-up display"), 3);

        // The pause card over the level, with a switch off.
        engine.scene().Find("Pause")->GetComponent<PauseMenu>()->Pause();
        Frames(2);
        engine.scene().Find("Pause")->GetComponent<PauseMenu>()->Sound();
        Frames(2);
        EXPECT_GE(ExpectTextsFit("pause", /*overBoard=*/true), 10);
        engine.scene().Find("Pause")->GetComponent<PauseMenu>()->Resume();
        Frames(2);

        // The won screen with every praise word, under the finish camera.
        gm.showLightnings();
        Frames(40);
        engine::GameObject& done = *UserInterface::ins->done;
        for (const char* word :
             {"perfect!!", "excellent!!", "superb!!", "marvelous!!", "outstanding!!",
              "exceptional!!", "magnificent!!", "wow!!", "good!!"}) {
            UserInterface::ins->effectsPerfect = {word};
            done.SetActive(false);
            done.SetActive(true);
            Frames(1);
            EXPECT_GE(ExpectTextsFit(std::string("done: ") + word), 2);
        }

        // The lost screen once NO THANKS is offered.
        Load(1);
        EventManager::ins->UpdateStateRun(GameState::game);
        GameManager::instance->Died();
        Frames(120);
        ASSERT_TRUE(UserInterface::ins->noThanks->activeInHierarchy());
        EXPECT_GE(ExpectTextsFit("fail"), 3);

        // The developer panel, for developers only, with its longest message.
        devMode = true;
        Load(0);
        UserInterface::ins->toggleDebugPanelFunc();
        engine.scene().Find("Level Field Text")->GetComponent<engine::ui::Text>()->text = "999999";
        UserInterface::ins->enteredLevelFunc();
        Frames(2);
        EXPECT_GE(ExpectTextsFit("developer panel"), 8);
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, TextFitSceneTest, ::testing::ValuesIn(testsupport::Languages()),
                         testsupport::LanguageName);

}  // namespace
