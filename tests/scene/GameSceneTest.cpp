// The real main scene with real physics, the UI and scripted input, frame by frame.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/audio/AudioSystem.h"
#include "engine/input/InputSystem.h"
#include "engine/input/ScriptedInputBackend.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/AnalyticsClient.h"
#include "engine/platform/AttributionClient.h"
#include "engine/platform/RecordingAdClient.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/prefs/PrefsStore.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture2D.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/Engine.h"
#include "engine/time/Time.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "game/core/EncryptedPlayerPrefs.h"
#include "game/core/EventManager.h"
#include "game/core/GameManager.h"
#include "game/playfield/ColorReaderScript.h"
#include "game/playfield/CubeMover.h"
#include "game/playfield/InputController.h"
#include "game/scene/MainScene.h"
#include "game/services/InitChecker.h"
#include "game/services/Services.h"
#include "game/ui/FirstTimeHints.h"
#include "game/ui/UserInterface.h"
#include "scene/MainSceneFixture.h"

using namespace game;
using ::testing::ElementsAre;

namespace {

class GameSceneTest : public scenetest::MainSceneFixture {
protected:
    /// Holds a press at (x, y) (fractions of the screen) until the state changes or `frames` pass.
    void Hold(float x, float y, int frames) {
        scripted.Down(x, y);
        Frames(1);
        for (int i = 1; i < frames && state() == GameState::game; ++i) Frames(1);
        scripted.Up(x, y);
        Frames(2);
    }
    /// Loads the level counted from 0 as `level` and checks that every cube took the colour of
    /// its pixel, the black ones becoming walls that leave the grid.
    void ExpectCubesTakeTheirPixels(int level) {
        EncryptedPlayerPrefs::SetInt("game_count", 1);
        EncryptedPlayerPrefs::SetInt("level", level);
        engine.LoadSceneNow(0);
        Frames(10);
        const engine::Material* pic = picture();
        ASSERT_TRUE(pic && pic->mainTexture);
        const engine::Texture2D& tex = *pic->mainTexture;
        const int n = tex.width();
        int cells = 0, walls = 0;
        std::vector<engine::Transform*> stack(engine.scene().roots().begin(),
                                              engine.scene().roots().end());
        while (!stack.empty()) {
            engine::Transform* t = stack.back();
            stack.pop_back();
            for (int i = 0; i < t->childCount(); ++i) stack.push_back(&t->GetChild(i));
            if (t->gameObject().name != "Cube") continue;
            // The cube over pixel (col, row): the grid is centred on the origin, +Z up the picture.
            const engine::Vec3 p = t->position();
            const int col = static_cast<int>(std::floor(p.x + n * 0.5f));
            const int row = static_cast<int>(std::floor(p.z + n * 0.5f));
            const int index = ColorReaderScript::PaletteIndex(tex.GetPixel32(col, row));
            const auto* r = t->gameObject().GetComponent<engine::MeshRenderer>();
            if (index < 0) {
                ++walls;
                EXPECT_EQ(t->gameObject().tag, "outlineCube")
                    << "level " << level << " " << col << "," << row;
                EXPECT_EQ(t->gameObject().GetComponent<CubeMover>(), nullptr);
            } else {
                ++cells;
                EXPECT_EQ(r->sharedMaterial()->name, "palette " + std::to_string(index))
                    << "level " << level << " " << col << "," << row;
            }
        }
        EXPECT_EQ(cells + walls, n * n) << "level " << level;
        EXPECT_GT(walls, 4 * (n - 1)) << "the frame and the strokes are walls";
        const int expectedInGrid = cells;
        GameManager::instance->levelCubeCounterFunction();
        EXPECT_EQ(static_cast<int>(GameManager::instance->levelTotalCubeCounter), expectedInGrid)
            << "walls leave the grid and do not count";
    }
    const engine::Material* picture() {
        return engine.scene()
            .Find("Level Image")
            ->GetComponent<engine::MeshRenderer>()
            ->sharedMaterial()
            .get();
    }
    /// The middle of the UI element `name`, in screen pixels.
    engine::Vec2 CentreOf(const char* name) {
        const engine::GameObject* o = engine.scene().Find(name);
        EXPECT_NE(o, nullptr) << name;
        if (o == nullptr) return {};
        const engine::ScreenRect r = o->GetComponent<engine::ui::RectTransform>()->ScreenRect();
        return {r.x + r.width / 2, r.y + r.height / 2};
    }
    /// The progression events of the level counted from 0 as `level`, as "start", "fail"...
    std::vector<std::string> ProgressionOf(int level) const {
        std::vector<std::string> out;
        for (const auto& r : analytics.records) {
            if (r.kind != engine::AnalyticsRecord::Kind::progression || r.score != level) continue;
            out.push_back(r.status == engine::ProgressionStatus::start      ? "start"
                          : r.status == engine::ProgressionStatus::complete ? "complete"
                                                                            : "fail");
        }
        return out;
    }
};

TEST_F(GameSceneTest, FirstStartWritesTheDefaultsAndPlaysLevelZero) {
    engine.LoadSceneNow(0);
    Frames(10);
    EXPECT_EQ(EncryptedPlayerPrefs::GetInt("game_count"), 1);
    EXPECT_EQ(EncryptedPlayerPrefs::GetInt("level", -1), 0);
    EXPECT_EQ(EncryptedPlayerPrefs::GetString("sound"), "on");
    EXPECT_EQ(engine::PlayerPrefs::GetInt("enemy"), 1);
    EXPECT_EQ(state(), GameState::menu);
    EXPECT_EQ(picture(), GameManager::instance->levelImages[0].get());
    // The colour reader turned the picture's black strokes into outline cells and the rest
    // into coloured cells that stay in the grid.
    int outlines = 0;
    for (engine::Transform* root : engine.scene().roots())
        if (root->gameObject().name == "Levels")
            for (int i = 0; i < root->GetChild(0).childCount(); ++i)
                outlines += root->GetChild(0).GetChild(i).gameObject().tag == "outlineCube";
    EXPECT_GT(outlines, 0);
}

TEST_F(GameSceneTest, EveryCubeTakesTheColourOfItsPixelOnTheRealPictures) {
    for (int level : {0, 5, 16}) ExpectCubesTakeTheirPixels(level);
}

TEST_F(GameSceneTest, NothingIsDrawnThatOnlyRepaintsTheClearColour) {
    // An unlit opaque surface in the camera's clear colour adds a full-screen pass on a
    // software rasteriser and changes no pixel. Each theme sets both colours.
    for (int level : {0, 1, 2, 3}) {
        EncryptedPlayerPrefs::SetInt("game_count", 1);
        EncryptedPlayerPrefs::SetInt("level", level);
        engine.LoadSceneNow(0);
        Frames(10);
        const engine::Camera* cam = engine::Camera::main();
        ASSERT_NE(cam, nullptr);
        const engine::Color back = cam->backgroundColor;
        for (const engine::MeshRenderer* r : engine::MeshRenderer::liveRenderers()) {
            const engine::Material* m = r->sharedMaterial().get();
            if (!r->isActiveAndEnabled() || m == nullptr || !m->unlit || m->transparent) continue;
            const engine::Color c = m->color;
            EXPECT_FALSE(c.r == back.r && c.g == back.g && c.b == back.b)
                << "level " << level << ": '" << r->gameObject().name
                << "' repaints the clear colour";
        }
    }
}

/// The main scene built from the benchmarks' 64x64 picture, the largest size the game loads.
class LargePictureSceneTest : public GameSceneTest {
protected:
    void BuildScene(engine::Scene& s) override {
        const std::filesystem::path root = POPFILL_SOURCE_DIR;
        BuildMainScene(s, scenetest::SceneData{root / "assets", {}},
                       root / "bench" / "fixtures" / "pictures");
    }
};

TEST_F(LargePictureSceneTest, EveryCubeTakesTheColourOfItsPixelAt64x64) {
    ExpectCubesTakeTheirPixels(0);
}

TEST_F(GameSceneTest, AHoldFillsThePictureWinsAndTheNextSceneShowsTheNextPicture) {
    engine.LoadSceneNow(0);
    Frames(10);
    Hold(0.5f, 0.5f, 900);  // the first press starts the game and the hold at once
    EXPECT_EQ(state(), GameState::done);
    EXPECT_GE(GameManager::instance->screenFillRatio, 0.99f);
    EXPECT_EQ(EncryptedPlayerPrefs::GetInt("level"), 1);
    ASSERT_GE(attribution.records.size(), 2u);
    EXPECT_EQ(attribution.records[0].name, "Start");
    EXPECT_EQ(attribution.records[1].name, "Done");
    EXPECT_EQ(attribution.records[1].values[0],
              (std::pair<std::string, std::string>{"Level", "0"}));
    ASSERT_EQ(analytics.records.size(), 2u);
    EXPECT_EQ(analytics.records[1].status, engine::ProgressionStatus::complete);
    EXPECT_EQ(analytics.records[1].score, 0);
    const std::string praise =
        engine.scene().Find("Praise")->GetComponent<engine::ui::Text>()->text;
    EXPECT_THAT((std::vector<std::string>{"PERFECT!!", "EXCELLENT!!", "SUPERB!!", "MARVELOUS!!",
                                          "OUTSTANDING!!", "EXCEPTIONAL!!", "MAGNIFICENT!!",
                                          "WOW!!", "GOOD!!"}),
                ::testing::Contains(praise))
        << "the done screen shows a praise word";

    const engine::Material* first = picture();
    UserInterface::ins->Restart();
    Frames(10);
    EXPECT_EQ(state(), GameState::menu);
    EXPECT_NE(picture(), first);
    EXPECT_EQ(picture(), GameManager::instance->levelImages[1].get());
    EXPECT_EQ(GameManager::instance->currentLevel, 1);
}

TEST_F(GameSceneTest, APressBeforeTheColoursAreReadStillLeavesAWinnablePicture) {
    // The first press comes in the second frame, before the cubes have read their colours, so
    // the level is collected while the outline cells still sit in the grid.
    engine.LoadSceneNow(0);
    Frames(1);
    Hold(0.5f, 0.5f, 900);
    GameManager& gm = *GameManager::instance;
    EXPECT_EQ(state(), GameState::done) << "fill reached " << gm.screenFillRatio;
    int inGrid = 0;
    for (engine::Transform* root : engine.scene().roots())
        if (root->gameObject().name == "Levels")
            inGrid = root->GetChild(0).GetChild(0).childCount();
    EXPECT_EQ(gm.levelTotalCubeCounter, static_cast<float>(inGrid))
        << "only the picture's own cells count";
    for (const auto& cube : gm.cubes) {
        ASSERT_TRUE(cube);
        EXPECT_NE(cube->gameObject().tag, "outlineCube");
    }
}

TEST_F(GameSceneTest, PressesInTheBottomStripNeitherStartNorGrow) {
    engine.LoadSceneNow(0);
    Frames(10);
    scripted.Down(0.5f, 0.05f);
    Frames(5);
    scripted.Up(0.5f, 0.05f);
    Frames(2);
    EXPECT_EQ(state(), GameState::menu);
    scripted.Down(0.5f, 0.5f);
    Frames(2);
    EXPECT_EQ(state(), GameState::game);
}

TEST_F(GameSceneTest, AForcedFailThenARewardedContinueResumesWithoutRecollecting) {
    engine.LoadSceneNow(0);
    Frames(10);
    scripted.Down(0.5f, 0.5f);
    Frames(20);
    const auto cubes = GameManager::instance->cubes.size();
    ASSERT_GT(cubes, 0u);
    GameManager::instance->Died();  // as an enemy touching the growing shape would
    Frames(2);
    EXPECT_EQ(state(), GameState::fail);
    scripted.Up(0.5f, 0.5f);
    Frames(2);
    UserInterface::ins->WatchVideo();
    EXPECT_EQ(ads.CountOf("ShowRewardedVideo"), 1);
    ads.FireReward({"continue", 1}, "");
    Frames(2);
    EXPECT_EQ(state(), GameState::game);
    EXPECT_EQ(GameManager::instance->cubes.size(), cubes) << "a resume does not collect again";
    ASSERT_GE(attribution.records.size(), 3u);
    EXPECT_EQ(attribution.records.back().name, "Start");
}

TEST_F(GameSceneTest, InterstitialsArePacedOverManyRestarts) {
    engine.LoadSceneNow(0);
    Frames(3);
    for (int i = 0; i < 12; ++i) {
        UserInterface::ins->Restart();
        Frames(3);
    }
    EXPECT_EQ(ads.CountOf("ShowInterstitial"), 2) << "the 5th and 10th request show an ad";
}

// NEXT reloads the scene on the release of its tap. Whatever the pointer did until the next
// level's first frame was done on the done screen: taps queued behind that release belong to
// it. The frames after NEXT take 0.05 s, as a software renderer draws 1080x1920.
TEST_F(GameSceneTest, TapsQueuedBehindNextNeitherStartNorLoseTheNextLevel) {
    struct Case {
        const char* name;
        int taps;        // quick taps on NEXT, all in before the game's next frame
        bool heldAfter;  // and one more press that is still down
    };
    const Case cases[] = {
        {"one quick tap", 1, false},
        {"a double tap", 2, false},
        {"a tap and a press still held", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store.DeleteAll();
        FirstTimeHints::MarkEnemyCardsSeen();  // the wipe took the fixture's returning player
        analytics.records.clear();
        engine.LoadSceneNow(0);
        Frames(10);
        Hold(0.5f, 0.5f, 900);
        ASSERT_EQ(state(), GameState::done);
        Frames(3);
        const engine::Vec2 next = CentreOf("Next");
        for (int i = 0; i < c.taps; ++i) {
            scripted.DownAt(next);
            scripted.UpAt(next);
        }
        if (c.heldAfter) scripted.DownAt(next);
        for (int i = 0; i < 40; ++i) engine.Frame(0.05f);

        ASSERT_EQ(GameManager::instance->currentLevel, 1) << "NEXT leads to the next level";
        EXPECT_EQ(state(), GameState::menu);
        EXPECT_TRUE(ProgressionOf(1).empty()) << "the next level started or was lost untouched";
        EXPECT_FALSE(InputController::ins->touched);
        EXPECT_FALSE(InputController::ins->currentInstantiated);
        if (c.heldAfter) {
            scripted.UpAt(next);
            Frames(2);
            EXPECT_EQ(state(), GameState::menu) << "the release of a press from the done screen";
        }

        // A press made on the next level starts it and its first hold.
        scripted.Down(0.5f, 0.5f);
        Frames(1);
        EXPECT_EQ(state(), GameState::game);
        EXPECT_TRUE(InputController::ins->currentInstantiated);
        EXPECT_EQ(ProgressionOf(1), (std::vector<std::string>{"start"}));
        scripted.Up(0.5f, 0.5f);
        Frames(1);
    }
}

// A level's cubes are switched on during its first frame; a press in that very frame (a
// replay can make one) pops cubes in the next frame's physics steps, before their Start.
TEST_F(GameSceneTest, APressInALevelsFirstFramePopsCubesWhereTheyStand) {
    EncryptedPlayerPrefs::SetInt("game_count", 1);
    EncryptedPlayerPrefs::SetInt("level", 1);  // the sun: its bouncer starts in the middle
    engine.LoadSceneNow(0);
    std::vector<std::pair<engine::Ref<engine::Transform>, engine::Vec3>> rest;
    engine::Transform& grid = GameManager::instance->levels->GetChild(0).GetChild(0);
    for (int i = 0; i < grid.childCount(); ++i)
        rest.emplace_back(grid.GetChild(i), grid.GetChild(i).position());

    scripted.Down(0.5f, 0.2f);
    Frames(1);
    ASSERT_EQ(state(), GameState::game);
    scripted.Up(0.5f, 0.2f);
    Frames(5);
    EXPECT_EQ(state(), GameState::game) << "lost without an enemy near the press";
    int popped = 0;
    for (const auto& [cube, at] : rest) {
        ASSERT_TRUE(cube);
        if (cube->position().y < at.y + 0.25f) continue;
        ++popped;
        EXPECT_NEAR(cube->position().x, at.x, 1e-4f);
        EXPECT_NEAR(cube->position().z, at.z, 1e-4f);
        EXPECT_NEAR(cube->position().y, at.y + 0.5f, 1e-4f);
    }
    EXPECT_GT(popped, 0) << "the press popped nothing";
}

// A press on a button, the developer panel or any other UI element is the UI's, in every
// state and wherever on screen it is; a plain tap on the field in the menu still plays.
TEST_F(GameSceneTest, PressesOnTheUiNeverReachTheField) {
    enum class Screen { menu, settings, panel, playing, playingPanel, done, fail, noThanks };
    struct Case {
        const char* element;
        Screen screen;
        GameState during;  // the state while the press is held
    };
    const Case cases[] = {
        {"Settings", Screen::menu, GameState::menu},
        {"Sound", Screen::settings, GameState::menu},
        {"Developer", Screen::menu, GameState::menu},
        {"Developer Title", Screen::panel, GameState::menu},  // the panel's own background
        {"Level Field", Screen::panel, GameState::menu},
        {"Set Level", Screen::panel, GameState::menu},
        {"Developer", Screen::playing, GameState::game},
        {"Enemies Off", Screen::playingPanel, GameState::game},
        {"Next", Screen::done, GameState::done},
        {"Continue", Screen::fail, GameState::fail},
        {"No Thanks", Screen::noThanks, GameState::fail},
    };
    devMode = true;  // the developer button and panel are among the elements
    auto countCylinders = [&] {
        int n = 0;
        for (engine::Transform* root : engine.scene().roots())
            n += root->gameObject().name == "Cylinder(Clone)";
        return n;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        engine.LoadSceneNow(0);
        Frames(10);
        const bool playing = c.screen == Screen::playing || c.screen == Screen::playingPanel ||
                             c.screen == Screen::fail || c.screen == Screen::noThanks;
        if (playing) {
            scripted.Down(0.5f, 0.5f);
            Frames(2);
            scripted.Up(0.5f, 0.5f);
            Frames(2);
        }
        switch (c.screen) {
            case Screen::settings:
                UserInterface::ins->Settings();
                break;
            case Screen::panel:
            case Screen::playingPanel:
                UserInterface::ins->toggleDebugPanelFunc();
                break;
            case Screen::done:
                Hold(0.5f, 0.5f, 900);
                break;
            case Screen::fail:
            case Screen::noThanks:
                GameManager::instance->Died();
                break;
            default:
                break;
        }
        Frames(c.screen == Screen::noThanks ? 120 : 15);
        ASSERT_EQ(state(), c.during);
        const engine::GameObject* element = engine.scene().Find(c.element);
        ASSERT_TRUE(element != nullptr && element->activeInHierarchy());
        const int cylinders = countCylinders();

        const engine::Vec2 at = CentreOf(c.element);
        scripted.DownAt(at);
        Frames(1);
        EXPECT_TRUE(engine::UiSystem::IsPointerOverUi());
        EXPECT_EQ(state(), c.during);
        EXPECT_FALSE(InputController::ins->touched);
        EXPECT_EQ(countCylinders(), cylinders) << "a cylinder grew under the UI";
        scripted.UpAt(at);
        Frames(2);
    }

    engine.LoadSceneNow(0);
    Frames(10);
    scripted.Down(0.5f, 0.5f);
    Frames(1);
    EXPECT_EQ(state(), GameState::game);
    EXPECT_TRUE(InputController::ins->touched);
    EXPECT_EQ(countCylinders(), 1) << "the tap that starts the level begins its first hold";
}

}  // namespace
