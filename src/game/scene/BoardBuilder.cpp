#include "game/scene/BoardBuilder.h"

#include <array>
#include <cmath>
#include <memory>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicMaterial.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/scene/Transform.h"
#include "game/playfield/ColorReaderScript.h"
#include "game/playfield/CubeMover.h"
#include "game/playfield/KnockDownCue.h"
#include "game/scene/Decor.h"
#include "game/ui/Themes.h"

namespace game {
namespace {

using engine::Color;
using engine::Color32;
using engine::GameObject;
using engine::Scene;
using engine::Vec3;

// The cube grid hangs from a frame this far above the field, so that a cube turned into an
// outline cell (moved to the frame's local height -4.727) stands half a unit above the field,
// level with the popped cubes.
constexpr float kGridFrameHeight = 5.227f;

// How the board reads at a glance. A cube still down shows its colour muted and darker, so
// what is left to fill stands apart from what is done in lightness as well as in colour; a
// popped cube, and the outline that stands as high, shows its colour as it is. The floor
// under the cubes and the field around them lie lower still and darker, so a knocked-down
// cube stands out on them.
constexpr engine::Material::HeightTone kCubeTone{0.0f, 0.5f, 0.35f, 0.68f, 0.45f};
constexpr engine::Material::HeightTone kFloorTone{0.0f, 0.5f, 0.6f, 0.36f, 0.36f};
// The cubes touch; a soft dark border on every face keeps the cells apart without the
// hairline gaps that flickered between columns. The cubes of the growing shape get a light
// border instead, so the highlight reads by its pattern too, not by its colour alone.
constexpr engine::Material::EdgeShade kCellEdge{0.06f, -0.35f};
constexpr engine::Material::EdgeShade kHighlightEdge{0.12f, 0.65f};
// A hair over a whole cell, so neighbouring cubes overlap instead of leaving cracks.
constexpr float kCellSize = 1.002f;
// The knocked-down cube's scale; the floor lies right under it.
constexpr float kKnockedDownScale = 0.25f;

// Palette reference colours by material index; index 16 is the outline.
constexpr Color32 kPalette[kPaletteSize] = {
    {30, 136, 117, 255},  {91, 179, 97, 255},   {106, 55, 113, 255}, {109, 247, 193, 255},
    {155, 156, 130, 255}, {17, 173, 193, 255},  {96, 108, 129, 255}, {57, 52, 87, 255},
    {161, 229, 90, 255},  {201, 36, 100, 255},  {203, 77, 104, 255}, {247, 182, 158, 255},
    {247, 228, 118, 255}, {244, 140, 182, 255}, {249, 146, 82, 255}, {255, 255, 255, 255},
    {34, 30, 40, 255},    {128, 10, 204, 255},  {240, 90, 36, 255},  {255, 227, 64, 255},
};

/// The cube mesh scaled to fill a whole cell at kCubeScale.
engine::MeshPtr MakeCellMesh() {
    auto mesh =
        std::make_shared<engine::Mesh>(engine::BuildPrimitiveMesh(engine::PrimitiveType::cube));
    mesh->name = "Cell";
    for (Vec3& p : mesh->positions) p = p * (kCellSize / kCubeScale);
    return mesh;
}

engine::AnimatorControllerPtr PopController(float restScale) {
    // A spring: the cube lands squashed on its new height, shoots up past its rest shape and
    // settles. Only the scale moves (the rule has already put the cube 0.5 up), about the
    // cube's centre, so its top rises above the popped cubes round it and comes back.
    auto clip = std::make_shared<engine::AnimationClip>("pop", 0.3f);
    auto key = [restScale](float t, float across, float up) {
        return engine::Keyframe<Vec3>{t, Vec3{across, up, across} * restScale};
    };
    clip->AddLocalScale("",
                        {key(0.0f, 1.08f, 0.55f), key(0.07f, 0.9f, 1.32f), key(0.15f, 1.05f, 0.9f),
                         key(0.22f, 0.98f, 1.05f), key(0.3f, 1.0f, 1.0f)},
                        engine::Interpolation::smooth);
    auto c = std::make_shared<engine::AnimatorController>();
    c->AddState("idle");
    c->AddState("pop", clip);
    c->AddAnyStateTransition("pop", engine::AnimatorCondition::Trigger("reset"));
    return c;
}

engine::AnimatorControllerPtr FinisherController(float halfSize) {
    auto sweep = std::make_shared<engine::AnimationClip>("sweep", 1.2f);
    sweep->AddLocalPosition(
        "", {{0.0f, Vec3{0, 0.5f, -halfSize - 1}}, {1.2f, Vec3{0, 0.5f, halfSize + 1}}});
    auto c = std::make_shared<engine::AnimatorController>();
    c->AddState("sweep", sweep);
    return c;
}

/// Sets the board's materials in the first theme and the cubes' mesh; returns the bouncy
/// physics material of the outline cells.
engine::PhysicMaterialPtr MakeMaterials(Board& board) {
    board.background =
        std::make_shared<engine::Material>(kThemes[0].background.ToColor(), "background");
    board.background->unlit = true;
    board.grid = std::make_shared<engine::Material>(kThemes[0].grid.ToColor(), "grid");
    board.grid->heightTone = kFloorTone;  // no edge shade: its border would span the field
    board.selected = std::make_shared<engine::Material>(kThemes[0].selected.ToColor(), "selected");
    board.selected->heightTone = kCubeTone;
    board.selected->edgeShade = kHighlightEdge;
    for (int i = 0; i < kPaletteSize; ++i) {
        auto m = std::make_shared<engine::Material>(kPalette[i].ToColor(),
                                                    "palette " + std::to_string(i));
        m->heightTone = kCubeTone;
        m->edgeShade = kCellEdge;
        board.palette[static_cast<std::size_t>(i)] = std::move(m);
    }
    board.cellMesh = MakeCellMesh();
    auto bouncy = std::make_shared<engine::PhysicMaterial>();
    bouncy->name = "bouncy";
    bouncy->bounciness = 1;
    bouncy->friction = 0;
    return bouncy;
}

/// Camera, light and the field the touch ray lands on.
void BuildView(Scene& scene, int n, Board& board) {
    const float half = static_cast<float>(n) * 0.5f;
    GameObject& cameraObj = scene.CreateObject("Main Camera");
    cameraObj.tag = "MainCamera";
    auto& camera = cameraObj.AddComponent<engine::Camera>();
    camera.fieldOfView = 50;
    camera.backgroundColor = kThemes[0].background.ToColor();
    board.camera = &camera;
    const float distance = (half + 1.5f) / (std::tan(25.0f * engine::kDeg2Rad) * (9.0f / 16.0f));
    GameObject& playCam = scene.CreateObject("Play Camera");
    playCam.transform().SetPosition({0, distance * 0.96f, -distance * 0.28f - 1.0f});
    playCam.transform().LookAt({0, 0, -1.0f});
    board.playCamera = &playCam.AddComponent<engine::VirtualCamera>(10);
    board.playCamera->fieldOfView = 50;
    GameObject& winCamObj = scene.CreateObject("Win Camera");
    // Farther back and steeper than play: the whole finished picture, frame and all, between
    // the praise at the top of the won screen and its NEXT button at the bottom.
    const float winPitch = 76.0f * engine::kDeg2Rad;
    const engine::Vec3 winAim{0, 0, half * 0.1f};
    winCamObj.transform().SetPosition(
        winAim + engine::Vec3{0, std::sin(winPitch), -std::cos(winPitch)} * (distance * 1.3f));
    winCamObj.transform().LookAt(winAim);
    board.winCamera = &winCamObj.AddComponent<engine::VirtualCamera>(20);
    board.winCamera->fieldOfView = 50;
    winCamObj.SetActive(false);  // the finish camera: shown when a level is won
    board.winCameraObject = &winCamObj;

    GameObject& sun = scene.CreateObject("Directional Light");
    sun.transform().SetEulerAngles({60, -25, 0});
    auto& light = sun.AddComponent<engine::Light>();
    light.intensity = 0.7f;
    engine::RenderSettings::ambientLight = Color(0.42f, 0.42f, 0.42f);

    // No backdrop plane: the camera's clear colour is the theme's backdrop colour (both set in
    // UserInterface::ArrangeColors), and a full-screen unlit plane in it cost a quarter of a
    // frame on a software rasteriser for the same pixels.

    // Under the cubes, with a black frame around it.
    GameObject& field = scene.CreateObject("Field");
    field.transform().SetPosition({0, -0.6f, 0});
    field.transform().SetLocalScale({static_cast<float>(n) + 1, 0.2f, static_cast<float>(n) + 1});
    field
        .AddComponent<engine::MeshRenderer>(engine::GetPrimitiveMesh(engine::PrimitiveType::cube),
                                            board.grid)
        .SetUnderlay(true);  // drawn after the cubes: only its rim shows past them
    field.AddComponent<engine::BoxCollider>();

    // Right under a knocked-down cube, so it rests on something instead of floating in a pit.
    // Drawn only: touch rays and enemies never meet it.
    const float knockedDownBottom = kKnockedDownScale * kCellSize * 0.5f;
    constexpr float kFloorThickness = 0.02f;
    GameObject& floor = scene.CreateObject("Floor");
    floor.transform().SetPosition({0, -knockedDownBottom - kFloorThickness * 0.5f - 0.002f, 0});
    floor.transform().SetLocalScale(
        {static_cast<float>(n), kFloorThickness, static_cast<float>(n)});
    floor
        .AddComponent<engine::MeshRenderer>(engine::GetPrimitiveMesh(engine::PrimitiveType::cube),
                                            board.grid)
        .SetUnderlay(true);
}

/// The flash that marks where an enemy knocked a cube down.
void BuildKnockDownCue(Scene& scene, Board& board) {
    GameObject& cue = scene.CreateTemplate("Knock Down Cue");
    auto flash = std::make_shared<engine::Material>(Color(1, 1, 1, 1), "knock-down flash");
    flash->transparent = true;
    flash->unlit = true;
    cue.transform().SetLocalScale({1, 0.2f, 1});  // a flat ring
    cue.AddComponent<engine::MeshRenderer>(engine::GetPrimitiveMesh(engine::PrimitiveType::torus),
                                           flash);
    cue.AddComponent<KnockDownCue>();
    board.knockDownCue = &cue;
}

/// Levels → level → cube grid of n by n cubes.
void BuildCubeGrid(Scene& scene, int n, const engine::PhysicMaterialPtr& bouncy, Board& board) {
    const float half = static_cast<float>(n) * 0.5f;
    GameObject& levels = scene.CreateObject("Levels");
    GameObject& levelObj = scene.CreateObject("Level", &levels.transform());
    levelObj.SetActive(false);  // switched on when the level is shown
    GameObject& gridObj = scene.CreateObject("Cube Grid", &levelObj.transform());
    gridObj.transform().SetLocalPosition({0, kGridFrameHeight, 0});
    auto popController = PopController(kCubeScale);
    const MaterialPalette palette(board.palette);
    for (int z = 0; z < n; ++z) {
        for (int x = 0; x < n; ++x) {
            GameObject& cube = scene.CreateObject("Cube", &gridObj.transform());
            cube.SetLayer(kCubeLayer);
            cube.transform().SetLocalPosition({static_cast<float>(x) - half + 0.5f,
                                               -kGridFrameHeight,
                                               static_cast<float>(z) - half + 0.5f});
            cube.transform().SetLocalScale(Vec3::One() * kCubeScale);
            cube.AddComponent<engine::MeshRenderer>(board.cellMesh, board.grid);
            cube.AddComponent<engine::BoxCollider>();
            auto& rb = cube.AddComponent<engine::Rigidbody>();
            rb.SetIsKinematic(true);
            rb.SetUseGravity(false);
            auto& anim = cube.AddComponent<engine::Animator>(popController);
            anim.SetEnabled(false);
            auto& mover = cube.AddComponent<CubeMover>();
            mover.scaleUpColor = board.selected;
            mover.finishedColor = board.grid;
            mover.knockDownCue = *board.knockDownCue;
            auto& reader = cube.AddComponent<ColorReaderScript>();
            reader.materialList = palette;
            reader.bouncyMat = bouncy;
        }
    }
    board.levels = &levels;
}

/// The picture surface, the growing cylinder, the finisher and the level resetter.
void BuildLevelParts(Scene& scene, const BoardDef& def, Board& board) {
    const int n = def.size;
    const float half = static_cast<float>(n) * 0.5f;
    // Above the grid: each cube's colour ray reads its pixel here. It is never drawn and touch
    // rays pass it.
    GameObject& holder = scene.CreateObject("Level Image");
    holder.SetLayer(kPictureLayer);
    holder.transform().SetPosition({0, 3.0f, 0});
    holder.transform().SetEulerAngles({90, 0, 0});  // u along +X, v along +Z
    holder.transform().SetLocalScale({static_cast<float>(n), static_cast<float>(n), 1});
    auto quad = engine::GetPrimitiveMesh(engine::PrimitiveType::quad);
    auto& holderRenderer = holder.AddComponent<engine::MeshRenderer>(quad, def.firstPicture);
    holderRenderer.SetEnabled(false);
    holder.AddComponent<engine::MeshCollider>(quad);
    board.pictureSurface = &holder;

    // Not drawn: the growing shape shows as the highlight of the cubes it popped, and a solid
    // cylinder would stick out past the board and stay behind after each hold.
    GameObject& cylinder = scene.CreateTemplate("Cylinder");
    cylinder.tag = "cylinder";
    cylinder.AddComponent<engine::CapsuleCollider>(0.5f, 2.0f);
    board.cylinder = &cylinder;

    // Sweeps the grid when the level is won, so the whole picture shows.
    GameObject& finished = scene.CreateObject("Level Finished");
    finished.SetActive(false);
    GameObject& finisher = scene.CreateObject("Finisher", &finished.transform());
    finisher.tag = "finisher";
    auto& sweepBox =
        finisher.AddComponent<engine::BoxCollider>(Vec3{static_cast<float>(n) + 2, 3, 1.5f});
    sweepBox.SetIsTrigger(true);
    finisher.AddComponent<engine::Animator>(FinisherController(half));
    // Between the backdrop and the field: the rays turn around the finished picture.
    AddSunburst(scene, finished.transform(), static_cast<float>(n) * 3.2f, -1.1f);
    board.levelFinished = &finished;

    GameObject& resetter = scene.CreateObject("Level Resetter");
    resetter.SetActive(false);
    board.levelResetter = &resetter;
}

}  // namespace

Board BuildBoard(Scene& scene, const BoardDef& def) {
    Board board;
    const engine::PhysicMaterialPtr bouncy = MakeMaterials(board);
    BuildView(scene, def.size, board);
    BuildKnockDownCue(scene, board);
    BuildCubeGrid(scene, def.size, bouncy, board);
    BuildLevelParts(scene, def, board);
    return board;
}

}  // namespace game
