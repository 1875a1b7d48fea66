// The game's event hub: state requests and the three class-wide events.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/scene/Engine.h"
#include "game/core/EventManager.h"

using namespace game;
using ::testing::ElementsAre;

namespace {

// Shared log of both watchers, so the order of entries across components can be checked. It is
// global and outlives a test, which is why SetUp empties it.
std::vector<std::string> seen;

class StateWatcher : public engine::Component {
public:
    // Together with `other`, this lets a handler deactivate a second subscriber while the event
    // that called it is still being raised.
    bool switchOffOther = false;
    engine::Ref<engine::GameObject> other;
    void OnEnable() override { EventManager::StateEvent.Subscribe<&StateWatcher::OnState>(this); }
    void OnDisable() override {
        EventManager::StateEvent.Unsubscribe<&StateWatcher::OnState>(this);
    }
    void OnState(GameState s) {
        // Logs the argument and the hub's own state side by side. Equal values prove that the hub
        // stores the new state before it raises the event. `ins` is dereferenced, so a hub must
        // exist whenever the event fires.
        seen.push_back(name() + ":" + ToString(s) +
                       " current=" + ToString(EventManager::ins->currentState));
        if (switchOffOther && other) other->SetActive(false);
    }
};

class ColorWatcher : public engine::Component {
public:
    void OnEnable() override { EventManager::ColorEvent.Subscribe<&ColorWatcher::OnColor>(this); }
    void OnDisable() override {
        EventManager::ColorEvent.Unsubscribe<&ColorWatcher::OnColor>(this);
    }
    void OnColor(bool clicked, bool disable) {
        seen.push_back(std::string("color ") + (clicked ? "1" : "0") + (disable ? "1" : "0"));
    }
};

class EventManagerTest : public ::testing::Test {
protected:
    void SetUp() override { seen.clear(); }
    void TearDown() override {
        // The scene goes first: clearing it runs OnDisable on each watcher and removes the hub.
        // The events are static, so a subscription left behind here would reach into the next
        // test.
        engine.scene().Clear();
        EXPECT_FALSE(EventManager::StateEvent.HasSubscribers()) << "disabled subscribers leave";
        EXPECT_FALSE(EventManager::ColorEvent.HasSubscribers());
        EXPECT_EQ(EventManager::ins, nullptr);
    }
    EventManager& MakeHub(GameState initial) {
        auto& hub = engine.scene().CreateObject("hub").AddComponent<EventManager>();
        // Written directly, not through UpdateStateRun, so setting up the initial state raises no
        // event.
        hub.currentState = initial;
        return hub;
    }
    engine::Engine engine;
};

TEST_F(EventManagerTest, FirstFrameRequestsMenu) {
    struct Case {
        GameState initial;
        std::vector<std::string> expected;
    };
    // The first frame requests menu. From menu that is no change and nothing is logged; from pause
    // or fail it gives one event.
    const Case cases[] = {
        {GameState::menu, {}},
        {GameState::pause, {"w:menu current=menu"}},
        {GameState::fail, {"w:menu current=menu"}},
    };
    for (const Case& c : cases) {
        seen.clear();
        engine.scene().Clear();
        EventManager& hub = MakeHub(c.initial);
        // Subscribes as soon as it is added, so it is already listening when the first frame makes
        // its request.
        engine.scene().CreateObject("w").AddComponent<StateWatcher>();
        EXPECT_EQ(EventManager::ins, &hub);
        engine.Frame(0.02f);
        EXPECT_EQ(seen, c.expected) << "initial " << ToString(c.initial);
        EXPECT_EQ(hub.currentState, GameState::menu);
    }
}

TEST_F(EventManagerTest, RequestingTheCurrentStateRaisesNothing) {
    EventManager& hub = MakeHub(GameState::menu);
    engine.scene().CreateObject("w").AddComponent<StateWatcher>();
    // Lets the first-frame request pass. The hub is at menu already, so this adds no entry before
    // the calls under test.
    engine.Frame(0.02f);
    hub.UpdateStateRun(GameState::game);
    hub.UpdateStateRun(GameState::fail);
    // Repeats the state just set and must add no entry: four requests, three events.
    hub.UpdateStateRun(GameState::fail);
    hub.UpdateStateRun(GameState::game);
    EXPECT_THAT(seen,
                ElementsAre("w:game current=game", "w:fail current=fail", "w:game current=game"));
}

TEST_F(EventManagerTest, ColorEventDropsTheSecondFlag) {
    EventManager& hub = MakeHub(GameState::menu);
    engine.scene().CreateObject("c").AddComponent<ColorWatcher>();
    // The second argument is true here, yet the handler must receive false, hence "00" and not
    // "01".
    hub.ColorEventRun(false, true);
    hub.ColorEventRun(true, false);
    hub.ResetEnemyRun();  // no subscribers: nothing
    EXPECT_THAT(seen, ElementsAre("color 00", "color 10"));
}

TEST_F(EventManagerTest, HandlerSwitchedOffDuringARaiseIsStillCalledThenNoLonger) {
    EventManager& hub = MakeHub(GameState::menu);
    auto& first = engine.scene().CreateObject("first").AddComponent<StateWatcher>();
    auto& secondObj = engine.scene().CreateObject("second");
    secondObj.AddComponent<StateWatcher>();
    // `first` subscribed earlier and is called earlier, so it deactivates `second` before that
    // one's turn. The raise in progress still reaches `second`.
    first.switchOffOther = true;
    first.other = secondObj;
    hub.UpdateStateRun(GameState::game);
    EXPECT_THAT(seen, ElementsAre("first:game current=game", "second:game current=game"));
    seen.clear();
    // Needs a state other than game, since a repeated request would raise nothing and the check
    // would prove little.
    hub.UpdateStateRun(GameState::done);
    EXPECT_THAT(seen, ElementsAre("first:done current=done"));
}

}  // namespace
