// The engine's lifecycle and frame order, pinned with a component that logs every callback.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/Engine.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"

using namespace engine;
using ::testing::ElementsAre;

namespace {

// Shared by the components, systems and routines below, so that one list shows their relative
// order. SetUp empties it before each test, and tests clear it again to look at a single step.
std::vector<std::string> journal;

// Inside this namespace the plain name Logger means this component. The engine's own log class has
// to be written engine::Logger, as the exception test does.
class Logger : public Component {
public:
    std::string id;
    explicit Logger(std::string i = "") : id(std::move(i)) {}
    void Awake() override { journal.push_back(id + ".Awake"); }
    void OnEnable() override { journal.push_back(id + ".OnEnable"); }
    void Start() override { journal.push_back(id + ".Start"); }
    void Update() override { journal.push_back(id + ".Update"); }
    void OnDisable() override { journal.push_back(id + ".OnDisable"); }
    void OnDestroy() override { journal.push_back(id + ".OnDestroy"); }
};

class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        journal.clear();
        // Time is static and would carry its clock over from an earlier test; the frame count
        // checked in the reload test relies on starting from zero.
        Time::Reset();
    }
    Engine engine;
    // Must stay below engine: members are initialized in order of declaration, and this reference
    // is taken from it.
    Scene& scene = engine.scene();
};

TEST_F(LifecycleTest, SceneLoadRunsEveryAwakeAndEnableBeforeAnyStart) {
    engine.RegisterScene(0, [](Scene& s) {
        auto& a = s.CreateObject("a");
        a.AddComponent<Logger>("a");
        auto& b = s.CreateObject("b", &a.transform());
        b.AddComponent<Logger>("b");
        // An object switched off while the scene is built gets no callback at all, so "off" is
        // missing from the lists below.
        auto& off = s.CreateObject("off");
        off.SetActive(false);
        off.AddComponent<Logger>("off");
    });
    engine.LoadSceneNow(0);
    // Awake and OnEnable come in pairs, object by object, with the parent before its child. Start
    // is left to the first frame.
    EXPECT_THAT(journal, ElementsAre("a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable"));
    journal.clear();
    engine.Frame(0.02f);
    // All waiting Starts run before the first Update, so an Update can rely on the Starts of
    // components loaded with it.
    EXPECT_THAT(journal, ElementsAre("a.Start", "b.Start", "a.Update", "b.Update"));
    journal.clear();
    engine.Frame(0.02f);
    EXPECT_THAT(journal, ElementsAre("a.Update", "b.Update"));
}

TEST_F(LifecycleTest, ComponentCreatedDuringAFrameStartsInTheNextFrame) {
    class Spawner : public Component {
    public:
        void Update() override {
            // Spawns once only; otherwise the second frame would add the callbacks of another
            // object to the journal.
            if (!done) {
                done = true;
                gameObject().scene().CreateObject("late").AddComponent<Logger>("late");
            }
        }
        bool done = false;
    };
    scene.CreateObject("spawner").AddComponent<Spawner>();
    engine.Frame(0.02f);
    // Awake and OnEnable run as soon as the component is added, even in the middle of an Update,
    // but this frame gives it neither Start nor Update.
    EXPECT_THAT(journal, ElementsAre("late.Awake", "late.OnEnable"));
    journal.clear();
    engine.Frame(0.02f);
    EXPECT_THAT(journal, ElementsAre("late.Start", "late.Update"));
}

TEST_F(LifecycleTest, DeactivationReactivationAndDestructionOrder) {
    auto& parent = scene.CreateObject("p");
    parent.AddComponent<Logger>("p");
    auto& child = scene.CreateObject("c", &parent.transform());
    child.AddComponent<Logger>("c");
    // Gets Awake, OnEnable and Start out of the way, so that the lists below hold only what each
    // change causes.
    engine.Frame(0.02f);
    journal.clear();

    parent.SetActive(false);
    // The child's own flag stays set; it is inactive only through its parent, which is why
    // switching the parent on again brings it back.
    EXPECT_FALSE(child.activeInHierarchy());
    EXPECT_TRUE(child.activeSelf());
    EXPECT_THAT(journal, ElementsAre("p.OnDisable", "c.OnDisable"));
    journal.clear();
    engine.Frame(0.02f);
    EXPECT_TRUE(journal.empty()) << "inactive objects get no Update";

    parent.SetActive(true);
    EXPECT_THAT(journal, ElementsAre("p.OnEnable", "c.OnEnable")) << "Awake runs only once";
    journal.clear();

    Destroy(parent);
    EXPECT_TRUE(journal.empty()) << "destruction waits for the end of the frame";
    // Taken after Destroy but before the frame ends, when the child still exists. It was not
    // destroyed directly, so the handle also shows that children go with their parent.
    Ref<GameObject> handle = child;
    engine.Frame(0.02f);
    // The doomed objects still get the Update of their last frame. Then the whole subtree is
    // disabled before the first OnDestroy, parent first in both passes.
    EXPECT_THAT(journal, ElementsAre("p.Update", "c.Update", "p.OnDisable", "c.OnDisable",
                                     "p.OnDestroy", "c.OnDestroy"));
    EXPECT_FALSE(handle);
    EXPECT_EQ(scene.objectCount(), 0u);
}

TEST_F(LifecycleTest, DisabledComponentGetsAwakeButNoEnableStartOrUpdate) {
    auto& o = scene.CreateObject("o");
    // The build bracket holds the callbacks back until EndBuild. Without it AddComponent would log
    // Awake and OnEnable at once, before the component could be disabled.
    scene.BeginBuild();
    auto& l = o.AddComponent<Logger>("o");
    l.SetEnabled(false);
    scene.EndBuild();
    engine.Frame(0.02f);
    EXPECT_THAT(journal, ElementsAre("o.Awake"));
    journal.clear();
    l.SetEnabled(true);
    engine.Frame(0.02f);
    // OnEnable comes from SetEnabled itself; Start, put off while the component was disabled,
    // comes in the next frame just ahead of the first Update.
    EXPECT_THAT(journal, ElementsAre("o.OnEnable", "o.Start", "o.Update"));
    journal.clear();
    // Destroys the component alone. It gets one more Update, and the object lives on without it.
    Destroy(l);
    engine.Frame(0.02f);
    EXPECT_THAT(journal, ElementsAre("o.Update", "o.OnDisable", "o.OnDestroy"));
    EXPECT_EQ(o.GetComponent<Logger>(), nullptr);
}

TEST_F(LifecycleTest, WaitingComponentStartsInTheFrameAfterWhatLetsItStart) {
    // Components waiting for Start are looked at again only after a change: one made by
    // another component's Start, after the waiting one was passed over in that frame, and an
    // object switched on frames later must both still be seen.
    class Enabler : public Component {
    public:
        Ref<Logger> target;
        void Start() override { target->SetEnabled(true); }
    };
    auto& late = scene.CreateObject("d").AddComponent<Logger>("d");
    // Disabled before any frame has run, so "d" has had its Awake but still waits for Start.
    late.SetEnabled(false);
    auto& parent = scene.CreateObject("parent");
    parent.SetActive(false);
    // Under an inactive parent "w" does not even get Awake; it waits for the whole chain to be
    // active.
    scene.CreateObject("w", &parent.transform()).AddComponent<Logger>("w");
    // In these frames both components are passed over, so the engine has had the chance to stop
    // looking at them.
    engine.Frame(0.02f);
    engine.Frame(0.02f);
    journal.clear();

    // The target can be set after AddComponent because Start, which uses it, runs only in the next
    // frame.
    scene.CreateObject("e").AddComponent<Enabler>().target = &late;
    engine.Frame(0.02f);
    // "d" is older than the Enabler and was passed over before the Enabler's Start switched it on.
    // It is enabled in this frame but starts in the next.
    EXPECT_THAT(journal, ElementsAre("d.OnEnable"));
    journal.clear();
    engine.Frame(0.02f);
    EXPECT_THAT(journal, ElementsAre("d.Start", "d.Update"));
    journal.clear();

    engine.Frame(0.02f);
    parent.SetActive(true);
    // Switching the parent on wakes "w" inside SetActive, after the frame's Update of "d"; its
    // Start is left to the next frame.
    EXPECT_THAT(journal, ElementsAre("d.Update", "w.Awake", "w.OnEnable"));
    journal.clear();
    engine.Frame(0.02f);
    // "w" starts before "d" updates, although "d" is the older one: Starts are done before Updates
    // across all objects.
    EXPECT_THAT(journal, ElementsAre("w.Start", "d.Update", "w.Update"));
}

TEST_F(LifecycleTest, InactiveCloneAwakensOnFirstActivation) {
    auto& tmpl = scene.CreateTemplate("Enemy");
    tmpl.AddComponent<Logger>("t");
    // The flag is copied to clones, so this template yields clones that are switched off and get
    // no callbacks yet.
    tmpl.SetActive(false);
    engine.Frame(0.02f);
    EXPECT_TRUE(journal.empty()) << "templates are never live";

    GameObject& clone = Instantiate(tmpl);
    EXPECT_EQ(clone.name, "Enemy(Clone)");
    EXPECT_FALSE(clone.activeSelf());
    EXPECT_TRUE(journal.empty());
    clone.SetActive(true);
    EXPECT_THAT(journal, ElementsAre("t.Awake", "t.OnEnable"));
    journal.clear();

    // Changes only what later clones inherit. The template itself logs nothing, as the single
    // Awake and OnEnable below both belong to the new clone.
    tmpl.SetActive(true);
    GameObject& active = Instantiate(tmpl, Vec3{1, 2, 3}, Quat::Identity());
    EXPECT_THAT(journal, ElementsAre("t.Awake", "t.OnEnable"));
    EXPECT_EQ(active.transform().position(), (Vec3{1, 2, 3}));
}

TEST_F(LifecycleTest, FrameStepsRunInOrder) {
    // Logs the engine's hooks for systems, to place them among the component callbacks in the same
    // journal.
    class Steps : public EngineSystem {
    public:
        void BeginFrame() override { journal.push_back("input"); }
        void FixedStep(float) override { journal.push_back("physics"); }
        void Render() override { journal.push_back("render"); }
        void EndFrame() override { journal.push_back("end"); }
    } steps;
    // Packs a whole lifetime into one frame: its first Update starts two routines and destroys the
    // component, so a single frame shows each step.
    class Probe : public Component {
    public:
        void Update() override {
            journal.push_back("update");
            if (!started) {
                started = true;
                StartRoutine(Timed());
                StartRoutine(Late());
                Destroy(*this);
            }
        }
        void OnDestroy() override { journal.push_back("destroy"); }
        // Waits for a frame the component does not live to see: destruction at the end of the
        // first frame ends the routine, so "routine" is missing from the list below.
        Routine Timed() {
            co_await NextFrame{};
            journal.push_back("routine");
        }
        Routine Late() {
            co_await EndOfFrame{};
            journal.push_back("endOfFrame");
        }
        bool started = false;
    };
    engine.AddSystem(steps);
    scene.CreateObject("probe").AddComponent<Probe>();
    engine.Frame(0.02f);
    // 0.02 s gives exactly one physics step. End-of-frame routines run after rendering but before
    // deferred destruction, which is why Late still gets to finish, and the systems' EndFrame
    // comes last.
    EXPECT_THAT(journal, ElementsAre("input", "physics", "update", "render", "endOfFrame",
                                     "destroy", "end"));
    // steps is a local and dies before the fixture's engine, so it has to be taken out first.
    engine.RemoveSystem(steps);
}

TEST_F(LifecycleTest, FixedStepsFollowElapsedTimeAndAreCapped) {
    class Counter : public EngineSystem {
    public:
        int steps = 0;
        void FixedStep(float dt) override {
            // The step length is fixed, however long the frame was; only the number of steps
            // varies.
            EXPECT_FLOAT_EQ(dt, 0.02f);
            ++steps;
        }
    } counter;
    engine.AddSystem(counter);
    // Half a step is carried over: 0.01 s gives no step, and another 0.01 s completes the first.
    engine.Frame(0.01f);
    EXPECT_EQ(counter.steps, 0);
    engine.Frame(0.01f);
    EXPECT_EQ(counter.steps, 1);
    // 0.06 s holds three steps of 0.02 s, so the count goes from 1 to 4.
    engine.Frame(0.06f);
    EXPECT_EQ(counter.steps, 4);
    // 10 s would be 500 steps; the cap limits what one slow frame can cost.
    engine.Frame(10.0f);
    EXPECT_EQ(counter.steps, 4 + engine.maxFixedStepsPerFrame);
    // Were the rest of the 10 s kept, this frame would hit the cap again. It makes just its own
    // single step.
    engine.Frame(0.02f);
    EXPECT_EQ(counter.steps, 5 + engine.maxFixedStepsPerFrame) << "the backlog is dropped";
    engine.RemoveSystem(counter);
}

TEST_F(LifecycleTest, ExceptionInCallbackIsLoggedAndTheFrameGoesOn) {
    class Faulty : public Component {
    public:
        Ref<GameObject> missing;
        // The handle is empty, so the arrow operator throws out of Update.
        void Update() override { missing->SetActive(false); }
    };
    std::vector<std::string> lines;
    // The sink holds a reference to the local list and is shared beyond this test, so it must be
    // reset before the list goes out of scope.
    engine::Logger::SetSink([&](std::string_view l) { lines.emplace_back(l); });
    engine::Logger::SetEchoToStderr(false);
    scene.CreateObject("bad").AddComponent<Faulty>();
    scene.CreateObject("good").AddComponent<Logger>("good");
    engine.Frame(0.02f);
    engine::Logger::SetSink(nullptr);
    engine::Logger::SetEchoToStderr(true);
    // The throw in "bad" costs "good" nothing: it still gets its full set of callbacks in the same
    // frame.
    EXPECT_THAT(journal, ElementsAre("good.Awake", "good.OnEnable", "good.Start", "good.Update"));
    ASSERT_EQ(lines.size(), 1u);
    // The entry names the class, the callback and the object, followed by the exception's own
    // text.
    EXPECT_THAT(lines[0], ::testing::HasSubstr("Faulty.Update on 'bad'"));
    EXPECT_THAT(lines[0], ::testing::HasSubstr("GameObject"));
}

TEST_F(LifecycleTest, LoadSceneRebuildsAtTheEndOfTheFrameAndKeepsClassWideState) {
    // Static so that the lambda can use it without a capture; set to zero separately because a
    // static keeps its value if the test is run again in the same process.
    static int builds = 0;
    builds = 0;
    engine.RegisterScene(0, [](Scene& s) {
        ++builds;
        // The number in the id tells the first build's object (r1) from the rebuilt one (r2).
        s.CreateObject("root").AddComponent<Logger>("r" + std::to_string(builds));
    });
    engine.LoadSceneNow(0);
    engine.Frame(0.02f);
    journal.clear();
    class Reloader : public Component {
    public:
        // Only asks for the load, so the running Update is not cut off from its own object. The
        // reloader is not part of the scene's builder, so it is gone after the rebuild and asks
        // just once.
        void Update() override { SceneManager::LoadScene(0); }
    };
    scene.Find("root")->AddComponent<Reloader>();
    Ref<GameObject> old = *scene.Find("root");
    engine.Frame(0.02f);
    // The old scene is torn down completely before the new one is built; the new object's Start
    // waits for the next frame, as after any load.
    EXPECT_THAT(journal, ElementsAre("r1.Update", "r1.OnDisable", "r1.OnDestroy", "r2.Awake",
                                     "r2.OnEnable"));
    EXPECT_FALSE(old);
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(scene.objectCount(), 1u);
    journal.clear();
    engine.Frame(0.02f);
    EXPECT_THAT(journal, ElementsAre("r2.Start", "r2.Update"));
    // Three frames have run since SetUp reset the clock: one before the reload, the one that
    // reloaded and one after it.
    EXPECT_EQ(Time::frameCount(), 3) << "the clock is not reset by a reload";
}

}  // namespace
