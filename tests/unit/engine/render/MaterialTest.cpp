// Materials: named colour properties and the shared / own-copy rules of MeshRenderer.
#include <gtest/gtest.h>

#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/scene/Engine.h"

using namespace engine;

namespace {

// The names _BaseColor and _Color and the color field are three ways to one stored colour: a write
// through one of them must show up in the others, by name or by id.
TEST(MaterialTest, ColorAndBaseColorAreBothTheMainColour) {
    Material m(Color(0.1f, 0.2f, 0.3f), "bg");
    m.SetColor("_BaseColor", Color(1, 0, 0));
    EXPECT_EQ(m.color, Color(1, 0, 0));
    EXPECT_EQ(m.GetColor("_Color"), Color(1, 0, 0));
    m.SetColor("_Color", Color(0, 1, 0));
    EXPECT_EQ(m.GetColor("_BaseColor"), Color(0, 1, 0));
    m.color = Color(0, 0, 1);
    EXPECT_EQ(m.GetColor(Material::PropertyToID("_BaseColor")), Color(0, 0, 1));

    m.SetColor("_EmissionColor", Color(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(m.emissionColor, Color(0.5f, 0.5f, 0.5f));

    // Other names are kept apart and do not touch the main colour.
    EXPECT_FALSE(m.HasProperty("_RimColor"));
    // Reading a property that was not set gives clear instead of failing, so only HasProperty can
    // tell an unset colour from one set to clear.
    EXPECT_EQ(m.GetColor("_RimColor"), Color::Clear());
    m.SetColor("_RimColor", Color(1, 1, 0));
    EXPECT_TRUE(m.HasProperty("_RimColor"));
    EXPECT_EQ(m.GetColor("_RimColor"), Color(1, 1, 0));
    EXPECT_EQ(m.color, Color(0, 0, 1));
}

// _Color and _BaseColor reach the same colour yet keep different ids, so code that compares ids
// must treat both as the main colour.
TEST(MaterialTest, PropertyIdsAreStablePerName) {
    int base = Material::PropertyToID("_BaseColor");
    EXPECT_EQ(Material::PropertyToID("_BaseColor"), base);
    EXPECT_EQ(Material::BaseColorId(), base);
    EXPECT_NE(Material::PropertyToID("_Color"), base);
    EXPECT_NE(Material::PropertyToID("_SomethingElse"), base);
}

// Renderers built by Make hold the same material pointer, so comparing pointers shows whether one
// still uses the shared material or its own copy. Each test gets a new fixture, and with it a new
// engine and material.
class MeshRendererMaterialTest : public ::testing::Test {
protected:
    Engine engine;
    MaterialPtr shared = std::make_shared<Material>(Color(1, 0, 0), "Red");
    MeshRenderer& Make(const char* name = "cube") {
        return engine.scene().CreateObject(name).AddComponent<MeshRenderer>(
            GetPrimitiveMesh(PrimitiveType::cube), shared);
    }
};

TEST_F(MeshRendererMaterialTest, OwnCopyIsMadeOnceAndLeavesTheSharedMaterialAlone) {
    MeshRenderer& a = Make("a");
    MeshRenderer& b = Make("b");
    // These two checks must come before the first call of material(), because that call makes the
    // copy and changes the result of both.
    EXPECT_EQ(a.sharedMaterial(), shared);
    EXPECT_FALSE(a.ownsMaterial());

    MaterialPtr own = a.material();
    EXPECT_NE(own, shared);
    EXPECT_EQ(own->name, "Red (Instance)");
    EXPECT_EQ(own->color, Color(1, 0, 0));
    EXPECT_EQ(a.material(), own);        // no second copy
    EXPECT_EQ(a.sharedMaterial(), own);  // the copy is now what the renderer draws with
    EXPECT_TRUE(a.ownsMaterial());

    own->color = Color(0, 1, 0);
    // Green went into the copy only: the shared material, and b through it, are still red.
    EXPECT_EQ(shared->color, Color(1, 0, 0));
    EXPECT_EQ(b.sharedMaterial()->color, Color(1, 0, 0));

    // Changing the shared material changes every renderer that still shares it.
    shared->SetColor("_BaseColor", Color(0, 0, 1));
    EXPECT_EQ(b.sharedMaterial()->color, Color(0, 0, 1));
    // The copy was detached before the shared material turned blue, so it keeps its green.
    EXPECT_EQ(a.material()->color, Color(0, 1, 0));

    // Assigning a shared material ends the ownership; the next material() copies anew.
    a.SetSharedMaterial(shared);
    EXPECT_FALSE(a.ownsMaterial());
    MaterialPtr second = a.material();
    // The test still holds the old copy in own, so the new one cannot reuse its address and the
    // pointer comparison is meaningful.
    EXPECT_NE(second, own);
    // A copy takes the colours of the moment it is made: blue now, not the red the first copy
    // started from.
    EXPECT_EQ(second->color, Color(0, 0, 1));
}

// Cloning keeps the pointer to a's instance but not the ownership. The clone therefore copies on
// its first material() call, while a goes on using the instance it owns.
TEST_F(MeshRendererMaterialTest, ACloneSharesTheOriginalsMaterialButDoesNotOwnIt) {
    MeshRenderer& a = Make("a");
    MaterialPtr own = a.material();
    GameObject& copy = Instantiate(a.gameObject());
    auto* c = copy.GetComponent<MeshRenderer>();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->sharedMaterial(), own);
    EXPECT_FALSE(c->ownsMaterial());
    EXPECT_NE(c->material(), own);
    EXPECT_EQ(a.material(), own);
}

// With no shared material to copy, material() supplies a white one, so callers can set colours on
// the result without a null check.
TEST_F(MeshRendererMaterialTest, MaterialWithoutASharedOneIsANewWhiteMaterial) {
    auto& r = engine.scene().CreateObject("empty").AddComponent<MeshRenderer>();
    EXPECT_EQ(r.sharedMaterial(), nullptr);
    ASSERT_NE(r.material(), nullptr);
    EXPECT_EQ(r.material()->color, Color::White());
}

// The live list holds renderers that are enabled and sit on an active object of the scene. The
// list and its version are static, so the test looks for its own renderers or compares sizes
// before and after.
TEST_F(MeshRendererMaterialTest, LiveListFollowsEnablingActivationAndDestruction) {
    auto isLive = [](MeshRenderer* r) {
        const auto& live = MeshRenderer::liveRenderers();
        return std::find(live.begin(), live.end(), r) != live.end();
    };
    MeshRenderer& a = Make("a");
    MeshRenderer& b = Make("b");
    EXPECT_TRUE(isLive(&a));
    EXPECT_TRUE(isLive(&b));

    // Taken after both renderers are made, so their own joining of the list cannot be mistaken for
    // the effect of SetSharedMaterial.
    auto v = MeshRenderer::liveVersion();
    a.SetSharedMaterial(shared);  // same material: nothing changes
    EXPECT_EQ(MeshRenderer::liveVersion(), v);
    // A different material must move the version even though the list keeps the same renderers.
    a.SetSharedMaterial(std::make_shared<Material>());
    EXPECT_NE(MeshRenderer::liveVersion(), v);

    a.SetEnabled(false);
    EXPECT_FALSE(isLive(&a));
    a.SetEnabled(true);
    EXPECT_TRUE(isLive(&a));
    b.gameObject().SetActive(false);
    EXPECT_FALSE(isLive(&b));
    EXPECT_TRUE(isLive(&a));

    GameObject& tmpl = engine.scene().CreateTemplate("template");
    auto& inTemplate =
        tmpl.AddComponent<MeshRenderer>(GetPrimitiveMesh(PrimitiveType::cube), shared);
    // A renderer on a template stays out of the list although nothing disabled it.
    EXPECT_FALSE(isLive(&inTemplate));

    // Sizes are compared here because a is destroyed below, and its reference must not be used
    // after that.
    std::size_t before = MeshRenderer::liveRenderers().size();
    Destroy(a.gameObject());
    engine.Frame(0.02f);
    EXPECT_EQ(MeshRenderer::liveRenderers().size(), before - 1);
}

// Construction, by default or by copy, hands out the next place in the draw order, while
// assignment leaves the target's place alone. Copying the number along with the colours would give
// two materials the same place.
TEST(MaterialTest, MaterialsMeshesAndCopiesDrawInTheOrderTheyWereMade) {
    Material a(Color(1, 0, 0), "a");
    Material copy = a;  // a renderer's own instance is made this way
    Material b;
    EXPECT_LT(a.drawOrder(), copy.drawOrder());
    EXPECT_LT(copy.drawOrder(), b.drawOrder());
    const std::uint64_t before = b.drawOrder();
    b = a;  // takes the colours, keeps its place
    EXPECT_EQ(b.drawOrder(), before);
    EXPECT_EQ(b.name, "a");

    Mesh m;
    Mesh n = m;
    EXPECT_LT(m.order.value(), n.order.value());
    // r2 is copied from r1 and must still get a later place of its own; neither needs a game
    // object for that.
    MeshRenderer r1, r2(r1);
    EXPECT_LT(r1.drawOrder(), r2.drawOrder());
}

}  // namespace
