// Shared fixture of the UI tests: an engine with the UI system, a canvas, and scripted
// pointer frames.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

namespace uitest {

using namespace engine;

class UiFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Time::Reset();
        SetScreen(540, 960);
        engine.AddSystem(ui);
        canvasObject = &scene.CreateObject("Canvas");
        canvas = &canvasObject->AddComponent<ui::Canvas>();
    }
    void TearDown() override {
        Input::SetFrame({});
        CurrentUiDrawList().Clear();
        Logger::SetSink(nullptr);
        Logger::SetEchoToStderr(true);
    }

    void SetScreen(int w, int h) {
        screenW = w;
        screenH = h;
        InputFrame f;
        f.screenWidth = w;
        f.screenHeight = h;
        Input::SetFrame(f);
    }

    /// A UI object with a rectangle given by anchors and offsets, under `parent` (the canvas
    /// when null).
    GameObject& MakeRect(const std::string& name, Vec2 aMin, Vec2 aMax, Vec2 oMin, Vec2 oMax,
                         GameObject* parent = nullptr) {
        GameObject& o = scene.CreateObject(name, &(parent ? parent : canvasObject)->transform());
        o.AddComponent<ui::RectTransform>().Set(aMin, aMax, oMin, oMax);
        return o;
    }
    /// A rectangle of `size` reference units centred on canvas point `center` (pivot centre,
    /// anchored at the canvas's lower-left corner).
    GameObject& MakeBox(const std::string& name, Vec2 center, Vec2 size,
                        GameObject* parent = nullptr) {
        GameObject& o = scene.CreateObject(name, &(parent ? parent : canvasObject)->transform());
        auto& rt = o.AddComponent<ui::RectTransform>();
        rt.anchorMin = rt.anchorMax = {0, 0};
        rt.anchoredPosition = center;
        rt.sizeDelta = size;
        return o;
    }

    /// One frame of input at canvas reference point `p` (converted to pixels).
    void Frame(Vec2 p, bool pressed, bool held, bool released, std::vector<Key> keys = {},
               std::string typed = "") {
        float s = canvas->scaleFactor();
        InputFrame f;
        f.pointer = {p.x * s, p.y * s};
        f.pressed = pressed;
        f.pointerHeld = held;
        f.released = released;
        f.keysDown = std::move(keys);
        f.typedText = std::move(typed);
        f.screenWidth = screenW;
        f.screenHeight = screenH;
        Input::SetFrame(f);
        engine.Frame(0.02f);
    }
    void Idle(std::vector<Key> keys = {}, std::string typed = "") {
        Frame(lastPointer, false, false, false, std::move(keys), std::move(typed));
    }
    /// Press at `p` in one frame, release at `releaseAt` in the next.
    void Tap(Vec2 p) { Drag(p, p); }
    void Drag(Vec2 p, Vec2 releaseAt) {
        Frame(p, true, true, false);
        Frame(releaseAt, false, false, true);
        lastPointer = releaseAt;
    }

    void CaptureLog() {
        Logger::SetEchoToStderr(false);
        Logger::SetSink([this](std::string_view l) { logLines.emplace_back(l); });
    }

    Engine engine;
    UiSystem ui{engine};
    Scene& scene = engine.scene();
    GameObject* canvasObject = nullptr;
    ui::Canvas* canvas = nullptr;
    int screenW = 0, screenH = 0;
    Vec2 lastPointer{0, 0};
    std::vector<std::string> logLines;
};

inline bool SameRect(const ScreenRect& a, const ScreenRect& b, float eps = 1e-3f) {
    return std::abs(a.x - b.x) < eps && std::abs(a.y - b.y) < eps &&
           std::abs(a.width - b.width) < eps && std::abs(a.height - b.height) < eps;
}

inline std::string Show(const ScreenRect& r) {
    return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.width) +
           ", " + std::to_string(r.height) + ")";
}

}  // namespace uitest
