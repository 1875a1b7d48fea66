/*
 * Keeps the list of enabled cameras and converts between world space, camera space and screen
 * pixels. OnEnable and OnDisable maintain the shared list that main() searches, and each camera
 * stores its own slot in it. The matrices and the point and ray conversions all use the same
 * clamped field of view and the shared screen size, so picking agrees with what is drawn as long
 * as SetScreenSize has the current size.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace engine {

// The live slot is not copied, so a copy starts at -1 and joins the list only through its own
// OnEnable.
Camera::Camera(const Camera& o)
    : Component(o),
      backgroundColor(o.backgroundColor),
      fieldOfView(o.fieldOfView),
      nearClipPlane(o.nearClipPlane),
      farClipPlane(o.farClipPlane) {}

Camera::~Camera() {
    // Leaves no dangling pointer in the list; does nothing if the camera is already disabled.
    OnDisable();
}

void Camera::OnEnable() {
    if (liveIndex_ >= 0) return;
    liveIndex_ = static_cast<std::ptrdiff_t>(live_.size());
    live_.push_back(this);
}

void Camera::OnDisable() {
    if (liveIndex_ < 0) return;
    // Keep the enabling order: "the first camera" must not change when another one goes.
    live_.erase(live_.begin() + liveIndex_);
    // Cameras after the gap moved down one slot: with four live, removing slot 1 turns slots 2 and
    // 3 into 1 and 2.
    for (std::size_t i = static_cast<std::size_t>(liveIndex_); i < live_.size(); ++i)
        live_[i]->liveIndex_ = static_cast<std::ptrdiff_t>(i);
    liveIndex_ = -1;
}

Camera* Camera::main() {
    for (Camera* c : live_)
        if (c->gameObject().CompareTag("MainCamera")) return c;
    return live_.empty() ? nullptr : live_.front();
}

void Camera::SetScreenSize(int width, int height) {
    // At least one pixel, because aspect() and the conversions divide by these.
    screenW_ = std::max(width, 1);
    screenH_ = std::max(height, 1);
}

float Camera::TanHalfFov() const {
    // NaN would pass through clamp, so non-finite values are replaced first.
    float fov = std::clamp(std::isfinite(fieldOfView) ? fieldOfView : 60.0f, 1.0f, 179.0f);
    return std::tan(0.5f * fov * kDeg2Rad);
}

Mat4 Camera::worldToCameraMatrix() const {
    // Inverse of the camera's rotation and position; scale is ignored.
    const Transform& t = transform();
    Quat inv = t.rotation().Normalized().Inverse();
    Vec3 p = t.position();
    Mat4 m = Mat4::TRS(Vec3::Zero(), inv, Vec3::One());
    // The inverse maps a point w to inv * (w - p), so its translation is inv * (-p).
    Vec3 tp = inv * (-p);
    m.m[12] = tp.x;
    m.m[13] = tp.y;
    m.m[14] = tp.z;
    return m;
}

Mat4 Camera::projectionMatrix() const {
    float n = std::max(nearClipPlane, 1e-4f);
    // Keeps f - n above zero for the divisions below.
    float f = std::max(farClipPlane, n * 1.001f);
    float tanHalf = TanHalfFov();
    Mat4 p;
    for (float& v : p.m) v = 0;
    p.At(0, 0) = 1.0f / (tanHalf * aspect());
    p.At(1, 1) = 1.0f / tanHalf;
    // Camera space looks along +Z, so w = z and no axis is flipped.
    p.At(2, 2) = (f + n) / (f - n);
    // At z = n the clip depth is -n and at z = f it is f; dividing by w = z gives -1 and 1.
    p.At(2, 3) = -2.0f * f * n / (f - n);
    p.At(3, 2) = 1.0f;
    return p;
}

Mat4 Camera::viewProjectionMatrix() const {
    return projectionMatrix() * worldToCameraMatrix();
}

Ray Camera::ScreenPointToRay(Vec2 screenPoint) const {
    float tanHalf = TanHalfFov();
    float nx = 2.0f * screenPoint.x / static_cast<float>(screenW_) - 1.0f;
    float ny = 2.0f * screenPoint.y / static_cast<float>(screenH_) - 1.0f;
    Vec3 local{nx * tanHalf * aspect(), ny * tanHalf, 1.0f};
    const Transform& t = transform();
    Quat rot = t.rotation().Normalized();
    float n = std::max(nearClipPlane, 1e-4f);
    Ray ray;
    // local has z = 1, so scaling it by n lands on the near plane.
    ray.origin = t.position() + rot * (local * n);
    ray.direction = (rot * local).Normalized();
    return ray;
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world) const {
    const Transform& t = transform();
    Vec3 local = t.rotation().Normalized().Inverse() * (world - t.position());
    float tanHalf = TanHalfFov();
    // Avoids dividing by zero in the camera's own plane. Points behind the camera still get
    // pixels, mirrored by the negative z, so check z first.
    if (std::fabs(local.z) < 1e-12f) return {0, 0, local.z};
    float nx = local.x / (local.z * tanHalf * aspect());
    float ny = local.y / (local.z * tanHalf);
    return {(nx + 1.0f) * 0.5f * static_cast<float>(screenW_),
            (ny + 1.0f) * 0.5f * static_cast<float>(screenH_), local.z};
}

Vec3 Camera::ScreenToWorldPoint(const Vec3& screen) const {
    float tanHalf = TanHalfFov();
    float nx = 2.0f * screen.x / static_cast<float>(screenW_) - 1.0f;
    float ny = 2.0f * screen.y / static_cast<float>(screenH_) - 1.0f;
    // Multiplying by z undoes WorldToScreenPoint's divide; at z = 0 every pixel gives the camera's
    // position.
    Vec3 local{nx * tanHalf * aspect() * screen.z, ny * tanHalf * screen.z, screen.z};
    const Transform& t = transform();
    return t.position() + t.rotation().Normalized() * local;
}

}  // namespace engine
