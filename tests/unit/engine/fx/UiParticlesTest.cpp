// Particles on the UI: one overlay quad per live particle, around the centre of the rectangle,
// sized in reference units, each in its own colour over life.
#include <gtest/gtest.h>

#include "engine/fx/UiParticleSystem.h"
#include "unit/engine/ui/UiTestSupport.h"

namespace uitest {
namespace {

using UiParticlesTest = UiFixture;

TEST_F(UiParticlesTest, LiveParticlesAreQuadsAroundTheRectCentreInTheirOwnColours) {
    SetScreen(540, 960);  // half the reference size: 0.5 pixels per unit
    GameObject& box = MakeBox("Star", {540, 960}, {100, 100});
    ParticleSettings s;
    s.capacity = 4;
    s.lifetime = {1, 1};
    s.speed = {100, 100};
    s.direction = {1, 0, 0};
    s.spread = 0;
    s.size = {20, 20};
    s.colorOverLife = {{0, Color(1, 1, 1, 1)}, {1, Color(1, 0, 0, 0)}};
    auto& particles = box.AddComponent<UiParticleSystem>(s);
    particles.color = Color(1, 1, 1, 0.5f);
    Idle();
    EXPECT_TRUE(CurrentUiDrawList().quads.empty()) << "nothing before a burst";

    EXPECT_EQ(particles.Emit(3), 3);
    for (int i = 0; i < 25; ++i) Idle();  // 0.5 s: halfway through their lives
    const auto& quads = CurrentUiDrawList().quads;
    ASSERT_EQ(quads.size(), 3u);
    for (const UiQuad& q : quads) {
        // 100 units/s to the right for 0.5 s: 50 units, 25 pixels right of the centre (270).
        EXPECT_NEAR(q.rect.x + q.rect.width / 2, 270 + 25, 0.01f);
        EXPECT_NEAR(q.rect.y + q.rect.height / 2, 480, 0.01f);
        EXPECT_NEAR(q.rect.width, 10, 0.01f);
        EXPECT_NEAR(q.color.g, 0.5f, 0.01f);
        EXPECT_NEAR(q.color.a, 0.25f, 0.01f) << "its own alpha times the graphic's";
    }
    EXPECT_FALSE(particles.raycastTarget) << "sparkles never take a press";
    for (int i = 0; i < 30; ++i) Idle();
    EXPECT_TRUE(CurrentUiDrawList().quads.empty()) << "gone at the end of their lives";
}

}  // namespace
}  // namespace uitest
