// Every enemy and shot stands out on every colour of every shipped picture: its outline has a
// light ring and a dark rim, and one of the two contrasts with whatever lies beneath. The
// toggling enemy's warning, all that shows while it is pending, does the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "engine/render/MeshRenderer.h"
#include "engine/render/Png.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Transform.h"
#include "game/enemies/BouncingAndTogglingTemplates.h"
#include "game/enemies/CaterpillarTemplates.h"
#include "game/enemies/EnemyParts.h"
#include "game/enemies/FollowingAndFiringTemplates.h"

namespace {

namespace fs = std::filesystem;
using engine::Color;

// WCAG relative luminance and contrast ratio (1 to 21); 3 is the least for large shapes.
float Luminance(const Color& c) {
    auto lin = [](float v) {
        return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
    };
    return 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b);
}
float Contrast(const Color& a, const Color& b) {
    const float la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}
constexpr float kLeast = 3.0f;

/// Every colour a cube of a shipped picture can have (the black outline cells are walls the
/// enemies never stand on).
std::vector<Color> PictureColours() {
    std::set<std::tuple<int, int, int>> seen;
    for (const auto& entry :
         fs::directory_iterator(fs::path(POPFILL_SOURCE_DIR) / "assets" / "pictures")) {
        if (entry.path().extension() != ".png") continue;
        std::string error;
        auto image = engine::LoadPngImage(entry.path(), error);
        EXPECT_TRUE(image.has_value()) << error;
        if (!image) continue;
        for (int y = 0; y < image->height; ++y)
            for (int x = 0; x < image->width; ++x) {
                const engine::Color32 c = image->At(x, y);
                if (c.r + c.g + c.b > 0) seen.emplace(c.r, c.g, c.b);
            }
    }
    std::vector<Color> out;
    for (auto [r, g, b] : seen)
        out.push_back(
            engine::Color32{std::uint8_t(r), std::uint8_t(g), std::uint8_t(b), 255}.ToColor());
    return out;
}

/// The outlined renderers under `t` (a look drawn with an outline mesh).
void Outlined(const engine::Transform& t, std::vector<const engine::MeshRenderer*>& out) {
    if (auto* r = t.gameObject().GetComponent<engine::MeshRenderer>();
        r != nullptr && r->mesh() && r->mesh()->name.ends_with(" Outlined"))
        out.push_back(r);
    for (int i = 0; i < t.childCount(); ++i) Outlined(t.GetChild(i), out);
}

const engine::MeshRenderer* Named(const engine::Transform& t, const std::string& name) {
    if (t.gameObject().name == name) return t.gameObject().GetComponent<engine::MeshRenderer>();
    for (int i = 0; i < t.childCount(); ++i)
        if (const auto* r = Named(t.GetChild(i), name)) return r;
    return nullptr;
}

TEST(EnemyLooksTest, EveryEnemyAndShotHasAnOutlineThatStandsOutOnEveryPictureColour) {
    const std::vector<Color> colours = PictureColours();
    ASSERT_GE(colours.size(), 18u) << "the palette of the shipped pictures";
    engine::Engine engine;
    engine::Scene& scene = engine.scene();
    const game::CaterpillarTemplates caterpillar = game::BuildCaterpillarTemplates(scene);
    const game::FiringEnemyTemplates firing = game::BuildFiringEnemyTemplates(scene);
    const std::pair<const char*, engine::GameObject*> kinds[] = {
        {"bouncing", &game::BuildBouncingEnemyTemplate(scene)},
        {"toggling", &game::BuildTogglingEnemyTemplate(scene)},
        {"following", &game::BuildFollowingEnemyTemplate(scene)},
        {"firing", firing.enemy},
        {"projectile", firing.ammo},
        {"caterpillar head", caterpillar.head},
        {"caterpillar body", caterpillar.body},
        {"caterpillar tail", caterpillar.tail},
    };
    for (const auto& [kind, root] : kinds) {
        std::vector<const engine::MeshRenderer*> outlined;
        Outlined(root->transform(), outlined);
        // The body and the hit marker at least.
        ASSERT_GE(outlined.size(), 2u) << kind << " has an outlined body";
        for (const engine::MeshRenderer* r : outlined) {
            const engine::MaterialPtr& m = r->sharedMaterial();
            ASSERT_TRUE(m && m->mainTexture) << kind << ": " << r->gameObject().name;
            const Color light = m->mainTexture->GetPixel(1, 0),
                        dark = m->mainTexture->GetPixel(2, 0);
            for (const Color& under : colours)
                EXPECT_GE(std::max(Contrast(light, under), Contrast(dark, under)), kLeast)
                    << kind << ": " << r->gameObject().name << " on (" << under.r * 255 << ", "
                    << under.g * 255 << ", " << under.b * 255 << ")";
        }
    }

    // While pending, the toggling enemy shows only its warning: a bright ring on a dark pad.
    const auto& toggle = *kinds[1].second;
    const engine::MeshRenderer* ring = Named(toggle.transform(), "Warning");
    const engine::MeshRenderer* pad = Named(toggle.transform(), "Pad");
    ASSERT_TRUE(ring != nullptr && pad != nullptr);
    const Color ringColour = ring->sharedMaterial()->color,
                padColour = pad->sharedMaterial()->color;
    EXPECT_GE(Contrast(ringColour, padColour), kLeast) << "the ring reads on its own pad";
    for (const Color& under : colours)
        EXPECT_GE(std::max(Contrast(ringColour, under), Contrast(padColour, under)), kLeast)
            << "the warning on (" << under.r * 255 << ", " << under.g * 255 << ", " << under.b * 255
            << ")";
}

}  // namespace
