#pragma once

#include <cstddef>
#include <vector>

#include "engine/image/Color.h"
#include "engine/render/Ray.h"
#include "engine/scene/Component.h"
#include "engine/math/Math.h"

namespace engine {

/// A perspective camera that looks along its transform's forward (+Z) with its up (+Y), and
/// fills the whole screen. Screen points are in pixels with the origin at the bottom-left
/// corner of the drawable. The screen size is the one the RenderSystem renders at (the
/// window's drawable, or the headless size); see SetScreenSize. Main thread.
class Camera final : public Component {
public:
    Camera() = default;
    Camera(const Camera& o);
    ~Camera() override;

    bool WantsUpdate() const override { return false; }
    void OnEnable() override;
    void OnDisable() override;

    /// Clear colour behind everything drawn.
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
    /// Vertical field of view in degrees (clamped to 1..179 when used).
    float fieldOfView = 60.0f;
    /// Distances of the near and far clip planes along forward, world units.
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;

    /// The main camera: the first live camera tagged "MainCamera", else the first live
    /// camera (enabled, on an active object), else null. O(number of cameras).
    static Camera* main();
    /// Live cameras in the order they were enabled.
    static const std::vector<Camera*>& allCameras() { return live_; }

    /// The size every camera renders at, pixels. Set by the RenderSystem each frame;
    /// 540 × 960 until then.
    static void SetScreenSize(int width, int height);
    int pixelWidth() const { return screenW_; }
    int pixelHeight() const { return screenH_; }
    /// Width over height of the screen.
    float aspect() const { return static_cast<float>(screenW_) / static_cast<float>(screenH_); }

    /// World to camera space: +X right, +Y up, +Z forward (left-handed, as the world).
    Mat4 worldToCameraMatrix() const;
    /// Camera space to OpenGL clip space (x right, y up; depth −1 at the near plane, 1 at the
    /// far plane).
    Mat4 projectionMatrix() const;
    /// projectionMatrix() × worldToCameraMatrix().
    Mat4 viewProjectionMatrix() const;

    /// The ray from the camera through a screen point (pixels, origin bottom-left). Its
    /// origin is on the near plane, its direction has unit length. O(1).
    Ray ScreenPointToRay(Vec2 screenPoint) const;
    /// A world point as (x, y) in screen pixels (origin bottom-left) and z, its distance in
    /// front of the camera along forward in world units (negative: behind the camera).
    Vec3 WorldToScreenPoint(const Vec3& world) const;
    /// The world point at screen pixel (x, y), z world units in front of the camera.
    Vec3 ScreenToWorldPoint(const Vec3& screen) const;

private:
    float TanHalfFov() const;

    std::ptrdiff_t liveIndex_ = -1;
    static inline std::vector<Camera*> live_;
    static inline int screenW_ = 540;
    static inline int screenH_ = 960;
};

}  // namespace engine
