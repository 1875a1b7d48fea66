// The board as the game builds it (its camera, light, materials and cube mesh), drawn in a
// real window and measured: a cube still down must read apart from a popped one in every
// palette colour, by lightness too, and the highlight of the growing shape against both.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "WindowTestSupport.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "game/scene/BoardBuilder.h"
#include "game/ui/Themes.h"

using namespace engine;

namespace {

constexpr int kOutline = 16;
constexpr float kPoppedY = 0.5f;  // a popped cube's height over its down place (y = 0)

/// CIELAB (D65) of an sRGB pixel.
struct Lab {
    double l, a, b;
};

Lab ToLab(Color32 c) {
    auto linear = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    const double r = linear(c.r), g = linear(c.g), b = linear(c.b);
    const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
    const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
    auto f = [](double t) {
        return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0;
    };
    return {116.0 * f(y) - 16.0, 500.0 * (f(x) - f(y)), 200.0 * (f(y) - f(z))};
}

/// CIE76 colour difference.
double DeltaE(Color32 p, Color32 q) {
    const Lab a = ToLab(p), b = ToLab(q);
    return std::sqrt((a.l - b.l) * (a.l - b.l) + (a.a - b.a) * (a.a - b.a) +
                     (a.b - b.b) * (a.b - b.b));
}

std::string Describe(Color32 c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) +
           ")";
}

class BoardLookWindowTest : public windowtest::WindowFixture {
protected:
    void SetUp() override {
        OpenWindow(540, 960);  // the game's default window
        savedAmbient_ = RenderSettings::ambientLight;
        engine->AddSystem(physics_);
        // The size of the first level's picture: the camera frames the board as in play.
        board_ = game::BuildBoard(engine->scene(),
                                  {.size = kSize, .firstPicture = std::make_shared<Material>()});
    }

    void TearDown() override {
        windowtest::WindowFixture::TearDown();
        RenderSettings::ambientLight = savedAmbient_;
    }

    /// A cube as the grid places it: cell (column, row) of the board, at height `y`.
    MeshRenderer& AddCube(int column, int row, float y, MaterialPtr material) {
        GameObject& go = engine->scene().CreateObject("Cube");
        go.transform().SetPosition(CellCentre(column, row, y));
        go.transform().SetLocalScale(Vec3::One() * game::kCubeScale);
        return go.AddComponent<MeshRenderer>(board_.cellMesh, std::move(material));
    }

    static Vec3 CellCentre(int column, int row, float y) {
        const float half = kSize * 0.5f;
        return {static_cast<float>(column) - half + 0.5f, y, static_cast<float>(row) - half + 0.5f};
    }

    /// The pixel at the middle of the top face of the cube in (column, row) at height `y`.
    static Color32 TopFace(const Image& img, int column, int row, float y) {
        const Camera* cam = Camera::main();
        Vec3 top = CellCentre(column, row, y + 0.5f);
        Vec3 s = cam->WorldToScreenPoint(top);
        return img.At(static_cast<int>(s.x), static_cast<int>(s.y));
    }

    /// Two frames: the first cuts the main camera to the play camera.
    Image Settled() {
        Frame();
        return Frame();
    }

    static constexpr int kSize = 20;
    PhysicsWorld physics_;
    game::Board board_;
    Color savedAmbient_;
};

TEST_F(BoardLookWindowTest, EveryPaletteColourReadsApartDownAndPopped) {
    // Two rows per colour, one column each: popped cubes at the back, the same colour down in
    // front, with a row of space between so no step hides a top face.
    constexpr int kDownRow = 6, kPoppedRow = 12;
    int column = 0;
    for (int i = 0; i < game::kPaletteSize; ++i) {
        if (i == kOutline) continue;
        AddCube(column, kDownRow, 0.0f, board_.palette[static_cast<std::size_t>(i)]);
        AddCube(column, kPoppedRow, kPoppedY, board_.palette[static_cast<std::size_t>(i)]);
        ++column;
    }
    ASSERT_EQ(column, 19);
    const Image img = Settled();

    column = 0;
    for (int i = 0; i < game::kPaletteSize; ++i) {
        if (i == kOutline) continue;
        const Color32 down = TopFace(img, column, kDownRow, 0.0f);
        const Color32 popped = TopFace(img, column, kPoppedRow, kPoppedY);
        ++column;
        SCOPED_TRACE("palette " + std::to_string(i) + ": popped " + Describe(popped) + ", down " +
                     Describe(down));
        // A popped cube shows its picture colour about as the palette gives it.
        const Color32 palette =
            Color32::FromColor(board_.palette[static_cast<std::size_t>(i)]->color);
        EXPECT_LT(DeltaE(popped, palette), 6.0);
        EXPECT_GE(DeltaE(popped, down), 20.0);
        EXPECT_GE(ToLab(popped).l - ToLab(down).l, 10.0) << "a down cube is darker";
    }
}

TEST_F(BoardLookWindowTest, TheOutlineAndTheFloorKeepTheirLookAndTheHighlightReadsInEveryTheme) {
    // The outline stands as high as popped cubes and is drawn as it is; the floor around a
    // knocked-down cube reads against the cube on it.
    AddCube(2, 2, kPoppedY, board_.palette[kOutline]);
    GameObject& knocked = AddCube(5, 2, 0.0f, board_.palette[15]).gameObject();
    knocked.transform().SetLocalScale(Vec3::One() * 0.25f);
    // The growing shape's cubes stand popped; next to them a popped and a down cube of every
    // palette colour.
    constexpr int kSelectedRow = 9, kDownRow = 6, kPoppedRow = 12;
    int column = 0;
    for (int i = 0; i < game::kPaletteSize; ++i) {
        if (i == kOutline) continue;
        AddCube(column, kDownRow, 0.0f, board_.palette[static_cast<std::size_t>(i)]);
        AddCube(column, kPoppedRow, kPoppedY, board_.palette[static_cast<std::size_t>(i)]);
        AddCube(column, kSelectedRow, kPoppedY, board_.selected);
        ++column;
    }

    for (std::size_t t = 0; t < game::kThemes.size(); ++t) {
        SCOPED_TRACE("theme " + std::to_string(t));
        const game::Theme& theme = game::kThemes[t];
        board_.grid->color = theme.grid.ToColor();
        board_.selected->color = theme.selected.ToColor();
        const Image img = Settled();

        const Color32 outline = TopFace(img, 2, 2, kPoppedY);
        EXPECT_LT(DeltaE(outline, Color32::FromColor(board_.palette[kOutline]->color)), 6.0)
            << Describe(outline);
        // Beside the small cube, on the floor.
        const Vec3 s =
            Camera::main()->WorldToScreenPoint(CellCentre(5, 2, -0.13f) + Vec3{0.4f, 0, 0});
        const Color32 floor = img.At(static_cast<int>(s.x), static_cast<int>(s.y));
        const Color32 small = TopFace(img, 5, 2, -0.5f + 0.25f * 0.5f);
        EXPECT_GE(DeltaE(floor, small), 20.0) << Describe(floor) << " " << Describe(small);

        column = 0;
        for (int i = 0; i < game::kPaletteSize; ++i) {
            if (i == kOutline) continue;
            const Color32 sel = TopFace(img, column, kSelectedRow, kPoppedY);
            const Color32 down = TopFace(img, column, kDownRow, 0.0f);
            SCOPED_TRACE("palette " + std::to_string(i) + ": highlight " + Describe(sel) +
                         ", down " + Describe(down));
            EXPECT_GE(DeltaE(sel, down), 20.0);
            ++column;
        }
        // Against popped cubes the highlight reads by its light border, not by colour alone
        // (some themes' highlights are close to a palette colour): the border of a highlighted
        // top face is lighter than its middle, a popped cube's darker.
        auto border = [&](int col, int row) {
            const Vec3 e = Camera::main()->WorldToScreenPoint(
                CellCentre(col, row, kPoppedY + 0.5f) + Vec3{0.47f, 0, 0});
            return ToLab(img.At(static_cast<int>(e.x), static_cast<int>(e.y))).l;
        };
        const double selMiddle = ToLab(TopFace(img, 0, kSelectedRow, kPoppedY)).l;
        const double poppedMiddle = ToLab(TopFace(img, 0, kPoppedRow, kPoppedY)).l;
        EXPECT_GE(border(0, kSelectedRow) - selMiddle, 8.0);
        EXPECT_LE(border(0, kPoppedRow) - poppedMiddle, -5.0);
    }
}

}  // namespace
