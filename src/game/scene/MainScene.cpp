#include "game/scene/MainScene.h"

#include <cmath>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/log/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/render/Texture2D.h"
#include "engine/render/VirtualCamera.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/core/EncryptedPlayerPrefs.h"
#include "game/core/EventManager.h"
#include "game/core/GameManager.h"
#include "game/core/LevelRange.h"
#include "game/enemies/BouncingAndTogglingTemplates.h"
#include "game/enemies/CaterpillarTemplates.h"
#include "game/enemies/FollowingAndFiringTemplates.h"
#include "game/playfield/AnimationEvent.h"
#include "game/playfield/ColorReaderScript.h"
#include "game/playfield/CubeMover.h"
#include "game/playfield/InputController.h"
#include "game/scene/Decor.h"
#include "game/services/AdsController.h"
#include "game/services/VibrationController.h"
#include "game/ui/PraiseLabel.h"
#include "game/ui/UserInterface.h"

namespace game {
namespace {

using engine::Color;
using engine::Color32;
using engine::GameObject;
using engine::Scene;
using engine::Transform;
using engine::Vec2;
using engine::Vec3;

// Layers of the field: cubes on their own layer so each cube's colour ray passes the other
// cubes; the picture surface on the layer that touch rays leave out.
constexpr int kCubeLayer = 8;
constexpr int kPictureLayer = 2;

// The cube grid hangs from a frame this far above the field, so that a cube turned into an
// outline cell (moved to the frame's local height -4.727) stands half a unit above the field,
// level with the popped cubes.
constexpr float kGridFrameHeight = 5.227f;

// Palette reference colours by material index; index 16 is the outline.
constexpr Color32 kPalette[20] = {
    {30, 136, 117, 255},  {91, 179, 97, 255},   {106, 55, 113, 255},  {109, 247, 193, 255},
    {155, 156, 130, 255}, {17, 173, 193, 255},  {96, 108, 129, 255},  {57, 52, 87, 255},
    {161, 229, 90, 255},  {201, 36, 100, 255},  {203, 77, 104, 255},  {247, 182, 158, 255},
    {247, 228, 118, 255}, {244, 140, 182, 255}, {249, 146, 82, 255},  {255, 255, 255, 255},
    {34, 30, 40, 255},    {128, 10, 204, 255},  {240, 90, 36, 255},   {255, 227, 64, 255},
};

struct Theme {
    Color32 background, grid, selected, top, bottom;
};
// Soft backdrops with a highlight that stands out against every palette colour.
constexpr Theme kThemes[] = {
    {{255, 214, 224, 255}, {250, 238, 242, 255}, {255, 80, 140, 255}, {255, 170, 200, 255}, {255, 236, 242, 255}},
    {{190, 226, 255, 255}, {236, 246, 255, 255}, {40, 120, 255, 255}, {120, 190, 255, 255}, {230, 244, 255, 255}},
    {{206, 242, 208, 255}, {240, 252, 240, 255}, {40, 180, 90, 255}, {140, 220, 150, 255}, {236, 252, 236, 255}},
    {{255, 232, 196, 255}, {255, 248, 236, 255}, {255, 140, 20, 255}, {255, 200, 120, 255}, {255, 246, 230, 255}},
    {{226, 214, 255, 255}, {244, 240, 255, 255}, {130, 70, 230, 255}, {190, 160, 255, 255}, {244, 238, 255, 255}},
};

struct Picture {
    std::string name;
    std::string file;
    engine::MaterialPtr material;
    int size = 0;
};

/// `value` as it reads in the file, short enough for a log line.
std::string Shown(const nlohmann::json& value) {
    constexpr std::size_t kMaxChars = 40;
    std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (text.size() > kMaxChars) text = text.substr(0, kMaxChars) + "...";
    return text;
}

using MarkerCells = std::vector<std::pair<int, int>>;

/// Enemy position markers per picture file: (col, row from the top) cells of the listed
/// pictures. A marker that is not a pair of whole numbers inside its picture is refused with a
/// line naming the file and the entry; the picture keeps its other markers.
std::map<std::string, MarkerCells> LoadMarkers(const std::filesystem::path& file,
                                               const std::vector<Picture>& pictures) {
    std::map<std::string, MarkerCells> out;
    std::ifstream in(file);
    if (!in) {
        engine::Log("scene: no enemy markers (" + file.string() + " missing); levels play without enemies");
        return out;
    }
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(in);
    } catch (const std::exception&) {
        // left null: reported just below
    }
    if (!j.is_object()) {
        engine::Log("scene: " + file.string() +
                    " is not a valid marker list; levels play without enemies");
        return out;
    }
    std::map<std::string, int> sizes;
    for (const Picture& pic : pictures) sizes.emplace(pic.file, pic.size);
    for (const auto& [picture, list] : j.items()) {
        auto size = sizes.find(picture);
        if (size == sizes.end()) continue;  // no such level picture: nowhere to place them
        const std::string where = "scene: " + file.string() + ": entry " + Shown(picture);
        if (!list.is_array()) {
            engine::Log(where + " is not a list of markers; its level plays without enemies");
            continue;
        }
        MarkerCells& cells = out[picture];
        for (std::size_t k = 0; k < list.size(); ++k) {
            const nlohmann::json& m = list[k];
            const std::string marker = where + " marker " + std::to_string(k) + " " + Shown(m);
            if (!m.is_array() || m.size() != 2 || !m[0].is_number_integer() ||
                !m[1].is_number_integer()) {
                engine::Log(marker + " is not a cell [column, row] of whole numbers; skipped");
                continue;
            }
            // Compared before narrowing to int: a row of -2147483648 is just far out.
            auto inside = [n = size->second](const nlohmann::json& v) {
                return v.is_number_unsigned()
                           ? v.get<std::uint64_t>() < static_cast<std::uint64_t>(n)
                           : v.get<std::int64_t>() >= 0 && v.get<std::int64_t>() < n;
            };
            if (!inside(m[0]) || !inside(m[1])) {
                const std::string n = std::to_string(size->second);
                engine::Log(marker + " is outside the " + n + "x" + n + " picture; skipped");
                continue;
            }
            cells.emplace_back(m[0].get<int>(), m[1].get<int>());
        }
    }
    return out;
}

std::vector<Picture> LoadPictures(const std::filesystem::path& dir) {
    const auto indexFile = dir / "index.json";
    std::ifstream in(indexFile);
    if (!in) throw std::runtime_error("cannot read " + indexFile.string());
    nlohmann::json index;
    try {
        index = nlohmann::json::parse(in);
    } catch (const std::exception&) {
        throw std::runtime_error(indexFile.string() + " is not valid JSON");
    }
    if (!index.is_array()) throw std::runtime_error(indexFile.string() + ": expected a list of pictures");
    std::vector<Picture> pictures;
    for (std::size_t i = 0; i < index.size(); ++i) {
        const nlohmann::json& entry = index[i];
        const std::string where = "scene: " + indexFile.string() + ": entry " + std::to_string(i);
        if (!entry.is_object() || !entry.contains("file") || !entry["file"].is_string()) {
            engine::Log(where + " (" + Shown(entry) + ") has no \"file\" text; skipped");
            continue;
        }
        const std::string file = entry["file"].get<std::string>();
        if (entry.contains("name") && !entry["name"].is_string()) {
            engine::Log(where + " (" + Shown(entry["file"]) + "): \"name\" must be a text, not " +
                        Shown(entry["name"]) + "; skipped");
            continue;
        }
        const std::string name = entry.value("name", "picture");
        std::string error;
        auto tex = engine::Texture2D::LoadPng(dir / file, error);
        if (!tex) {
            engine::Log("scene: picture skipped: " + error);
            continue;
        }
        if (tex->width() != tex->height() || tex->width() < 8 || tex->width() > 64) {
            engine::Log("scene: picture " + file + " is not a square of 8 to 64 pixels; skipped");
            continue;
        }
        tex->filterMode = engine::FilterMode::point;
        auto mat = std::make_shared<engine::Material>(Color::White(), name);
        mat->mainTexture = tex;
        mat->unlit = true;
        pictures.push_back({name, file, mat, tex->width()});
    }
    if (pictures.empty()) throw std::runtime_error("no usable level picture in " + dir.string());
    return pictures;
}

std::shared_ptr<engine::AudioClip> LoadSound(const std::filesystem::path& file) {
    std::string error;
    auto clip = engine::AudioClip::LoadWav(file, error);
    if (!clip) engine::Log("scene: sound missing: " + error);
    return clip;
}

engine::ImagePtr VerticalGradient(Color32 top, Color32 bottom) {
    auto img = std::make_shared<engine::Image>(1, 64);
    for (int y = 0; y < 64; ++y) {
        float t = static_cast<float>(y) / 63.0f;  // row 0 is the bottom
        Color c = Color::Lerp(bottom.ToColor(), top.ToColor(), t);
        img->Set(0, y, Color32::FromColor(c));
    }
    return img;
}

engine::ImagePtr Disc(Color32 fill) {
    constexpr int n = 64;
    auto img = std::make_shared<engine::Image>(n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float dx = (static_cast<float>(x) + 0.5f) / n * 2 - 1, dy = (static_cast<float>(y) + 0.5f) / n * 2 - 1;
            float d = std::sqrt(dx * dx + dy * dy);
            Color32 c = fill;
            c.a = static_cast<std::uint8_t>(std::clamp((1.0f - d) * 40.0f, 0.0f, 1.0f) * 255);
            img->Set(x, y, c);
        }
    return img;
}

/// Small builder for the UI tree.
struct Ui {
    Scene& scene;

    GameObject& Node(const std::string& name, Transform& parent, Vec2 aMin, Vec2 aMax, Vec2 oMin = {},
                     Vec2 oMax = {}) {
        GameObject& o = scene.CreateObject(name, &parent);
        auto& rt = o.AddComponent<engine::ui::RectTransform>();
        rt.Set(aMin, aMax, oMin, oMax);
        return o;
    }
    engine::ui::Text& Label(const std::string& name, Transform& parent, const std::string& text, float size,
                            Vec2 aMin, Vec2 aMax, Color color = Color::White()) {
        GameObject& o = Node(name, parent, aMin, aMax);
        auto& t = o.AddComponent<engine::ui::Text>();
        t.text = text;
        t.fontSize = size;
        t.color = color;
        return t;
    }
    engine::ui::Button& Button(const std::string& name, Transform& parent, const std::string& text, Vec2 aMin,
                               Vec2 aMax, Color fill, float textSize = 64) {
        GameObject& o = Node(name, parent, aMin, aMax);
        auto& img = o.AddComponent<engine::ui::Image>();
        img.color = fill;
        auto& b = o.AddComponent<engine::ui::Button>();
        b.targetGraphic = img;
        if (!text.empty()) Label(name + " Text", o.transform(), text, textSize, {0, 0}, {1, 1});
        return b;
    }
};

engine::AnimatorControllerPtr PopController(float restScale) {
    auto clip = std::make_shared<engine::AnimationClip>("pop", 0.22f);
    clip->AddLocalScale("", {{0.0f, Vec3::One() * (restScale * 0.6f)},
                             {0.11f, Vec3::One() * (restScale * 1.15f)},
                             {0.22f, Vec3::One() * restScale}},
                        engine::Interpolation::smooth);
    auto c = std::make_shared<engine::AnimatorController>();
    c->AddState("idle");
    c->AddState("pop", clip);
    c->AddAnyStateTransition("pop", engine::AnimatorCondition::Trigger("reset"));
    return c;
}

constexpr Color kStarWaiting{0.3f, 0.3f, 0.36f, 0.55f};

engine::AnimatorControllerPtr StarController() {
    auto clip = std::make_shared<engine::AnimationClip>("done", 0.5f);
    clip->AddLocalScale("", {{0.0f, Vec3::One()}, {0.2f, Vec3::One() * 1.6f}, {0.5f, Vec3::One() * 1.2f}},
                        engine::Interpolation::smooth);
    // A waiting star is a dim disc; a beaten enemy's star lights up in gold.
    clip->AddColor("", {{0.0f, kStarWaiting}, {0.2f, Color(1, 1, 1, 1)}});
    auto c = std::make_shared<engine::AnimatorController>();
    c->AddState("idle");
    c->AddState("done", clip);
    c->AddAnyStateTransition("done", engine::AnimatorCondition::Trigger("done"));
    return c;
}

engine::AnimatorControllerPtr SettingsController() {
    auto open = std::make_shared<engine::AnimationClip>("open", 0.2f);
    open->AddActive("Panel", {{0.0f, true}});
    open->AddLocalScale("Panel", {{0.0f, Vec3{1, 0.2f, 1}}, {0.2f, Vec3::One()}}, engine::Interpolation::smooth);
    auto closed = std::make_shared<engine::AnimationClip>("closed", 0.01f);
    closed->AddActive("Panel", {{0.0f, false}});
    auto c = std::make_shared<engine::AnimatorController>();
    c->AddState("closed", closed);
    c->AddState("open", open);
    c->AddTransition("closed", "open", engine::AnimatorCondition::Bool("open", true));
    c->AddTransition("open", "closed", engine::AnimatorCondition::Bool("open", false));
    return c;
}

engine::AnimatorControllerPtr FinisherController(float halfSize) {
    auto sweep = std::make_shared<engine::AnimationClip>("sweep", 1.2f);
    sweep->AddLocalPosition("", {{0.0f, Vec3{0, 0.5f, -halfSize - 1}}, {1.2f, Vec3{0, 0.5f, halfSize + 1}}});
    auto c = std::make_shared<engine::AnimatorController>();
    c->AddState("sweep", sweep);
    return c;
}

void SetLayerRecursive(GameObject& o, int layer) {
    o.SetLayer(layer);
    for (int i = 0; i < o.transform().childCount(); ++i) SetLayerRecursive(o.transform().GetChild(i).gameObject(), layer);
}

int StoredLevel() {
    EncryptedPlayerPrefs::InstallKeys();
    return EncryptedPlayerPrefs::GetInt("level");
}

}  // namespace

void BuildMainScene(Scene& scene, const SceneData& data) {
    const std::filesystem::path& assets = data.assetsDir;
    std::vector<Picture> pictures = LoadPictures(assets / "pictures");
    const int pictureCount = static_cast<int>(pictures.size());
    // Clamped as the level flow clamps it, so the grid fits the picture it will show.
    const int level = ClampLevel(data.level.value_or(StoredLevel()));
    const int pictureIndex = ((level % pictureCount) + pictureCount) % pictureCount;
    const int n = pictures[static_cast<std::size_t>(pictureIndex)].size;
    const float half = static_cast<float>(n) * 0.5f;

    // Shared materials: the theme recolours them per level.
    auto background = std::make_shared<engine::Material>(kThemes[0].background.ToColor(), "background");
    background->unlit = true;
    auto grid = std::make_shared<engine::Material>(kThemes[0].grid.ToColor(), "grid");
    auto selected = std::make_shared<engine::Material>(kThemes[0].selected.ToColor(), "selected");
    std::array<engine::MaterialPtr, 20> palette;
    for (int i = 0; i < 20; ++i)
        palette[static_cast<std::size_t>(i)] =
            std::make_shared<engine::Material>(kPalette[i].ToColor(), "palette " + std::to_string(i));
    auto bouncy = std::make_shared<engine::PhysicMaterial>();
    bouncy->name = "bouncy";
    bouncy->bounciness = 1;
    bouncy->friction = 0;

    // Camera, light, backdrop.
    GameObject& cameraObj = scene.CreateObject("Main Camera");
    cameraObj.tag = "MainCamera";
    auto& camera = cameraObj.AddComponent<engine::Camera>();
    camera.fieldOfView = 50;
    camera.backgroundColor = kThemes[0].background.ToColor();
    const float distance = (half + 1.5f) / (std::tan(25.0f * engine::kDeg2Rad) * (9.0f / 16.0f));
    GameObject& playCam = scene.CreateObject("Play Camera");
    playCam.transform().SetPosition({0, distance * 0.96f, -distance * 0.28f - 1.0f});
    playCam.transform().LookAt({0, 0, -1.0f});
    auto& myCamera = playCam.AddComponent<engine::VirtualCamera>(10);
    myCamera.fieldOfView = 50;
    GameObject& winCamObj = scene.CreateObject("Win Camera");
    winCamObj.transform().SetPosition({0, distance * 0.86f, -distance * 0.22f - 1.0f});
    winCamObj.transform().LookAt({0, 0, -1.0f});
    auto& winCamera = winCamObj.AddComponent<engine::VirtualCamera>(20);
    winCamera.fieldOfView = 50;
    winCamObj.SetActive(false);  // the finish camera: shown when a level is won

    GameObject& sun = scene.CreateObject("Directional Light");
    sun.transform().SetEulerAngles({60, -25, 0});
    auto& light = sun.AddComponent<engine::Light>();
    light.intensity = 0.7f;
    engine::RenderSettings::ambientLight = Color(0.42f, 0.42f, 0.42f);

    GameObject& backdrop = scene.CreateObject("Backdrop");
    backdrop.transform().SetPosition({0, -1.2f, 0});
    backdrop.transform().SetLocalScale({static_cast<float>(n) * 6, 1, static_cast<float>(n) * 6});
    backdrop.AddComponent<engine::MeshRenderer>(engine::GetPrimitiveMesh(engine::PrimitiveType::plane), background);

    // The field the touch ray lands on, under the cubes and a black frame around it.
    GameObject& field = scene.CreateObject("Field");
    field.transform().SetPosition({0, -0.6f, 0});
    field.transform().SetLocalScale({static_cast<float>(n) + 1, 0.2f, static_cast<float>(n) + 1});
    field.AddComponent<engine::MeshRenderer>(engine::GetPrimitiveMesh(engine::PrimitiveType::cube), grid);
    field.AddComponent<engine::BoxCollider>();

    // Level: levels → level → cube grid.
    GameObject& levels = scene.CreateObject("Levels");
    GameObject& levelObj = scene.CreateObject("Level", &levels.transform());
    levelObj.SetActive(false);  // switched on when the level is shown
    GameObject& gridObj = scene.CreateObject("Cube Grid", &levelObj.transform());
    gridObj.transform().SetLocalPosition({0, kGridFrameHeight, 0});
    auto cubeMesh = engine::GetPrimitiveMesh(engine::PrimitiveType::cube);
    const float cubeScale = 0.94f;
    auto popController = PopController(cubeScale);
    for (int z = 0; z < n; ++z) {
        for (int x = 0; x < n; ++x) {
            GameObject& cube = scene.CreateObject("Cube", &gridObj.transform());
            cube.SetLayer(kCubeLayer);
            cube.transform().SetLocalPosition(
                {static_cast<float>(x) - half + 0.5f, -kGridFrameHeight, static_cast<float>(z) - half + 0.5f});
            cube.transform().SetLocalScale(Vec3::One() * cubeScale);
            cube.AddComponent<engine::MeshRenderer>(cubeMesh, grid);
            cube.AddComponent<engine::BoxCollider>();
            auto& rb = cube.AddComponent<engine::Rigidbody>();
            rb.SetIsKinematic(true);
            rb.SetUseGravity(false);
            auto& anim = cube.AddComponent<engine::Animator>(popController);
            anim.SetEnabled(false);
            auto& mover = cube.AddComponent<CubeMover>();
            mover.scaleUpColor = selected;
            mover.finishedColor = grid;
            auto& reader = cube.AddComponent<ColorReaderScript>();
            reader.materialList = palette;
            reader.bouncyMat = bouncy;
        }
    }

    // The picture surface above the grid: each cube's colour ray reads its pixel here. It is
    // never drawn and touch rays pass it.
    GameObject& holder = scene.CreateObject("Level Image");
    holder.SetLayer(kPictureLayer);
    holder.transform().SetPosition({0, 3.0f, 0});
    holder.transform().SetEulerAngles({90, 0, 0});  // u along +X, v along +Z
    holder.transform().SetLocalScale({static_cast<float>(n), static_cast<float>(n), 1});
    auto quad = engine::GetPrimitiveMesh(engine::PrimitiveType::quad);
    auto& holderRenderer = holder.AddComponent<engine::MeshRenderer>(quad, pictures[0].material);
    holderRenderer.SetEnabled(false);
    holder.AddComponent<engine::MeshCollider>(quad);

    // The growing cylinder.
    GameObject& cylinder = scene.CreateTemplate("Cylinder");
    cylinder.tag = "cylinder";
    cylinder.AddComponent<engine::MeshRenderer>(engine::GetPrimitiveMesh(engine::PrimitiveType::cylinder), selected);
    cylinder.AddComponent<engine::CapsuleCollider>(0.5f, 2.0f);

    // Finisher: sweeps the grid when the level is won, so the whole picture shows.
    GameObject& finished = scene.CreateObject("Level Finished");
    finished.SetActive(false);
    GameObject& finisher = scene.CreateObject("Finisher", &finished.transform());
    finisher.tag = "finisher";
    auto& sweepBox = finisher.AddComponent<engine::BoxCollider>(Vec3{static_cast<float>(n) + 2, 3, 1.5f});
    sweepBox.SetIsTrigger(true);
    finisher.AddComponent<engine::Animator>(FinisherController(half));
    // Between the backdrop and the field: the rays turn around the finished picture.
    AddSunburst(scene, finished.transform(), static_cast<float>(n) * 3.2f, -1.1f);

    GameObject& resetter = scene.CreateObject("Level Resetter");
    resetter.SetActive(false);

    // Enemy side of the level: markers per picture (filled with the enemies), stars per
    // slot count.
    GameObject& enemyParent = scene.CreateObject("Enemies");
    GameObject& center = scene.CreateObject("Center");
    GameObject& positions = scene.CreateObject("Enemy Positions");
    const auto markers = LoadMarkers(assets / "pictures" / "markers.json", pictures);
    for (int i = 0; i < pictureCount; ++i) {
        GameObject& group = scene.CreateObject("Picture " + std::to_string(i), &positions.transform());
        const Picture& pic = pictures[static_cast<std::size_t>(i)];
        auto it = markers.find(pic.file);
        if (it == markers.end()) continue;
        const float h = static_cast<float>(pic.size) * 0.5f;
        for (auto [col, row] : it->second) {
            GameObject& m = scene.CreateObject("Marker", &group.transform());
            m.transform().SetPosition({static_cast<float>(col) - h + 0.5f, 0.8f,
                                       static_cast<float>(pic.size - 1 - row) - h + 0.5f});
        }
    }

    GameObject& deathEffect = scene.CreateTemplate("Enemy Death Effect");
    deathEffect.AddComponent<engine::MeshRenderer>(engine::GetPrimitiveMesh(engine::PrimitiveType::sphere),
                                                   std::make_shared<engine::Material>(Color(1, 0.85f, 0.3f), "burst"));
    {
        auto clip = std::make_shared<engine::AnimationClip>("burst", 0.35f);
        clip->AddLocalScale("", {{0.0f, Vec3::One() * 0.3f}, {0.35f, Vec3::One() * 2.2f}});
        clip->AddEvent(0.35f, "DisableSelf");
        auto c = std::make_shared<engine::AnimatorController>();
        c->AddState("burst", clip);
        deathEffect.AddComponent<engine::Animator>(c);
        deathEffect.AddComponent<AnimationEvent>();
    }

    // Sounds.
    GameObject& sounds = scene.CreateObject("Sounds");
    auto makeSource = [&](const char* name, const char* file) -> engine::AudioSource& {
        GameObject& o = scene.CreateObject(name, &sounds.transform());
        auto& s = o.AddComponent<engine::AudioSource>();
        s.SetClip(LoadSound(assets / "sounds" / file));
        return s;
    };
    auto& popSound = makeSource("Pop", "pop.wav");
    popSound.SetVolume(0.6f);
    auto& winSound = makeSource("Win", "win.wav");
    auto& failSound = makeSource("Fail", "fail.wav");
    auto& killSound = makeSource("Enemy Removed", "enemy_removed.wav");

    // Screens.
    GameObject& canvasObj = scene.CreateObject("Canvas");
    canvasObj.AddComponent<engine::ui::Canvas>();
    canvasObj.AddComponent<engine::ui::RectTransform>().Stretch();
    Transform& canvas = canvasObj.transform();
    Ui ui{scene};

    GameObject& topGrad = ui.Node("Top Gradient", canvas, {0, 0.86f}, {1, 1});
    auto& topImage = topGrad.AddComponent<engine::ui::Image>();
    topImage.raycastTarget = false;
    GameObject& bottomGrad = ui.Node("Bottom Gradient", canvas, {0, 0}, {1, 0.1f});
    auto& bottomImage = bottomGrad.AddComponent<engine::ui::Image>();
    bottomImage.raycastTarget = false;

    const Color dark(0.16f, 0.14f, 0.22f);
    GameObject& menu = ui.Node("Menu", canvas, {0, 0}, {1, 1});
    ui.Label("Level Caption", menu.transform(), "LEVEL", 56, {0, 0.935f}, {1, 0.97f}, dark);
    auto& levelText = ui.Label("Level Text", menu.transform(), "1", 130, {0, 0.86f}, {1, 0.935f}, dark);
    auto& levelTextMenu =
        ui.Label("Level Number", menu.transform(), "1", 44, {0.62f, 0.015f}, {0.96f, 0.085f}, dark);
    auto& hint = ui.Label("Hint", menu.transform(), "PRESS AND HOLD TO FILL", 64, {0, 0.22f}, {1, 0.28f}, dark);
    AddPulse(hint.gameObject(), 0.04f, 1.6f);

    // Settings live in the lowest tenth, where touches never start the game.
    auto& settingsButton = ui.Button("Settings", menu.transform(), "SETTINGS", {0.04f, 0.015f}, {0.34f, 0.085f},
                                     Color(0.16f, 0.14f, 0.22f, 0.85f), 44);
    GameObject& panel = ui.Node("Panel", settingsButton.transform(), {1.1f, 0}, {2.9f, 1});
    auto& soundButton = ui.Button("Sound", panel.transform(), "SOUND", {0, 0}, {0.48f, 1}, Color(0.2f, 0.6f, 0.9f), 44);
    ui.Node("Off", soundButton.transform(), {0, 0}, {1, 1}).AddComponent<engine::ui::Image>().color =
        Color(0.1f, 0.1f, 0.1f, 0.6f);
    auto& vibrationButton =
        ui.Button("Vibration", panel.transform(), "BUZZ", {0.52f, 0}, {1, 1}, Color(0.95f, 0.55f, 0.2f), 44);
    ui.Node("Off", vibrationButton.transform(), {0, 0}, {1, 1}).AddComponent<engine::ui::Image>().color =
        Color(0.1f, 0.1f, 0.1f, 0.6f);
    // The indicator is child 1: child 0 is the label.
    soundButton.transform().GetChild(1).gameObject().GetComponent<engine::ui::Image>()->raycastTarget = false;
    vibrationButton.transform().GetChild(1).gameObject().GetComponent<engine::ui::Image>()->raycastTarget = false;
    panel.SetActive(false);
    auto& settingsAnimator = settingsButton.gameObject().AddComponent<engine::Animator>(SettingsController());

    GameObject& game = ui.Node("Game", canvas, {0, 0}, {1, 1});
    GameObject& sliderObj = ui.Node("Progress", game.transform(), {0.12f, 0.9f}, {0.88f, 0.93f});
    sliderObj.AddComponent<engine::ui::Image>().color = Color(1, 1, 1, 0.7f);
    GameObject& fill = ui.Node("Fill", sliderObj.transform(), {0, 0}, {1, 1});
    fill.AddComponent<engine::ui::Image>().color = Color(0.3f, 0.8f, 0.45f);
    auto& slider = sliderObj.AddComponent<engine::ui::Slider>();
    slider.fillRect = *fill.GetComponent<engine::ui::RectTransform>();
    slider.interactable = false;
    auto& fillText = ui.Label("Fill Amount", game.transform(), "", 48, {0, 0.86f}, {1, 0.9f}, dark);
    auto& tapToFill = ui.Label("Tap To Fill", game.transform(), "TAP TO FILL!", 80, {0, 0.14f}, {1, 0.2f}, dark);
    tapToFill.gameObject().SetActive(false);
    AddPulse(tapToFill.gameObject(), 0.08f, 0.8f);
    // The pins' anchors span their width along the bar: the screens component keeps that
    // width when it moves each pin onto its enemy threshold (the three-enemy ones here).
    constexpr float kPinSpan = 0.03f;
    engine::ui::RectTransform* pins[3];
    for (int i = 0; i < 3; ++i) {
        const float at = GameManager::RemovalThresholds(3)[static_cast<std::size_t>(i)];
        GameObject& pin = ui.Node("Pin " + std::to_string(i + 1), sliderObj.transform(), {at, 0},
                                  {at + kPinSpan, 1}, {0, -8}, {0, 8});
        pin.AddComponent<engine::ui::Image>().color = dark;
        pins[i] = pin.GetComponent<engine::ui::RectTransform>();
    }

    // Star groups: group k + 1 shows one star per enemy slot of a level with k slots.
    GameObject& targets = scene.CreateObject("Target Enemies", &game.transform());
    targets.AddComponent<engine::ui::RectTransform>().Set({0.3f, 0.8f}, {0.7f, 0.86f}, {}, {});
    auto starImage = Disc({255, 214, 64, 255});
    auto starController = StarController();
    for (int group = 0; group <= 5; ++group) {
        GameObject& g = ui.Node("Stars " + std::to_string(group), targets.transform(), {0, 0}, {1, 1});
        AddBob(g, 6.0f, 2.4f);
        const int count = std::max(0, group - 1);
        for (int k = 0; k < std::min(count, 3); ++k) {
            float c = (static_cast<float>(k) + 0.5f) / static_cast<float>(std::min(count, 3));
            GameObject& star = ui.Node("Star " + std::to_string(k), g.transform(), {c, 0.5f}, {c, 0.5f});
            star.GetComponent<engine::ui::RectTransform>()->sizeDelta = {90, 90};
            auto& img = star.AddComponent<engine::ui::Image>();
            img.sprite = starImage;
            img.color = kStarWaiting;
            img.raycastTarget = false;
            star.AddComponent<engine::Animator>(starController);
        }
        g.SetActive(false);
    }

    GameObject& done = ui.Node("Done", canvas, {0, 0}, {1, 1});
    ui.Label("Praise", done.transform(), "WELL DONE!", 130, {0, 0.7f}, {1, 0.8f}, dark)
        .gameObject()
        .AddComponent<PraiseLabel>();
    auto& nextButton = ui.Button("Next", done.transform(), "NEXT", {0.25f, 0.16f}, {0.75f, 0.24f}, Color(0.3f, 0.75f, 0.4f), 84);

    GameObject& fail = ui.Node("Fail", canvas, {0, 0}, {1, 1});
    fail.AddComponent<engine::ui::Image>().color = Color(0, 0, 0, 0.45f);
    ui.Label("Fail Title", fail.transform(), "OUCH!", 150, {0, 0.66f}, {1, 0.78f});
    auto& continueButton = ui.Button("Continue", fail.transform(), "CONTINUE (AD)", {0.15f, 0.4f}, {0.85f, 0.5f},
                                     Color(0.95f, 0.55f, 0.2f), 72);
    auto& noThanksButton = ui.Button("No Thanks", fail.transform(), "NO THANKS", {0.3f, 0.25f}, {0.7f, 0.31f},
                                     Color(1, 1, 1, 0.25f), 56);
    noThanksButton.gameObject().SetActive(false);

    GameObject& debugPanel = ui.Node("Developer Panel", canvas, {0.08f, 0.37f}, {0.92f, 0.63f});
    debugPanel.AddComponent<engine::ui::Image>().color = Color(0.1f, 0.1f, 0.14f, 0.92f);
    ui.Label("Developer Title", debugPanel.transform(), "DEVELOPER", 48, {0, 0.84f}, {1, 0.97f});
    ui.Label("Level Field Caption", debugPanel.transform(), "LEVEL COUNTED FROM 0 (0 IS LEVEL 1)", 32,
             {0.06f, 0.72f}, {0.94f, 0.82f});
    GameObject& fieldObj = ui.Node("Level Field", debugPanel.transform(), {0.06f, 0.48f}, {0.6f, 0.7f});
    fieldObj.AddComponent<engine::ui::Image>().color = Color(1, 1, 1, 0.15f);
    auto& fieldText = ui.Label("Level Field Text", fieldObj.transform(), "", 56, {0, 0}, {1, 1});
    auto& inputField = fieldObj.AddComponent<engine::ui::InputField>();
    inputField.textComponent = fieldText;
    inputField.contentType = engine::ui::InputContentType::integerNumber;
    inputField.characterLimit = 6;
    auto& setLevel = ui.Button("Set Level", debugPanel.transform(), "SET", {0.64f, 0.48f}, {0.94f, 0.7f},
                               Color(0.3f, 0.6f, 0.9f), 48);
    auto& levelMessage =
        ui.Label("Level Message", debugPanel.transform(), "", 30, {0.06f, 0.37f}, {0.94f, 0.46f});
    auto& yesEnemy = ui.Button("Enemies On", debugPanel.transform(), "ENEMIES ON", {0.06f, 0.06f}, {0.48f, 0.32f},
                               Color(0.3f, 0.7f, 0.4f), 40);
    auto& noEnemy = ui.Button("Enemies Off", debugPanel.transform(), "ENEMIES OFF", {0.52f, 0.06f}, {0.94f, 0.32f},
                              Color(0.8f, 0.3f, 0.3f), 40);
    debugPanel.SetActive(false);
    game.SetActive(false);
    done.SetActive(false);
    fail.SetActive(false);
    auto& devButton = ui.Button("Developer", canvas, "DEV", {0.86f, 0.955f}, {0.99f, 0.995f}, Color(0, 0, 0, 0.12f), 32);

    // The game's singletons.
    GameObject& managers = scene.CreateObject("Managers");
    // The level manager comes first, so that its first-frame step (which takes the level of
    // --level) runs before the hub announces the menu with the level number.
    auto& manager = managers.AddComponent<GameManager>();
    auto& hub = managers.AddComponent<EventManager>();
    hub.currentState = GameState::pause;  // the first-frame request for menu prepares the menu screen
    auto& vibration = managers.AddComponent<VibrationController>();
    vibration.presetFolder = assets / "haptics";
    vibration.DemoItems = VibrationController::StandardPresets();

    auto& screens = managers.AddComponent<UserInterface>();
    screens.menu = menu;
    screens.game = game;
    screens.done = done;
    screens.fail = fail;
    screens.menuLevelText = levelText;
    screens.menuLevelTextMenu = levelTextMenu;
    screens.finishCam = winCamObj;
    screens.pin1 = *pins[0];
    screens.pin2 = *pins[1];
    screens.pin3 = *pins[2];
    screens.debugPanelObj = debugPanel;
    screens.enteredLevelTextObj = fieldText.gameObject();
    screens.enteredLevelMessage = levelMessage;
    screens.bottomGradent = bottomImage;
    screens.topGradient = topImage;
    screens.cam = camera;
    screens.background = background;
    screens.grid = grid;
    screens.selected = selected;
    for (const Theme& t : kThemes) {
        screens.topImages.push_back(VerticalGradient(t.top, t.background));
        screens.bottomImages.push_back(VerticalGradient(t.background, t.bottom));
        screens.backgroundColors.push_back(t.background);
        screens.gridColors.push_back(t.grid);
        screens.selectedColors.push_back(t.selected);
    }
    screens.noThanks = noThanksButton.gameObject();
    screens.sound = soundButton.gameObject();
    screens.vibration = vibrationButton.gameObject();
    screens.settingsButtonAnimator = settingsAnimator;
    // After the screens: the ad controller's first-frame step sets the once-per-process flag
    // that the screens' own first-frame step reads to start the analytics client.
    auto& ads = managers.AddComponent<AdsController>();
    for (engine::AudioSource* s : {&popSound, &winSound, &failSound, &killSound}) ads.sounds.emplace_back(*s);

    engine::Ref<UserInterface> screensRef = screens;
    engine::Ref<AdsController> adsRef = ads;
    auto call = [](engine::Ref<UserInterface> target, void (UserInterface::*op)()) {
        return [target, op] {
            if (target) (target.get()->*op)();
        };
    };
    settingsButton.onClick.AddListener(call(screensRef, &UserInterface::Settings));
    soundButton.onClick.AddListener(call(screensRef, &UserInterface::Sound));
    vibrationButton.onClick.AddListener(call(screensRef, &UserInterface::Vibration));
    nextButton.onClick.AddListener(call(screensRef, &UserInterface::Restart));
    continueButton.onClick.AddListener(call(screensRef, &UserInterface::WatchVideo));
    noThanksButton.onClick.AddListener(call(screensRef, &UserInterface::Restart));
    devButton.onClick.AddListener(call(screensRef, &UserInterface::toggleDebugPanelFunc));
    setLevel.onClick.AddListener(call(screensRef, &UserInterface::enteredLevelFunc));
    yesEnemy.onClick.AddListener(call(screensRef, &UserInterface::yesEnemyFunc));
    noEnemy.onClick.AddListener(call(screensRef, &UserInterface::noEnemyFunc));

    auto& input = managers.AddComponent<InputController>();
    input.cylinder = cylinder;
    input.increaseSpeed = 4.0f;

    manager.slider = sliderObj.transform();
    manager.isDead = true;  // nothing calls WaitForCleaning, so death is armed from the start
    manager.levelFinished = finished;
    manager.levelResetter = resetter;
    manager.enemyDeathEffect = deathEffect;
    manager.myCamera = myCamera;
    manager.winCamera = winCamera;
    manager.fillAmountText = fillText;
    manager.levels = levels.transform();
    manager.openEnteredLevel = data.level.has_value();
    manager.enterLevelHere = data.level.value_or(0);
    for (const Picture& p : pictures) manager.levelImages.push_back(p.material);
    manager.levelImageHolderObject = holder;
    manager.ui = screens;
    manager.enemyParent = enemyParent.transform();
    manager.enemy_normal = BuildBouncingEnemyTemplate(scene);
    manager.enemy_toggle = BuildTogglingEnemyTemplate(scene);
    manager.enemy_follow = BuildFollowingEnemyTemplate(scene);
    manager.enemy_fire = *BuildFiringEnemyTemplates(scene).enemy;
    CaterpillarTemplates caterpillar = BuildCaterpillarTemplates(scene);
    manager.enemy_snake_0 = *caterpillar.head;
    manager.enemy_snake_1 = *caterpillar.body;
    manager.enemy_snake_2 = *caterpillar.tail;
    // Enemies share the cubes' layer, so that a cube's colour ray passes an enemy standing
    // over it and still reads the picture.
    for (GameObject* t : {manager.enemy_normal.get(), manager.enemy_toggle.get(), manager.enemy_follow.get(),
                          manager.enemy_fire.get(), caterpillar.head, caterpillar.body, caterpillar.tail})
        SetLayerRecursive(*t, kCubeLayer);
    manager.centerObj = center.transform();
    manager.enemyPositionsParent = positions.transform();
    manager.targetEnemyParent = targets.transform();
    manager.taptofill = tapToFill.gameObject();
    manager.pop = popSound;
    manager.win = winSound;
    manager.fail = failSound;
    manager.enemyKill = killSound;
    // GameManager's creation step colours the theme through the screens, so the screens
    // component must exist first (it does: it was added above).
    (void)adsRef;
}

engine::SceneBuilder MainSceneBuilder(SceneData data) {
    auto first = std::make_shared<SceneData>(std::move(data));
    return [first](Scene& scene) {
        SceneData now = *first;
        first->level.reset();  // later loads follow the stored level
        BuildMainScene(scene, now);
    };
}

}  // namespace game
