// A canvas group fades what its object and everything below it draw, and nothing else.
#include <gtest/gtest.h>

#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "unit/engine/ui/UiTestSupport.h"

namespace uitest {
namespace {

using CanvasGroupTest = UiFixture;

// Builds a small tree of images, puts groups on Outer and Inner, and compares the alpha of the
// four drawn quads for several group settings. The quads are matched by position, which relies on
// a parent being drawn before its children and an earlier sibling's subtree before the next
// sibling.
TEST_F(CanvasGroupTest, AlphaMultipliesTheQuadsOfItsSubtreeNestedGroupsMultiplyAgain) {
    auto image = [&](const char* name, GameObject* parent, Color c) -> GameObject& {
        GameObject& o = MakeRect(name, {0, 0}, {1, 1}, {}, {}, parent);
        o.AddComponent<ui::Image>().color = c;
        return o;
    };
    GameObject& outer = image("Outer", nullptr, Color(1, 1, 1, 0.8f));
    GameObject& inner = image("Inner", &outer, Color(1, 0, 0, 1));
    image("Leaf", &inner, Color(0, 1, 0, 0.5f));
    image("After", nullptr, Color(0, 0, 1, 1));
    outer.AddComponent<ui::CanvasGroup>().alpha = 0.5f;
    auto& innerGroup = inner.AddComponent<ui::CanvasGroup>();
    innerGroup.alpha = 0.5f;

    struct Case {
        float outerAlpha;
        bool innerEnabled;
        float expected[4];  // alpha of Outer, Inner, Leaf, After
    };
    // In the first row Outer gives 0.8 × 0.5 = 0.4, Inner 1 × 0.5 × 0.5 = 0.25 and Leaf 0.5 × 0.5
    // × 0.5 = 0.125. After lies outside both groups and stays at 1.
    const Case cases[] = {
        {0.5f, true, {0.4f, 0.25f, 0.125f, 1}},
        {0.5f, false, {0.4f, 0.5f, 0.25f, 1}},  // a disabled group does nothing
        {0.0f, true, {0, 0, 0, 1}},
        {2.0f, true, {0.8f, 0.5f, 0.25f, 1}},  // clamped to 1
    };
    for (const Case& c : cases) {
        outer.GetComponent<ui::CanvasGroup>()->alpha = c.outerAlpha;
        innerGroup.SetEnabled(c.innerEnabled);
        Idle();
        const auto& quads = CurrentUiDrawList().quads;
        ASSERT_EQ(quads.size(), 4u);
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(quads[i].color.a, c.expected[i])
                << "quad " << i << " at group alpha " << c.outerAlpha;
        EXPECT_EQ(quads[1].color.r, 1) << "only the alpha changes";
    }
}

}  // namespace
}  // namespace uitest
