// Animator state machine, clip sampling and clip events, driven by the engine's frames.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/anim/AnimationEventReceiver.h"
#include "engine/anim/Animator.h"
#include "engine/log/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

using namespace engine;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Plays small clips, built in code, through the engine's own frames and compares the transforms,
// colours and active flags they write with values worked out by hand. Controllers hold the states
// and transitions, an Animator on a scene object runs one of them, and a Receiver on the same
// object records the clip events. Each frame advances 0.05 s, so keys at 0.1 and 0.2 s fall on the
// second and fourth frame of a clip. The fixture collects log lines as well, because an unknown
// path, event or trigger is logged rather than thrown.
constexpr float kDt = 0.05f;

/// Counts the clip events it receives; knows "Pop" and "DisableSelf".
class Receiver : public Component, public AnimationEventReceiver {
public:
    // In order of arrival, handled names only.
    std::vector<std::string> calls;
    // The result tells the sender whether the name was known; an event that no receiver takes ends
    // up in the log.
    bool OnAnimationEvent(const std::string& name) override {
        if (name == "Pop") {
            calls.push_back(name);
            return true;
        }
        if (name == "DisableSelf") {
            calls.push_back(name);
            // Switches the object off from inside the animator's own update, which must cope with
            // its object going inactive halfway through a frame.
            gameObject().SetActive(false);
            return true;
        }
        return false;
    }
};

class AnimatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Time is shared by the whole process, so each test starts it afresh.
        Time::Reset();
        Logger::SetEchoToStderr(false);
        // The view is copied into a string, as it need not stay valid after the call.
        Logger::SetSink([this](std::string_view l) { logLines.emplace_back(l); });
    }
    void TearDown() override {
        // The sink refers to this fixture, so it must be gone before `logLines` is destroyed.
        Logger::SetSink(nullptr);
        Logger::SetEchoToStderr(true);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Frame(kDt);
    }

    /// Idle (no clip) → "Pop" on the trigger "reset": a scale punch 1 → 1.5 → 1 over 0.2 s,
    /// with the event "Pop" at its end.
    static AnimatorControllerPtr PopController() {
        auto clip = std::make_shared<AnimationClip>("pop");
        // The empty path means the animator's own object; other paths name children below it.
        clip->AddLocalScale("", {{0, {1, 1, 1}}, {0.1f, {1.5f, 1.5f, 1.5f}}, {0.2f, {1, 1, 1}}})
            .AddEvent(0.2f, "Pop");
        auto c = std::make_shared<AnimatorController>();
        // Added first, and so the state an animator starts in when no default is set.
        c->AddState("Idle");
        c->AddState("Pop", clip);
        // Any state includes "Pop" itself, which is what lets the trigger restart a clip that is
        // playing or finished.
        c->AddAnyStateTransition("Pop", AnimatorCondition::Trigger("reset"));
        return c;
    }

    Engine engine;
    // Refers into `engine`, so it has to be declared after it.
    Scene& scene = engine.scene();
    std::vector<std::string> logLines;
};

TEST_F(AnimatorTest, CurvesInterpolateLinearSmoothAndHeld) {
    struct Case {
        Interpolation interpolation;
        float t, expected;
    };
    // At 0.125 a quarter of the way from 2 to 10 is done: linear gives 2 + 8 * 0.25 = 4; smooth
    // eases the quarter to 0.15625 and gives 3.25. At 0.75 smooth is halfway from 10 to 4, which
    // is 7. Constant holds 10 right up to the last key, and times outside the keys take the
    // nearest end value.
    const Case cases[] = {
        // Keys (given out of order): 0 → 2, 0.5 → 10, 1 → 4.
        {Interpolation::linear, -1, 2},         {Interpolation::linear, 0.125f, 4},
        {Interpolation::smooth, 0.125f, 3.25f}, {Interpolation::smooth, 0.75f, 7},
        {Interpolation::constant, 0.99f, 10},   {Interpolation::linear, 5, 4},
    };
    for (const Case& c : cases) {
        AnimationClip clip("c");
        clip.AddLocalPosition("", {{1, {4, 0, 0}}, {0, {2, 0, 0}}, {0.5f, {10, 0, 0}}},
                              c.interpolation);
        // Element 0 is the x component, the only one the keys change.
        EXPECT_FLOAT_EQ(clip.curves()[0].Evaluate(c.t)[0], c.expected)
            << static_cast<int>(c.interpolation) << " at " << c.t;
    }
}

TEST_F(AnimatorTest, TriggerPlaysTheClipAtKnownTimesAndCallsItsEventOnce) {
    GameObject& cube = scene.CreateObject("cube");
    auto& anim = cube.AddComponent<Animator>(PopController());
    // Clip events are delivered to the components on the animator's object.
    auto& rx = cube.AddComponent<Receiver>();
    Frames(3);
    EXPECT_EQ(anim.currentStateName(), "Idle");
    EXPECT_EQ(cube.transform().localScale(), Vec3::One())
        << "a state without a clip writes nothing";

    anim.SetTrigger("reset");
    // The frame that takes the transition also advances the clip, so the first value is 1.25 at
    // 0.05 s and not 1. The clip ends on the fourth frame; the last two show that it holds.
    const float expected[] = {1.25f, 1.5f, 1.25f, 1.0f, 1.0f, 1.0f};
    for (float e : expected) {
        Frames(1);
        EXPECT_NEAR(cube.transform().localScale().x, e, 1e-4) << "at " << anim.stateTime();
    }
    EXPECT_EQ(anim.currentStateName(), "Pop");
    EXPECT_TRUE(anim.stateFinished());
    EXPECT_FALSE(anim.IsTriggerSet("reset")) << "the transition consumed the trigger";
    // Six frames ran, two of them past the event's time, and it still fired once.
    EXPECT_THAT(rx.calls, ElementsAre("Pop"));

    // A finished clip leaves the scale to the game (a knocked-down cube keeps its 0.25).
    cube.transform().SetLocalScale({0.25f, 0.25f, 0.25f});
    Frames(2);
    EXPECT_FLOAT_EQ(cube.transform().localScale().x, 0.25f);

    // The same trigger restarts the clip from the pop state itself.
    anim.SetTrigger("reset");
    // 0.1 s into the new run, at its peak; the next two frames reach the end and the event again.
    Frames(2);
    EXPECT_NEAR(cube.transform().localScale().x, 1.5f, 1e-4);
    Frames(2);
    EXPECT_THAT(rx.calls, ElementsAre("Pop", "Pop"));
    EXPECT_TRUE(logLines.empty());
}

TEST_F(AnimatorTest, DisabledAnimatorIsFrozenAndKeepsItsTrigger) {
    GameObject& cube = scene.CreateObject("cube");
    auto& anim = cube.AddComponent<Animator>(PopController());
    anim.SetTrigger("reset");
    Frames(1);
    ASSERT_NEAR(cube.transform().localScale().x, 1.25f, 1e-4);
    anim.SetEnabled(false);
    // 0.2 s, enough to finish the clip if it were running.
    Frames(4);
    EXPECT_NEAR(cube.transform().localScale().x, 1.25f, 1e-4);
    EXPECT_FLOAT_EQ(anim.stateTime(), kDt);

    // Set while disabled: it waits for the animator to come back.
    anim.SetTrigger("reset");
    Frames(2);
    EXPECT_TRUE(anim.IsTriggerSet("reset"));
    anim.SetEnabled(true);
    Frames(1);
    // Restarted at 0 and then advanced by one frame; carrying on from the old time would give 0.1.
    EXPECT_FLOAT_EQ(anim.stateTime(), kDt) << "restarted by the waiting trigger";
    EXPECT_FALSE(anim.IsTriggerSet("reset"));
}

TEST_F(AnimatorTest, BoolOpensAndClosesAPanelWithoutRestartingEveryFrame) {
    // The animator sits on the settings button and slides its child panel.
    GameObject& button = scene.CreateObject("settings");
    GameObject& panel = scene.CreateObject("panel", &button.transform());
    auto& rt = panel.AddComponent<ui::RectTransform>();
    auto open = std::make_shared<AnimationClip>("open");
    // The path starts at the object that carries the animator, so this moves the button's child
    // and not the button.
    open->AddAnchoredPosition("panel", {{0, {0, 0}}, {0.2f, {-400, 0}}});
    auto close = std::make_shared<AnimationClip>("close");
    close->AddAnchoredPosition("panel", {{0, {-400, 0}}, {0.2f, {0, 0}}});
    auto c = std::make_shared<AnimatorController>();
    c->AddState("Closed");
    c->AddState("Open", open);
    c->AddState("Closing", close);
    // The bool stays true while the panel is open, so this condition keeps holding in "Open" as
    // well; the state must not enter itself again on each frame.
    c->AddAnyStateTransition("Open", AnimatorCondition::Bool("open", true));
    c->AddTransition("Open", "Closing", AnimatorCondition::Bool("open", false));
    // Follows the end of the clip without any help from the game.
    c->AddTransition("Closing", "Closed", AnimatorCondition::Finished());
    auto& anim = button.AddComponent<Animator>(c);

    anim.SetBool("open", true);
    EXPECT_TRUE(anim.GetBool("open"));
    Frames(2);
    EXPECT_NEAR(rt.anchoredPosition.x, -200, 1e-3);
    // 0.3 s in all, past the clip's 0.2 s, so a restart would show as a position short of -400.
    Frames(4);
    EXPECT_EQ(anim.currentStateName(), "Open");
    EXPECT_NEAR(rt.anchoredPosition.x, -400, 1e-3);
    EXPECT_NEAR(anim.stateTime(), 0.2f, 1e-5) << "the held bool does not restart the clip";

    anim.SetBool("open", false);
    Frames(1);
    EXPECT_EQ(anim.currentStateName(), "Closing");
    // A quarter of the way back from -400 to 0.
    EXPECT_NEAR(rt.anchoredPosition.x, -300, 1e-3);
    Frames(4);
    EXPECT_NEAR(rt.anchoredPosition.x, 0, 1e-3);
    // A finished clip's transition is taken on a later frame than the one that reaches the end, so
    // "Closed" needs more than the clip's four frames.
    Frames(1);
    EXPECT_EQ(anim.currentStateName(), "Closed");
    EXPECT_TRUE(logLines.empty());
}

TEST_F(AnimatorTest, StarFadesAndHidesItselfThroughItsEvent) {
    // Scale up, fade the image out, then the event hides the star.
    GameObject& star = scene.CreateObject("star");
    auto& image = star.AddComponent<ui::Image>();
    auto clip = std::make_shared<AnimationClip>("done");
    // Smooth easing passes through the middle at half time, so the scale is 1.5 after 0.1 s, just
    // as it would be with linear keys.
    clip->AddLocalScale("", {{0, {1, 1, 1}}, {0.2f, {2, 2, 2}}}, Interpolation::smooth)
        .AddColor("", {{0, Color(1, 1, 0, 1)}, {0.2f, Color(1, 1, 0, 0)}})
        .AddEvent(0.2f, "DisableSelf");
    auto c = std::make_shared<AnimatorController>();
    c->AddState("Idle");
    c->AddState("Done", clip);
    c->AddTransition("Idle", "Done", AnimatorCondition::Trigger("done"));
    auto& anim = star.AddComponent<Animator>(c);
    auto& rx = star.AddComponent<Receiver>();
    anim.SetTrigger("done");
    Frames(2);
    EXPECT_NEAR(image.color.a, 0.5f, 1e-4);
    EXPECT_NEAR(star.transform().localScale().x, 1.5f, 1e-4);
    Frames(2);
    EXPECT_FALSE(star.activeSelf());
    // The clip's last values are written although its event switches the object off in that same
    // frame.
    EXPECT_NEAR(image.color.a, 0, 1e-4);
    EXPECT_THAT(rx.calls, ElementsAre("DisableSelf"));
    // Active again, the animator is still in the finished state and must not repeat its last
    // event.
    star.SetActive(true);
    Frames(3);
    EXPECT_THAT(rx.calls, ElementsAre("DisableSelf")) << "a finished clip fires nothing more";
}

TEST_F(AnimatorTest, LoopsFireEventsEveryPassAndUnknownNamesLogOnce) {
    GameObject& fx = scene.CreateObject("fx");
    auto clip = std::make_shared<AnimationClip>("spin");
    clip->AddLocalEulerAngles("", {{0, {0, 0, 0}}, {0.2f, {0, 90, 0}}})
        .AddEvent(0.1f, "Pop")
        .AddEvent(0.15f, "Nope");
    auto c = std::make_shared<AnimatorController>();
    c->AddState("Spin", clip, /*loop=*/true);
    auto& anim = fx.AddComponent<Animator>(c);
    auto& rx = fx.AddComponent<Receiver>();
    Frames(9);  // 0.45 s: passes at 0.1, 0.3 (and 0.5 not yet)
    EXPECT_EQ(rx.calls.size(), 2u);
    // 0.45 s is two passes of 0.2 s and 0.05 s of the third, which also puts the turn at a quarter
    // of 90 degrees.
    EXPECT_NEAR(anim.stateTime(), 0.05f, 1e-4);
    EXPECT_NEAR(fx.transform().localEulerAngles().y, 22.5f, 1e-2);
    anim.Advance(1.0f);  // a long frame: the skipped passes fire once, not five times
    // From 0.05 s into a pass, 1.0 s goes past the event's time five times, yet only two more
    // calls arrive.
    EXPECT_EQ(rx.calls.size(), 4u);

    anim.SetTrigger("nothing");
    anim.SetTrigger("nothing");
    // "Nope" came up in several passes and the trigger was set twice, but each name is logged
    // once. ASSERT, because the lines are indexed below.
    ASSERT_EQ(logLines.size(), 2u);
    EXPECT_THAT(logLines[0], HasSubstr("event 'Nope' of clip 'spin' on 'fx'"));
    EXPECT_THAT(logLines[1], HasSubstr("no trigger 'nothing'"));
}

TEST_F(AnimatorTest, PathsAndActiveFlagsFollowTheCopyOfAnInstantiatedObject) {
    GameObject& tmpl = scene.CreateTemplate("Enemy");
    GameObject& body = scene.CreateObject("body", &tmpl.transform());
    GameObject& marker = scene.CreateObject("marker", &body.transform());
    // Inactive from the start, so the clip's first key makes a visible change.
    marker.SetActive(false);
    auto clip = std::make_shared<AnimationClip>("die");
    // An active flag has nothing between its keys: it stays true at 0.05 s and turns false on
    // reaching 0.1 s.
    clip->AddActive("body/marker", {{0, true}, {0.1f, false}})
        .AddLocalPosition("body", {{0, {0, 0, 0}}, {0.1f, {0, 2, 0}}})
        .AddLocalScale("body/missing", {{0, {1, 1, 1}}});
    auto c = std::make_shared<AnimatorController>();
    c->AddState("Idle");
    c->AddState("Die", clip);
    c->AddAnyStateTransition("Die", AnimatorCondition::Trigger("die"));
    // Added to the template, so each copy's animator has to find the paths below its own object
    // and not below the template's.
    tmpl.AddComponent<Animator>(c);

    GameObject& a = Instantiate(tmpl);
    GameObject& b = Instantiate(tmpl);
    a.GetComponent<Animator>()->SetTrigger("die");
    Frames(1);
    Transform* aBody = a.transform().Find("body");
    Transform* bBody = b.transform().Find("body");
    EXPECT_TRUE(aBody->Find("marker")->gameObject().activeSelf());
    EXPECT_FALSE(bBody->Find("marker")->gameObject().activeSelf()) << "the other copy is untouched";
    // Halfway through the 0.1 s clip, so half of the 2 units.
    EXPECT_NEAR(aBody->localPosition().y, 1.0f, 1e-4);
    Frames(1);
    EXPECT_FALSE(aBody->Find("marker")->gameObject().activeSelf());
    EXPECT_EQ(bBody->localPosition(), Vec3::Zero());
    EXPECT_FALSE(marker.activeSelf()) << "the template is untouched";
    ASSERT_EQ(logLines.size(), 1u) << "the missing child is reported once";
    EXPECT_THAT(logLines[0], HasSubstr("'body/missing'"));
}

TEST_F(AnimatorTest, AnAnimatorAtRestWakesForEveryChange) {
    // Idle -(bool "open")-> Open, a 0.1 s clip -(finished)-> Done; any state -(trigger "back")->
    // Idle. Once a state has nothing left to play and no transition holds, the animator rests
    // until something changes; every kind of change must wake it.
    auto makeController = [] {
        // Built anew for each case, so no controller is shared between the animators.
        auto clip = std::make_shared<AnimationClip>("open");
        clip->AddLocalScale("", {{0, {1, 1, 1}}, {0.1f, {2, 2, 2}}});
        auto c = std::make_shared<AnimatorController>();
        c->AddState("Idle");
        c->AddState("Open", clip);
        c->AddState("Done");
        c->AddTransition("Idle", "Open", AnimatorCondition::Bool("open", true));
        c->AddTransition("Open", "Done", AnimatorCondition::Finished());
        c->AddAnyStateTransition("Idle", AnimatorCondition::Trigger("back"));
        return c;
    };
    struct Case {
        const char* what;
        std::function<void(Animator&)> change;
        std::vector<std::string> states;  // after each of the next frames
    };
    // "Open" lasts two frames and "Done" follows on the third. In the first case the bool is still
    // true at the end, but only "Idle" leads on from it, so "Done" stays.
    const std::vector<Case> cases = {
        {"a bool", [](Animator& a) { a.SetBool("open", true); }, {"Open", "Open", "Done", "Done"}},
        {"a trigger", [](Animator& a) { a.SetTrigger("back"); }, {"Idle", "Idle"}},
        {"a jump", [](Animator& a) { a.Play("Open"); }, {"Open", "Open", "Done"}},
        {"a controller",
         [](Animator& a) {
             auto other = std::make_shared<AnimatorController>();
             other->AddState("Elsewhere");
             a.SetController(other);
         },
         {"Elsewhere"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject& obj = scene.CreateObject("obj");
        auto& anim = obj.AddComponent<Animator>(makeController());
        anim.SetBool("open", true);
        // Two frames in "Open", then four in "Done", enough to come to rest.
        Frames(6);  // Open plays, then Done: nothing more to do
        ASSERT_EQ(anim.currentStateName(), "Done");
        // Cleared before going back; otherwise "Idle" would lead straight to "Open" again.
        anim.SetBool("open", false);
        anim.SetTrigger("back");
        Frames(4);  // back in Idle, at rest there
        ASSERT_EQ(anim.currentStateName(), "Idle");
        // The trigger leads to "Idle", so from "Idle" it would change nothing visible; this case
        // rests in "Done" instead.
        if (std::string(c.what) == "a trigger") {
            anim.Play("Done");
            Frames(3);  // at rest in Done
        }
        c.change(anim);
        for (const std::string& expected : c.states) {
            Frames(1);
            EXPECT_EQ(anim.currentStateName(), expected);
        }
        Destroy(obj);
        // Destruction is completed by a frame, so the next case starts without this object.
        Frames(1);
    }
}

TEST_F(AnimatorTest, BadClipsAndControllersAreRefusedWhileBuilding) {
    AnimationClip clip("bad");
    EXPECT_THROW(clip.AddLocalScale("", {{-0.1f, {1, 1, 1}}}), std::invalid_argument);
    EXPECT_THROW(clip.AddLocalScale("", {}), std::invalid_argument);
    // One component that is not a number is enough to refuse the key.
    EXPECT_THROW(clip.AddLocalScale("", {{0.1f, {1, NAN, 1}}}), std::invalid_argument);
    EXPECT_THROW(clip.AddEvent(0.1f, ""), std::invalid_argument);
    clip.AddEvent(0.3f, "x");
    // An event lengthens the clip even when no curve reaches that far.
    EXPECT_FLOAT_EQ(clip.length(), 0.3f);
    clip.SetLength(0.1f);
    EXPECT_FLOAT_EQ(clip.length(), 0.3f) << "never shorter than its last event";

    AnimatorController c;
    c.AddState("A");
    EXPECT_THROW(c.AddState("A"), std::invalid_argument);
    // "B" was not added: both ends of a transition must exist before it is made.
    EXPECT_THROW(c.AddTransition("A", "B", AnimatorCondition::Trigger("t")), std::invalid_argument);
    // An empty list would leave nothing to decide when the transition is taken. The type is
    // spelled out to pick the overload that takes a list.
    EXPECT_THROW(c.AddAnyStateTransition("A", std::vector<AnimatorCondition>{}),
                 std::invalid_argument);
    EXPECT_THROW(c.SetDefaultState("B"), std::invalid_argument);
}

}  // namespace
