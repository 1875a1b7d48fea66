// Instantiate copies subtrees and re-points references; handles read empty after destruction.
#include <gtest/gtest.h>

#include "engine/scene/Engine.h"
#include "engine/scene/Transform.h"

using namespace engine;

namespace {

// Holds one reference of each kind that cloning must tell apart: children in a list, an object
// outside the subtree, the component itself and a grandchild. ammo stands for plain data.
class Turret : public Component {
public:
    std::vector<Ref<Transform>> spawnPoints;
    Ref<GameObject> target;    // outside the subtree: stays as it is
    Ref<Turret> self;          // the component itself
    Ref<Transform> barrelTip;  // a grandchild
    int ammo = 3;
    // Counts Awake calls, which shows whether an instance has gone live: 0 on the template, 1 on
    // its copy.
    int awakes = 0;
    void Awake() override { ++awakes; }
};

class InstantiateTest : public ::testing::Test {
protected:
    Engine engine;
    Scene& scene = engine.scene();
};

TEST_F(InstantiateTest, CopiesTheSubtreeAndRemapsInnerReferences) {
    GameObject& player = scene.CreateObject("player");
    GameObject& tmpl = scene.CreateTemplate("Turret");
    tmpl.tag = "enemy";
    tmpl.SetLayer(9);
    // Parenting to the template's transform makes these objects part of the template, so they are
    // cloned with it.
    GameObject& left = scene.CreateObject("left", &tmpl.transform());
    GameObject& right = scene.CreateObject("right", &tmpl.transform());
    GameObject& tip = scene.CreateObject("tip", &right.transform());
    // Switched off on its own, to show that a child's active flag is copied and not reset.
    right.SetActive(false);
    left.transform().SetLocalPosition({-1, 0, 0});
    Turret& t = tmpl.AddComponent<Turret>();
    t.spawnPoints = {left.transform(), right.transform()};
    t.target = player;
    t.self = t;
    t.barrelTip = tip.transform();
    t.ammo = 7;
    EXPECT_EQ(t.awakes, 0) << "templates are not live";

    // The pose given here is the root's; the children keep their local poses beneath it.
    GameObject& copy = Instantiate(tmpl, Vec3{10, 0, 0}, Quat::Identity());
    EXPECT_EQ(copy.name, "Turret(Clone)");
    EXPECT_EQ(copy.tag, "enemy");
    EXPECT_EQ(copy.layer(), 9);
    ASSERT_EQ(copy.transform().childCount(), 2);
    EXPECT_EQ(copy.transform().GetChild(0).gameObject().name, "left");
    EXPECT_FALSE(copy.transform().GetChild(1).gameObject().activeSelf());

    Turret* ct = copy.GetComponent<Turret>();
    ASSERT_NE(ct, nullptr);
    EXPECT_NE(ct, &t);
    EXPECT_EQ(ct->ammo, 7);
    // The copy is live, so it has had its Awake by the time Instantiate returns, without a frame
    // being run.
    EXPECT_EQ(ct->awakes, 1);
    ASSERT_EQ(ct->spawnPoints.size(), 2u);
    // References into the subtree must point at the copy's own objects. If they still pointed at
    // the template, the copy would act on objects that are not live.
    EXPECT_EQ(ct->spawnPoints[0].get(), &copy.transform().GetChild(0));
    EXPECT_EQ(ct->spawnPoints[1].get(), &copy.transform().GetChild(1));
    EXPECT_EQ(ct->barrelTip.get(), &copy.transform().GetChild(1).GetChild(0));
    EXPECT_EQ(ct->self.get(), ct);
    EXPECT_EQ(ct->target.get(), &player);
    // The copied root is at x = 10 and "left" sits at local x = -1, so its world x is 9.
    EXPECT_FLOAT_EQ(ct->spawnPoints[0]->position().x, 9.0f);
    // The template is untouched.
    EXPECT_EQ(t.spawnPoints[0].get(), &left.transform());
    EXPECT_EQ(t.self.get(), &t);
}

TEST_F(InstantiateTest, CloneUnderAParentKeepsLocalPose) {
    GameObject& tmpl = scene.CreateTemplate("Cube");
    tmpl.transform().SetLocalPosition({1, 2, 3});
    GameObject& holder = scene.CreateObject("holder");
    holder.transform().SetPosition({100, 0, 0});
    // With a parent in place of a pose, the template's local position (1, 2, 3) is kept under the
    // holder at x = 100, giving a world x of 101.
    GameObject& a = Instantiate(tmpl, &holder.transform());
    EXPECT_EQ(a.transform().parent(), &holder.transform());
    EXPECT_FLOAT_EQ(a.transform().position().x, 101.0f);
    GameObject& b = Instantiate(a);  // cloning a live object works the same way
    // The suffix is added to the source's current name, so a clone of a clone carries it twice.
    EXPECT_EQ(b.name, "Cube(Clone)(Clone)");
    EXPECT_EQ(b.transform().parent(), nullptr);
}

TEST_F(InstantiateTest, HandlesReadEmptyOnceTheTargetIsGone) {
    GameObject& o = scene.CreateObject("o");
    Turret& t = o.AddComponent<Turret>();
    Ref<GameObject> obj = o;
    Ref<Turret> comp = t;
    Ref<Transform> tr = o.transform();
    // Destroying a component leaves its object alive: after the frame only the component's handle
    // is empty.
    Destroy(t);
    EXPECT_TRUE(comp) << "destruction is deferred";
    engine.Frame(0.02f);
    EXPECT_FALSE(comp);
    EXPECT_TRUE(obj);
    // Destroying the object takes its transform along, so both remaining handles become empty.
    Destroy(o);
    engine.Frame(0.02f);
    EXPECT_FALSE(obj);
    EXPECT_FALSE(tr);
    EXPECT_EQ(obj.get(), nullptr);
    // Caught by hand and not with EXPECT_THROW, because the message is checked too: it has to name
    // the type the handle was for.
    try {
        obj->SetActive(true);
        FAIL() << "using an empty handle must throw";
    } catch (const NullReferenceError& e) {
        EXPECT_NE(std::string(e.what()).find("GameObject"), std::string::npos);
    }
    // A handle that was never set behaves like one whose target is gone; the throw comes from the
    // arrow operator, before ammo is touched.
    Ref<Turret> never;
    EXPECT_THROW(never->ammo++, NullReferenceError);
}

}  // namespace
