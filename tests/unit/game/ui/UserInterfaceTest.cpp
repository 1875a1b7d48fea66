// The screens component in a small scene of its own: the screen per state and its side
// effects (reports, level advance, the no-thanks offer), the theme, praise words, the
// settings buttons and the developer keys and panel.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/platform/AnalyticsClient.h"
#include "engine/platform/AttributionClient.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/prefs/PrefsStore.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"
#include "game/core/DevMode.h"
#include "game/core/EncryptedPlayerPrefs.h"
#include "game/core/EventManager.h"
#include "game/core/GameManager.h"
#include "game/core/LevelRange.h"
#include "game/playfield/InputController.h"
#include "game/services/AdsController.h"
#include "game/services/InitChecker.h"
#include "game/services/Services.h"
#include "game/ui/UserInterface.h"

using engine::AnalyticsRecord;
using engine::AttributionRecord;
using engine::ProgressionStatus;
using game::EncryptedPlayerPrefs;
using game::EventManager;
using game::GameManager;
using game::GameState;
using game::InitChecker;
using game::UserInterface;
using ::testing::ElementsAre;

namespace {

// At this step 50 frames make one second, which the frame counts in the tests rely on.
constexpr float kDt = 0.02f;
constexpr int kThemeEntries = 5;

// Theme entry k is recognisable by its red channel.
engine::Color32 ThemeColor(int k, std::uint8_t channel) {
    return {static_cast<std::uint8_t>(10 * (k + 1)), channel, 0, 255};
}

// Requests a state from inside a frame, as the game's own components do.
class StateRequester : public engine::Component {
public:
    std::optional<GameState> pending;
    void Update() override {
        // The request is dropped after one frame whether or not a hub was there to take it, so a
        // state set by a test is sent at most once.
        if (pending && EventManager::ins != nullptr) EventManager::ins->UpdateStateRun(*pending);
        pending.reset();
    }
};

class UserInterfaceTest : public ::testing::Test {
protected:
    // The store and the keys come first because the first-run defaults are written through both.
    // Those defaults give the tests level 0 and both settings "on".
    void SetUp() override {
        engine::Time::Reset();
        engine::Input::SetFrame({});
        engine::PlayerPrefs::Install(&store);
        EncryptedPlayerPrefs::SetKeySource({});
        EncryptedPlayerPrefs::InstallKeys();
        EncryptedPlayerPrefs::WriteFirstRunDefaults();
        // These are static and would otherwise carry over: several tests compare the number of
        // interstitial requests with an exact count.
        InitChecker::initFinished = false;
        InitChecker::watched = 0;
        game::Services::analytics = &analytics;
        game::Services::attribution = &attribution;
        // The pictures need no content. Each is a separate object, and the theme test compares the
        // pointers.
        for (int k = 0; k < kThemeEntries; ++k) {
            topImages.push_back(std::make_shared<engine::Image>(1, 1));
            bottomImages.push_back(std::make_shared<engine::Image>(1, 1));
        }
        // Only registers the builder. It runs on every load, including a restart within a test, so
        // references into the scene are stale after a reload.
        eng.RegisterScene(0, [this](engine::Scene& s) { Build(s); });
    }
    // Takes back what is static and points into the fixture, and switches developer mode off,
    // which tests turn on and never turn off themselves.
    void TearDown() override {
        game::DevMode::SetEnabled(false);
        engine::Input::SetFrame({});
        game::Services::analytics = nullptr;
        game::Services::attribution = nullptr;
        InitChecker::initFinished = false;
        InitChecker::watched = 0;
        engine::PlayerPrefs::Install(nullptr);
        EncryptedPlayerPrefs::keys.clear();
    }

    engine::GameObject& Child(engine::Scene& s, const std::string& name,
                              engine::GameObject& parent) {
        return s.CreateObject(name, &parent.transform());
    }

    void Build(engine::Scene& s) {
        // Not the default menu, so that the hub's first-frame request for menu is announced.
        s.CreateObject("EventManager").AddComponent<EventManager>().currentState = GameState::pause;
        // Overwritten on each load, so the pointer refers to the requester of the latest scene.
        requester = &s.CreateObject("Requester").AddComponent<StateRequester>();
        auto& gmObject = s.CreateObject("GameManager");
        auto& gm = gmObject.AddComponent<GameManager>();
        auto& levels = s.CreateObject("levels");
        // The level flow finds its cubes along this path: levels, then a level, then its grid,
        // whose three children are the cubes counted in the tests.
        auto& grid = Child(s, "grid", Child(s, "level", levels));
        for (int i = 0; i < 3; ++i) Child(s, "cube" + std::to_string(i), grid);
        gm.levels = engine::Ref<engine::Transform>(levels.transform());
        s.CreateObject("Input").AddComponent<game::InputController>();

        auto& root = s.CreateObject("Canvas");
        auto& ui = root.AddComponent<UserInterface>();
        gm.ui = engine::Ref<UserInterface>(ui);
        ui.menu = Child(s, "menu", root);
        ui.game = Child(s, "game", root);
        ui.done = Child(s, "done", root);
        ui.fail = Child(s, "fail", root);
        // A child of the fail screen, so it can be seen only while that screen is shown. The tests
        // therefore read its own active flag.
        ui.noThanks = Child(s, "noThanks", *ui.fail);
        ui.noThanks->SetActive(false);
        ui.finishCam = Child(s, "finishCam", root);
        ui.finishCam->SetActive(false);
        ui.menuLevelText = Child(s, "levelText", *ui.menu).AddComponent<engine::ui::Text>();
        ui.menuLevelTextMenu = Child(s, "levelTextMenu", *ui.menu).AddComponent<engine::ui::Text>();
        // The order of the children matters: index 0 is the "on" indicator and index 1 the "off"
        // one.
        for (auto* button : {&ui.sound, &ui.vibration}) {
            *button = Child(s, "button", root);
            Child(s, "on", **button);
            Child(s, "off", **button);
        }
        for (auto* pin : {&ui.pin1, &ui.pin2, &ui.pin3}) {
            auto& rect = Child(s, "pin", root).AddComponent<engine::ui::RectTransform>();
            // With both anchors in the middle the offsets give a size of 80 by 40, so half the
            // width is the 40 that the menu test expects.
            rect.Set({0.5f, 0.5f}, {0.5f, 0.5f}, {-40, -20}, {40, 20});
            *pin = rect;
        }
        ui.pin1->gameObject().AddComponent<engine::ui::Image>();
        ui.settingsButtonAnimator = Child(s, "settings", root).AddComponent<engine::Animator>();
        ui.debugPanelObj = Child(s, "debugPanel", root);
        ui.enteredLevelTextObj = Child(s, "levelEntry", *ui.debugPanelObj);
        ui.enteredLevelTextObj->AddComponent<engine::ui::Text>();
        ui.enteredLevelMessage =
            Child(s, "levelMessage", *ui.debugPanelObj).AddComponent<engine::ui::Text>();
        ui.bottomGradent = Child(s, "bottom", root).AddComponent<engine::ui::Image>();
        ui.topGradient = Child(s, "top", root).AddComponent<engine::ui::Image>();
        ui.cam = s.CreateObject("Camera").AddComponent<engine::Camera>();
        // The materials belong to the fixture, so a test can read the colours the theme wrote
        // without searching the scene.
        ui.background = background;
        ui.grid = gridMaterial;
        ui.selected = selected;
        ui.topImages = topImages;
        ui.bottomImages = bottomImages;
        for (int k = 0; k < kThemeEntries; ++k) {
            ui.backgroundColors.push_back(ThemeColor(k, 1));
            ui.gridColors.push_back(ThemeColor(k, 2));
            ui.selectedColors.push_back(ThemeColor(k, 3));
        }
        // Created after the screens so that their first-frame steps run in the game's order.
        s.CreateObject("Ads").AddComponent<game::AdsController>();
    }

    /// Loads the scene and runs its first frame (the menu state arrives).
    UserInterface& Load() {
        eng.LoadSceneNow(0);
        // The load alone does not bring the menu: the hub requests it in the first frame.
        eng.Frame(kDt);
        return *UserInterface::ins;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) eng.Frame(kDt);
    }
    // Takes effect before it returns, so tests can check the result without running a frame.
    static void Request(GameState state) { EventManager::ins->UpdateStateRun(state); }
    // The fallback is a number no test expects, so a missing level cannot pass for a stored 0.
    static int StoredLevel() { return EncryptedPlayerPrefs::GetInt("level", -100); }

    engine::MemoryPrefsStore store;
    engine::RecordingAnalyticsClient analytics;
    engine::RecordingAttributionClient attribution;
    engine::MaterialPtr background = std::make_shared<engine::Material>();
    engine::MaterialPtr gridMaterial = std::make_shared<engine::Material>();
    engine::MaterialPtr selected = std::make_shared<engine::Material>();
    std::vector<engine::ImagePtr> topImages, bottomImages;
    StateRequester* requester = nullptr;
    // Declared last and so destroyed first, while the store, the recording clients and the
    // materials its components use are still alive.
    engine::Engine eng;
};

TEST_F(UserInterfaceTest, EachStateShowsItsScreenAndPauseShowsNone) {
    UserInterface& ui = Load();
    struct Row {
        GameState state;
        engine::GameObject* shown;
    };
    // Game appears twice to show that it can be entered from the menu and again from a fail. The
    // last row has no screen, so all four must be off.
    const Row rows[] = {
        {GameState::menu, ui.menu.get()}, {GameState::game, ui.game.get()},
        {GameState::fail, ui.fail.get()}, {GameState::game, ui.game.get()},
        {GameState::done, ui.done.get()}, {GameState::pause, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.state));
        // The first frame has already brought the menu, so that row checks the state as it was
        // loaded.
        if (row.state != GameState::menu) Request(row.state);
        for (engine::GameObject* screen :
             {ui.menu.get(), ui.game.get(), ui.done.get(), ui.fail.get()})
            EXPECT_EQ(screen->activeSelf(), screen == row.shown) << screen->name;
    }
}

// The stored level counts from 0 and the menu shows it from 1.
TEST_F(UserInterfaceTest, MenuShowsLevelPlusOneAndAWinIsReportedThenStored) {
    UserInterface& ui = Load();
    GameManager& gm = *GameManager::instance;
    EXPECT_EQ(ui.menuLevelText->text, "1");
    EXPECT_EQ(ui.menuLevelTextMenu->text, "1");
    EXPECT_EQ(analytics.startCount, 1);
    // Pins: both horizontal offsets at minus half the image width; vertical ones kept.
    EXPECT_FLOAT_EQ(ui.width, 40);
    for (auto* pin : {ui.pin1.get(), ui.pin2.get(), ui.pin3.get()}) {
        EXPECT_EQ(pin->offsetMin(), (engine::Vec2{-40, -20}));
        EXPECT_EQ(pin->offsetMax(), (engine::Vec2{-40, 20}));
    }

    // Set to false by hand so that the next check proves entering play turns input on.
    game::InputController::ins->canClick = false;
    Request(GameState::game);
    EXPECT_TRUE(game::InputController::ins->canClick);
    EXPECT_EQ(gm.cubes.size(), 3u);  // collected once play starts

    // The score is the current count over the total: 995 / 1000 is sent as "0.995".
    gm.levelTotalCubeCounter = 1000;
    gm.levelCurrentCubeCounter = 995;
    Request(GameState::done);
    // Done carries level 0 although the current level is 1 afterwards, so the win has to be
    // reported before the level advances. The whole list is compared, which also rules out extra
    // or repeated events.
    EXPECT_THAT(attribution.records,
                ElementsAre(AttributionRecord{"Start", {{"Level", "0"}}},
                            AttributionRecord{"Done", {{"Level", "0"}, {"Score", "0.995"}}}));
    EXPECT_THAT(
        analytics.records,
        ElementsAre(AnalyticsRecord::Progression(ProgressionStatus::start, "Level ", 0),
                    AnalyticsRecord::Progression(ProgressionStatus::complete, "Level ", 0)));
    EXPECT_EQ(gm.currentLevel, 1);
    EXPECT_EQ(StoredLevel(), 1);
    EXPECT_TRUE(ui.finishCam->activeSelf());
    EXPECT_EQ(InitChecker::watched, 1);  // the "Next" interstitial request
}

TEST_F(UserInterfaceTest, NoThanksShowsTwoSecondsAfterTheFailFrameUnlessTheGameResumes) {
    UserInterface& ui = Load();
    Request(GameState::game);
    // Sent from inside a frame because the two seconds are counted from there; a request made
    // between frames could shift the count by one.
    requester->pending = GameState::fail;
    Frames(1);  // the fail frame
    // With the fail frame as zero, 99 frames make 1.98 s and the offer is still hidden. The next
    // one completes 2.00 s.
    Frames(99);
    EXPECT_FALSE(ui.noThanks->activeSelf());
    Frames(1);
    EXPECT_TRUE(ui.noThanks->activeSelf());

    // A second loss, continued by the rewarded video before the offer shows.
    Request(GameState::game);
    EXPECT_FALSE(ui.noThanks->activeSelf());
    requester->pending = GameState::fail;
    // The fail frame and 49 more, about one second, so the offer is still pending when the game
    // resumes.
    Frames(50);
    GameManager::instance->Resume();
    // Four seconds, well past the moment when the offer would have come if the resume had not
    // cancelled it.
    Frames(200);
    EXPECT_FALSE(ui.noThanks->activeSelf());
    EXPECT_TRUE(ui.game->activeSelf());
    EXPECT_EQ(GameManager::instance->cubes.size(), 6u);  // two plays; not again on the resume
    ASSERT_FALSE(attribution.records.empty());
    // After the resume both services end on a start of level 0 and not on the loss.
    EXPECT_EQ(attribution.records.back(), (AttributionRecord{"Start", {{"Level", "0"}}}));
    EXPECT_EQ(analytics.records.back(),
              AnalyticsRecord::Progression(ProgressionStatus::start, "Level ", 0));
}

TEST_F(UserInterfaceTest, ThemeEntryIsTheLevelModuloTheColourCount) {
    // Stored before the load because the level flow reads it when it is created. With five
    // colours, level 7 gives entry 7 % 5 = 2.
    EncryptedPlayerPrefs::SetInt("level", 7);
    UserInterface& ui = Load();  // the level flow applies the theme at its creation
    // Checks all six targets, so a theme that changes only some of them fails. The camera must get
    // the same colour as the background material.
    const auto expectEntry = [&](int k) {
        EXPECT_EQ(engine::Color32::FromColor(background->GetColor("_BaseColor")), ThemeColor(k, 1));
        EXPECT_EQ(engine::Color32::FromColor(ui.cam->backgroundColor), ThemeColor(k, 1));
        EXPECT_EQ(engine::Color32::FromColor(gridMaterial->color), ThemeColor(k, 2));
        EXPECT_EQ(engine::Color32::FromColor(selected->GetColor("_BaseColor")), ThemeColor(k, 3));
        EXPECT_EQ(ui.topGradient->sprite, topImages[k]);
        EXPECT_EQ(ui.bottomGradent->sprite, bottomImages[k]);
    };
    {
        SCOPED_TRACE("level 7 at load");
        expectEntry(2);
    }
    // A level below 0 (developer key P at level 0) wraps to an existing entry.
    struct Row {
        int level, entry;
    };
    // The remainder in C++ keeps the sign: -1 % 5 and -6 % 5 are both -1, which is no valid index
    // and has to become 4. -5 % 5 is 0 and needs no shift.
    for (const Row row : {Row{0, 0}, Row{5, 0}, Row{9, 4}, Row{-1, 4}, Row{-6, 4}, Row{-5, 0}}) {
        SCOPED_TRACE(row.level);
        ui.ArrangeColors(row.level);
        expectEntry(row.entry);
    }
}

TEST_F(UserInterfaceTest, PraiseWordsComeOnceEachBeforeTheBuiltInPoolRefills) {
    UserInterface& ui = Load();
    std::set<std::string> seen;
    // Nine draws that fill a set of nine words prove that none repeats, whatever order they come
    // in.
    for (int i = 0; i < 9; ++i) seen.insert(ui.GetNextEffectPerfect());
    EXPECT_EQ(seen, (std::set<std::string>{"perfect!!", "excellent!!", "superb!!", "marvelous!!",
                                           "outstanding!!", "exceptional!!", "magnificent!!",
                                           "wow!!", "good!!"}));
    EXPECT_TRUE(ui.effectsPerfect.empty());
    // The pool is empty here, so this draw refills it with all nine words and takes one, which
    // leaves eight.
    EXPECT_TRUE(seen.count(ui.GetNextEffectPerfect()));
    EXPECT_EQ(ui.effectsPerfect.size(), 8u);

    // Words the scene supplied are drawn first.
    ui.effectsGood = {"meh"};
    EXPECT_EQ(ui.GetNextEffectGood(), "meh");
    std::set<std::string> good;
    // The supplied list is used up, so the built-in six take over. Six draws must again give six
    // different words.
    for (int i = 0; i < 6; ++i) good.insert(ui.GetNextEffectGood());
    EXPECT_EQ(good, (std::set<std::string>{"not cool", "ouchh", "loser", "focus on", "try harder",
                                           "not good"}));
}

TEST_F(UserInterfaceTest, SettingsButtonsToggleTheStoredValueAndTheirIndicator) {
    UserInterface& ui = Load();
    struct Row {
        const char* key;
        engine::GameObject* button;
        void (UserInterface::*toggle)();
    };
    for (const Row row : {Row{"sound", ui.sound.get(), &UserInterface::Sound},
                          Row{"vibration", ui.vibration.get(), &UserInterface::Vibration}}) {
        SCOPED_TRACE(row.key);
        // Index 1 is the "off" indicator, as the scene builder orders the children.
        engine::GameObject& offIndicator = row.button->transform().GetChild(1).gameObject();
        ASSERT_EQ(EncryptedPlayerPrefs::GetString(row.key), "on");
        (ui.*row.toggle)();
        EXPECT_EQ(EncryptedPlayerPrefs::GetString(row.key), "off");
        EXPECT_TRUE(offIndicator.activeSelf());
        (ui.*row.toggle)();
        EXPECT_EQ(EncryptedPlayerPrefs::GetString(row.key), "on");
        EXPECT_FALSE(offIndicator.activeSelf());
        // The menu reads the stored value back onto the indicator.
        (ui.*row.toggle)();
        // Made wrong on purpose: the stored value is "off" while the indicator says otherwise, so
        // only a fresh read of the store can put it right.
        offIndicator.SetActive(false);
        // The menu is already the current state and asking for it again would not be announced, so
        // another state has to come between.
        Request(GameState::pause);
        Request(GameState::menu);
        EXPECT_TRUE(offIndicator.activeSelf());
    }

    ui.Settings();
    EXPECT_TRUE(ui.settingsButtonAnimator->GetBool("open"));
    ui.Settings();
    EXPECT_FALSE(ui.settingsButtonAnimator->GetBool("open"));
}

// Each key acts on its own: N advances the level and restarts, R restarts again. That gives two
// interstitial requests but a single step from 3 to 4.
TEST_F(UserInterfaceTest, DeveloperKeysNAndRInOneFrameAdvanceAndRestartTwice) {
    game::DevMode::SetEnabled(true);
    EncryptedPlayerPrefs::SetInt("level", 3);
    Load().effectsGood = {"marker"};  // a fresh component after the reload has none
    engine::InputFrame keys;
    keys.keysDown = {engine::Key::N, engine::Key::R};
    engine::Input::SetFrame(keys);
    eng.Frame(kDt);  // the reload happens at the end of this frame
    // Cleared before the next frame, or the new scene would see both keys pressed and advance once
    // more.
    engine::Input::SetFrame({});
    EXPECT_EQ(InitChecker::watched, 2);  // two "No" interstitial requests
    EXPECT_EQ(StoredLevel(), 4);
    // The first frame of the reloaded scene, which brings the menu and its level text. Components
    // have to be fetched again through their static pointers from here on.
    eng.Frame(kDt);
    ASSERT_NE(GameManager::instance, nullptr);
    EXPECT_EQ(GameManager::instance->currentLevel, 4);
    ASSERT_NE(UserInterface::ins, nullptr);
    EXPECT_TRUE(UserInterface::ins->effectsGood.empty());
    EXPECT_EQ(UserInterface::ins->menuLevelText->text, "5");
    EXPECT_EQ(analytics.startCount, 1);  // once per process, not per load
}

TEST_F(UserInterfaceTest, WithoutDeveloperModeTheKeysNPAndRDoNothing) {
    EncryptedPlayerPrefs::SetInt("level", 3);
    UserInterface& ui = Load();
    ui.effectsGood = {"marker"};  // gone if the scene were reloaded
    for (engine::Key key : {engine::Key::N, engine::Key::P, engine::Key::R}) {
        engine::InputFrame keys;
        keys.keysDown = {key};
        engine::Input::SetFrame(keys);
        eng.Frame(kDt);
        engine::Input::SetFrame({});
        // A second frame without input gives a reload asked for in the first one time to show.
        eng.Frame(kDt);
    }
    EXPECT_EQ(StoredLevel(), 3);
    EXPECT_EQ(GameManager::instance->currentLevel, 3);
    EXPECT_EQ(InitChecker::watched, 0) << "no restart asked for an interstitial";
    // An equal address alone is weak proof, since a new component could be placed there. The
    // marker word below settles it.
    ASSERT_EQ(UserInterface::ins, &ui) << "the scene was not reloaded";
    EXPECT_EQ(ui.effectsGood, std::vector<std::string>{"marker"});
}

TEST_F(UserInterfaceTest, LevelStepsAndStoredLevelsStayInsideTheLevelRange) {
    enum class Step { next, previous, win };
    struct Row {
        std::int32_t stored;
        Step step;
        std::int32_t played, after;
    };
    constexpr std::int32_t kTop = game::kLastLevel;
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    // Each row gives the stored level, the step, the level played after loading and the level
    // stored after the step. With kMax stored, the load plays kTop and a win keeps kTop. Clamping
    // before the step also keeps kMax + 1 and kMin - 1 from overflowing.
    const Row rows[] = {
        {5, Step::next, 5, 6},
        {5, Step::previous, 5, 4},
        {5, Step::win, 5, 6},
        {0, Step::previous, 0, 0},
        {kTop - 1, Step::win, kTop - 1, kTop},
        {kTop, Step::next, kTop, kTop},
        {kTop, Step::win, kTop, kTop},
        // Stored by an older build outside the range: played from the nearest end.
        {kMax, Step::next, kTop, kTop},
        {kMax, Step::win, kTop, kTop},
        {kMin, Step::previous, 0, 0},
        {-1, Step::win, 0, 1},
    };
    game::DevMode::SetEnabled(true);  // N and P
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.stored) + " step " +
                     std::to_string(static_cast<int>(row.step)));
        EncryptedPlayerPrefs::SetInt("level", row.stored);
        // Every row loads the scene anew because the stored level is read at creation. The
        // reference is valid only for its own row.
        UserInterface& ui = Load();
        EXPECT_EQ(GameManager::instance->currentLevel, row.played);
        EXPECT_EQ(ui.menuLevelText->text, std::to_string(row.played + 1));
        if (row.step == Step::win) {
            // Goes through play first, as a real win does, so that the level is started before it
            // is done.
            Request(GameState::game);
            Request(GameState::done);
        } else {
            engine::InputFrame keys;
            keys.keysDown = {row.step == Step::next ? engine::Key::N : engine::Key::P};
            engine::Input::SetFrame(keys);
            // The key also restarts, so the scene is replaced at the end of this frame and ui must
            // not be used after it. Only the stored level is read below.
            eng.Frame(kDt);
            engine::Input::SetFrame({});
        }
        EXPECT_EQ(StoredLevel(), row.after);
    }
}

TEST_F(UserInterfaceTest, DeveloperPanelStoresALevelInRangeRefusesOtherTextAndWritesTheEnemyFlag) {
    UserInterface& ui = Load();
    auto* entry = ui.enteredLevelTextObj->GetComponent<engine::ui::Text>();
    // Differs from every accepted value, so a refused text that stored something anyway is
    // noticed.
    constexpr std::int32_t kBefore = 17;  // what a refused text leaves stored
    const std::string refused = "Type a level from 0 to 999999";
    struct Row {
        const char* text;
        std::int32_t stored;
        std::string message;
    };
    // Spaces around the number and a plus sign are accepted, but the text must be a number to its
    // end, so "3x" is refused. 2147483647 fits 32 bits and fails only the range, while 99999999999
    // does not even fit. The message names the level as the menu shows it, one higher than stored.
    const Row rows[] = {
        {"12", 12, "Stored 12: the next load plays level 13"},
        {" 7 ", 7, "Stored 7: the next load plays level 8"},
        {"+4", 4, "Stored 4: the next load plays level 5"},
        {"0", 0, "Stored 0: the next load plays level 1"},
        {"999999", 999999, "Stored 999999: the next load plays level 1000000"},
        {"abc", kBefore, refused},
        {"", kBefore, refused},
        {"3x", kBefore, refused},
        {"-1", kBefore, refused},
        {"1000000", kBefore, refused},
        {"2147483647", kBefore, refused},
        {"-2147483648", kBefore, refused},
        {"99999999999", kBefore, refused},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // Level and message are both reset for each row, so neither can be left over from the row
        // before.
        EncryptedPlayerPrefs::SetInt("level", kBefore);
        ui.enteredLevelMessage->text.clear();
        entry->text = row.text;
        ui.enteredLevelFunc();
        EXPECT_EQ(StoredLevel(), row.stored);
        EXPECT_EQ(ui.enteredLevelMessage->text, row.message) << "said on the panel itself";
    }
    ui.yesEnemyFunc();
    // The flag lives in the plain store, not the encrypted one. The fallback of -1 tells a missing
    // flag from a stored 0.
    EXPECT_EQ(engine::PlayerPrefs::GetInt("enemy", -1), 1);
    ui.noEnemyFunc();
    EXPECT_EQ(engine::PlayerPrefs::GetInt("enemy", -1), 0);

    // The scene builder leaves the panel active, so the first toggle hides it.
    ui.toggleDebugPanelFunc();
    EXPECT_FALSE(ui.debugPanelObj->activeSelf());
    ui.toggleDebugPanelFunc();
    EXPECT_TRUE(ui.debugPanelObj->activeSelf());

    ui.ResetGame();
    // The encrypted level is kept under its plain key name, so the raw store can show that it is
    // gone and not merely set to 0.
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("level"));
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("enemy"));
    // The count covers the whole test: only the reset asks for an interstitial, while storing a
    // level, writing the flag and toggling the panel do not.
    EXPECT_EQ(InitChecker::watched, 1);
}

}  // namespace
