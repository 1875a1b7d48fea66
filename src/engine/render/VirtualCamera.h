#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/math/Math.h"
#include "engine/scene/Ref.h"

namespace engine {

class Camera;

/// A camera position the game can switch to: while it is live (enabled, on an active
/// object), the live virtual camera with the highest priority drives the main camera's
/// position, rotation and field of view (see CameraDirector). Equal priorities: the one
/// enabled last wins. Main thread.
class VirtualCamera final : public Component {
public:
    VirtualCamera() = default;
    explicit VirtualCamera(int priority_) : priority(priority_) {}
    VirtualCamera(const VirtualCamera& o);
    ~VirtualCamera() override;

    bool WantsUpdate() const override { return false; }
    void OnEnable() override;
    void OnDisable() override;

    int priority = 10;
    /// Vertical field of view, degrees, given to the main camera while this one drives it.
    float fieldOfView = 60.0f;

    /// Live virtual cameras, in no fixed order.
    static const std::vector<VirtualCamera*>& liveCameras() { return live_; }
    /// The live virtual camera that wins: highest priority, then the one enabled last.
    static VirtualCamera* Highest();

private:
    std::ptrdiff_t liveIndex_ = -1;
    std::uint64_t enableOrder_ = 0;
    static inline std::vector<VirtualCamera*> live_;
    static inline std::uint64_t nextEnableOrder_ = 1;
};

/// Moves the main camera to the winning virtual camera each frame. When the winner changes,
/// the camera eases (smoothstep) from where it is to the new winner over `blendSeconds` of
/// game time; the first winner, or a winner after a time with none, is taken at once. With
/// no live virtual camera the main camera keeps its own transform. The RenderSystem owns one
/// and updates it before drawing. Main thread.
class CameraDirector {
public:
    float blendSeconds = 0.5f;

    /// Applies this frame's pose to Camera::main(); `dt` is the frame's game time. O(number
    /// of virtual cameras).
    void Update(float dt);

    /// The virtual camera that drove the camera in the last Update, or null.
    VirtualCamera* activeCamera() const { return active_.get(); }
    bool blending() const { return blending_; }

private:
    Ref<Camera> camera_;
    Ref<VirtualCamera> active_;
    bool hadActive_ = false;
    bool blending_ = false;
    float blendTime_ = 0;
    float blendDuration_ = 0;
    Vec3 fromPosition_;
    Quat fromRotation_;
    float fromFov_ = 60;
};

}  // namespace engine
