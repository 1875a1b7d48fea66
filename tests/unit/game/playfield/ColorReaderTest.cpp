// The colour reader: the palette ranges, and cubes under a textured picture surface turning
// into picture cells or outline cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"
#include "game/playfield/ColorReaderScript.h"
#include "game/playfield/CubeMover.h"

using namespace engine;
using game::ColorReaderScript;
using game::CubeMover;

namespace {

// Checks how a pixel colour becomes a palette index, and how a cube that looks up at a textured
// surface uses that index. The palette tests call the lookup directly, with a table of reference
// colours. The scene tests build a picture, paint single pixels, place cubes under them and run
// frames until the reader's delay has passed. A match leaves the cube in the grid with its palette
// material, while a miss turns it into an outline cell under the level object. The table has no
// index 16, because that material belongs to the outline cells.
struct Reference {
    int index;
    std::uint8_t r, g, b;
};

// The game's palette: index into the material list and reference colour.
constexpr Reference kReferences[] = {
    {0, 30, 136, 117},   {1, 91, 179, 97},    {2, 106, 55, 113},  {3, 109, 247, 193},
    {4, 155, 156, 130},  {5, 17, 173, 193},   {6, 96, 108, 129},  {7, 57, 52, 87},
    {8, 161, 229, 90},   {9, 201, 36, 100},   {10, 203, 77, 104}, {11, 247, 182, 158},
    {12, 247, 228, 118}, {13, 244, 140, 182}, {14, 249, 146, 82}, {15, 255, 255, 255},
    {17, 128, 10, 204},  {18, 240, 90, 36},   {19, 255, 227, 64},
};

// Narrows each channel to a byte, so an argument outside 0..255 would wrap: 260 becomes 4. Callers
// must stay within the range.
Color32 Rgb(int r, int g, int b, int a = 255) {
    return {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
            static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(a)};
}

TEST(ColorReaderPalette, EdgesOfTheRanges) {
    struct Case {
        Color32 pixel;
        int expected;
    };
    // Each range includes its ends, so 30 accepts 25 to 35 and rejects 36, and one channel out of
    // range is enough to miss. White accepts 250 to 255 because a byte ends there. Alpha takes no
    // part in the match, and black belongs to no entry, which gives -1.
    const Case cases[] = {
        {Rgb(30, 136, 117), 0},   {Rgb(35, 141, 122), 0},    {Rgb(25, 131, 112), 0},
        {Rgb(36, 136, 117), -1},  {Rgb(30, 130, 117), -1},   {Rgb(30, 136, 123), -1},
        {Rgb(250, 250, 250), 15}, {Rgb(255, 255, 255), 15},  {Rgb(249, 255, 255), -1},
        {Rgb(255, 249, 255), -1}, {Rgb(30, 136, 117, 0), 0}, {Rgb(255, 255, 255, 0), 15},
        {Rgb(0, 0, 0), -1},       {Rgb(0, 0, 0, 0), -1},     {Rgb(254, 227, 64), 19},
        {Rgb(255, 232, 69), 19},  {Rgb(255, 233, 64), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "pixel (" << int(c.pixel.r) << ", " << int(c.pixel.g) << ", "
                     << int(c.pixel.b) << ", " << int(c.pixel.a) << ")");
        EXPECT_EQ(ColorReaderScript::PaletteIndex(c.pixel), c.expected);
    }
}

TEST(ColorReaderPalette, EveryReferenceOwnsItsRangeOfFive) {
    for (const Reference& ref : kReferences) {
        SCOPED_TRACE(::testing::Message() << "entry " << ref.index);
        const int rgb[3] = {ref.r, ref.g, ref.b};
        EXPECT_EQ(ColorReaderScript::PaletteIndex(Rgb(ref.r, ref.g, ref.b)), ref.index);
        for (int channel = 0; channel < 3; ++channel) {
            for (int delta : {-6, -5, 5, 6}) {
                int shifted[3] = {rgb[0], rgb[1], rgb[2]};
                shifted[channel] += delta;
                // A shifted value above 255 would wrap in Rgb and test an unrelated colour. There
                // is no matching check for negatives because the smallest channel in the table is
                // 10, which gives 4 at the lowest.
                if (shifted[channel] > 255) continue;  // ranges stop at 255
                const int got =
                    ColorReaderScript::PaletteIndex(Rgb(shifted[0], shifted[1], shifted[2]));
                SCOPED_TRACE(::testing::Message() << "channel " << channel << " by " << delta);
                // Five away still belongs to the entry and six away does not. The second check
                // asks for a different result rather than -1, so it does not depend on how far
                // apart the entries lie.
                if (delta == -5 || delta == 5)
                    EXPECT_EQ(got, ref.index);
                else
                    EXPECT_NE(got, ref.index);
            }
        }
    }
}

// A picture surface of 4 x 4 pixels spread over x, z in -2..2 at height 5, and cubes in a
// grid below it. A cube at (c - 1.5, 0, r - 1.5) looks up at the centre of pixel (c, r).
class ColorReaderTest : public ::testing::Test {
protected:
    static constexpr float kPictureHeight = 5;

    ColorReaderTest() {
        Time::Reset();
        engine.AddSystem(world);
        for (std::size_t i = 0; i < materials.size(); ++i)
            materials[i] =
                std::make_shared<Material>(Color::White(), "palette " + std::to_string(i));
        // The heights add up: level at 0.5 plus grid at 1 puts the grid's origin at world y 1.5.
        // The outline test relies on both numbers.
        level = &scene.CreateObject("level");
        level->transform().SetPosition({0, 0.5f, 0});
        grid = &scene.CreateObject("grid", &level->transform());
        grid->transform().SetLocalPosition({0, 1, 0});
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Frame(Time::fixedDeltaTime);
    }

    static MeshPtr FlatQuad() {
        auto m = std::make_shared<Mesh>();
        m->positions = {{-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f}};
        // The texture coordinates rise with x and z, so the pixel column follows x and the row
        // follows z. Scaled by 4, the quad gives each pixel one world unit. A cube at x = -0.5
        // gets u = -0.5 / 4 + 0.5 = 0.375, and 0.375 * 4 = 1.5 is the middle of column 1.
        m->uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        m->indices = {0, 2, 1, 0, 3, 2};
        return m;
    }

    GameObject& Picture(int layer = 0) {
        auto texture = std::make_shared<Texture2D>(4, 4);
        // Point filtering returns one pixel unblended, which the exact comparisons with MyPixel
        // need.
        texture->filterMode = FilterMode::point;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) texture->SetPixel(x, y, Color::Black());
        // Kept so that Paint can change pixels later; Paint must therefore come after Picture.
        // Unpainted pixels stay black, which is off the palette.
        pictureTexture = texture;
        auto material = std::make_shared<Material>(Color::White(), "picture");
        material->mainTexture = texture;
        MeshPtr mesh = FlatQuad();
        GameObject& go = scene.CreateObject("picture");
        go.SetLayer(layer);
        go.transform().SetPosition({0, kPictureHeight, 0});
        go.transform().SetLocalScale({4, 1, 4});
        // The collider and the renderer share one mesh, so the coordinate found by a hit belongs
        // to the surface that carries the texture.
        go.AddComponent<MeshCollider>(mesh);
        go.AddComponent<MeshRenderer>(mesh, material);
        return go;
    }

    void Paint(int column, int row, Color32 c) {
        pictureTexture->SetPixel(column, row, c.ToColor());
    }

    /// A cube of the grid below pixel (column, row), with its mover and reader.
    GameObject& Cube(int column, int row) {
        GameObject& go = scene.CreateObject("cube", &grid->transform());
        // Sets the world position after parenting, so the cube rests at world y 0 although its
        // grid sits at 1.5. Its local height is then -1.5.
        go.transform().SetPosition({column - 1.5f, 0, row - 1.5f});
        go.transform().SetLocalScale({0.25f, 0.25f, 0.25f});
        go.AddComponent<MeshRenderer>(nullptr, std::make_shared<Material>(Color::White(), "grey"));
        go.AddComponent<BoxCollider>();
        auto& body = go.AddComponent<Rigidbody>();
        // Kinematic, so gravity does not pull the cube away from its pixel while the reader waits.
        body.SetIsKinematic(true);
        go.AddComponent<CubeMover>();
        auto& reader = go.AddComponent<ColorReaderScript>();
        reader.materialList = materials;
        reader.bouncyMat = bouncy;
        return go;
    }

    Engine engine;
    PhysicsWorld world;
    Scene& scene = engine.scene();
    std::array<MaterialPtr, 20> materials;
    PhysicMaterialPtr bouncy = std::make_shared<PhysicMaterial>();
    Texture2DPtr pictureTexture;
    GameObject* level = nullptr;
    GameObject* grid = nullptr;
};

TEST_F(ColorReaderTest, PaletteColourMakesAPictureCellAfterTheDelay) {
    Picture(3);
    // The alpha of 40 must not spoil the match with entry 5, yet it has to survive in MyPixel,
    // which is compared with all four channels.
    Paint(1, 2, Rgb(17, 173, 193, 40));
    // Something on layer 8 between the cube and the picture is not looked at.
    GameObject& blocker = scene.CreateObject("blocker");
    blocker.SetLayer(8);
    // Halfway up the line from the cube at y 0 to the picture at y 5. If layer 8 were looked at,
    // this box would be met first, and a box gives no texture coordinate to read.
    blocker.transform().SetPosition({-0.5f, 2.5f, 0.5f});
    blocker.AddComponent<BoxCollider>();

    GameObject& cube = Cube(1, 2);
    auto* reader = cube.GetComponent<ColorReaderScript>();
    Frames(4);  // 0.08 s: still waiting
    EXPECT_FALSE(reader->isAssigned);
    EXPECT_EQ(cube.GetComponent<CubeMover>()->finishedColor, nullptr);

    // Now 0.12 s have passed, so the read falls somewhere between 0.08 and 0.12 s.
    Frames(2);
    ASSERT_TRUE(reader->isAssigned);
    EXPECT_EQ(reader->MyPixel, Rgb(17, 173, 193, 40));
    EXPECT_EQ(cube.GetComponent<MeshRenderer>()->sharedMaterial(), materials[5]);
    EXPECT_EQ(cube.GetComponent<CubeMover>()->finishedColor, materials[5]);
    EXPECT_FALSE(reader->enabled());
    EXPECT_EQ(cube.tag, "Untagged");
    EXPECT_EQ(cube.transform().parent(), &grid->transform());
    EXPECT_NE(cube.GetComponent<Rigidbody>(), nullptr);
    EXPECT_NEAR(cube.transform().position().y, 0.0f, 1e-5f);

    // Disabled, it reads nothing more: repainting the pixel changes nothing.
    Paint(1, 2, Rgb(0, 0, 0));
    Frames(3);
    EXPECT_EQ(cube.GetComponent<MeshRenderer>()->sharedMaterial(), materials[5]);
}

TEST_F(ColorReaderTest, OffPaletteColourMakesAnOutlineCellOutsideTheGrid) {
    Picture();
    Paint(2, 0, Rgb(91, 179, 97));
    // Picture fills the texture with black and just pixel (2, 0) was painted, so this cube reads a
    // colour outside the palette.
    GameObject& wall = Cube(0, 3);  // black pixel
    GameObject& cell = Cube(2, 0);
    const Vec3 wallPos = wall.transform().position();
    Frames(6);

    auto* reader = wall.GetComponent<ColorReaderScript>();
    ASSERT_TRUE(reader->isAssigned);
    EXPECT_EQ(reader->MyPixel, Rgb(0, 0, 0));
    EXPECT_FALSE(reader->enabled());
    EXPECT_EQ(wall.GetComponent<MeshRenderer>()->sharedMaterial(), materials[16]);
    EXPECT_EQ(wall.tag, "outlineCube");
    EXPECT_EQ(wall.GetComponent<BoxCollider>()->sharedMaterial(), bouncy);
    EXPECT_EQ(wall.transform().parent(), &level->transform());
    // Local height -4.727 under the grid (world y 1.5), kept in world space when re-parented.
    const Vec3 p = wall.transform().position();
    EXPECT_NEAR(p.y, 1.5f - 4.727f, 1e-4f);
    EXPECT_NEAR(p.x, wallPos.x, 1e-5f);
    EXPECT_NEAR(p.z, wallPos.z, 1e-5f);
    // World y -3.227 less the level's 0.5 gives -3.727. The height has to be set while the grid is
    // still the parent: applied under the level, the same -4.727 would end at world y -4.227.
    EXPECT_NEAR(wall.transform().localPosition().y, 1.0f - 4.727f, 1e-4f);
    EXPECT_NEAR(wall.transform().localScale().x, 0.25f, 1e-6f);
    EXPECT_EQ(wall.GetComponent<CubeMover>(), nullptr) << "removed at the end of the frame";
    EXPECT_EQ(wall.GetComponent<Rigidbody>(), nullptr);
    EXPECT_EQ(wall.GetComponent<MeshRenderer>()->sharedMaterial(), materials[16]);

    EXPECT_EQ(grid->transform().childCount(), 1) << "only the picture cell stays in the grid";
    EXPECT_EQ(cell.GetComponent<MeshRenderer>()->sharedMaterial(), materials[1]);
    EXPECT_EQ(cell.tag, "Untagged");
}

TEST_F(ColorReaderTest, KeepsLookingUntilItSeesATexturedMeshSurface) {
    GameObject& cube = Cube(3, 3);
    auto* reader = cube.GetComponent<ColorReaderScript>();
    Frames(20);  // nothing above it
    EXPECT_FALSE(reader->isAssigned);
    EXPECT_TRUE(reader->enabled());

    // A box above it reports no texture coordinate: still not assigned.
    GameObject& lid = scene.CreateObject("lid");
    lid.transform().SetPosition({1.5f, 3, 1.5f});
    lid.AddComponent<BoxCollider>();
    // With a renderer and a material present, the missing texture coordinate is what keeps the
    // reader waiting here.
    lid.AddComponent<MeshRenderer>(nullptr, std::make_shared<Material>());
    Frames(5);
    EXPECT_FALSE(reader->isAssigned);

    // A surface picture whose material has no texture yet: still not assigned.
    scene.Destroy(lid);
    GameObject& picture = Picture();
    MaterialPtr material = picture.GetComponent<MeshRenderer>()->sharedMaterial();
    Texture2DPtr texture = material->mainTexture;
    material->mainTexture = nullptr;
    Frames(5);
    EXPECT_FALSE(reader->isAssigned);

    material->mainTexture = texture;
    // The lowest white that still matches entry 15.
    Paint(3, 3, Rgb(250, 250, 250));
    // One frame is enough because the delay ran out long ago. The frames so far are 20 + 5 + 5 + 1
    // = 31, or 0.62 s, which is why the timer must exceed 0.6.
    Frames(1);
    EXPECT_TRUE(reader->isAssigned);
    EXPECT_EQ(cube.GetComponent<MeshRenderer>()->sharedMaterial(), materials[15]);
    EXPECT_GT(reader->timer, 0.6f) << "the timer kept running while it waited";
}

}  // namespace
