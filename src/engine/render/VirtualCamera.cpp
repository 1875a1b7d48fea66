/*
 * Keeps a static list of enabled virtual cameras and steers the main camera by the one that wins.
 * Each director update scans the list and, on a change of winner, either starts a timed blend from
 * the current pose or takes the new pose at once. The list holds raw pointers, so a camera must
 * leave it before it dies.
 */
#include "engine/render/VirtualCamera.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace engine {

// The list index is not copied: a copy holding it would count as listed already and never be added
// itself.
VirtualCamera::VirtualCamera(const VirtualCamera& o)
    : Component(o), priority(o.priority), fieldOfView(o.fieldOfView) {}

VirtualCamera::~VirtualCamera() {
    OnDisable();
}

void VirtualCamera::OnEnable() {
    enableOrder_ = nextEnableOrder_++;
    if (liveIndex_ >= 0) return;
    liveIndex_ = static_cast<std::ptrdiff_t>(live_.size());
    live_.push_back(this);
}

void VirtualCamera::OnDisable() {
    if (liveIndex_ < 0) return;
    VirtualCamera* last = live_.back();
    live_[static_cast<std::size_t>(liveIndex_)] = last;
    // The last entry fills the gap, so removal takes constant time. When this camera is itself the
    // last, its own index is written here, so the reset to -1 must come afterwards.
    last->liveIndex_ = liveIndex_;
    live_.pop_back();
    liveIndex_ = -1;
}

VirtualCamera* VirtualCamera::Highest() {
    VirtualCamera* best = nullptr;
    for (VirtualCamera* v : live_) {
        if (best == nullptr || v->priority > best->priority ||
            (v->priority == best->priority && v->enableOrder_ > best->enableOrder_))
            best = v;
    }
    return best;
}

void CameraDirector::Update(float dt) {
    Camera* cam = Camera::main();
    if (cam == nullptr) {
        camera_.reset();
        active_.reset();
        hadActive_ = false;
        blending_ = false;
        return;
    }
    if (camera_.get() != cam) {
        // A new main camera (a scene load): start over without a blend.
        camera_ = Ref<Camera>(cam);
        active_.reset();
        hadActive_ = false;
        blending_ = false;
    }
    VirtualCamera* best = VirtualCamera::Highest();
    if (best == nullptr) {
        active_.reset();
        hadActive_ = false;
        blending_ = false;
        return;
    }
    Transform& camT = cam->transform();
    if (best != active_.get()) {
        if (hadActive_ && blendSeconds > 0) {
            // Starting from the present pose avoids a jump when the winner changes in mid-blend.
            fromPosition_ = camT.position();
            fromRotation_ = camT.rotation();
            fromFov_ = cam->fieldOfView;
            blending_ = true;
            blendTime_ = 0;
            blendDuration_ = blendSeconds;
        } else {
            blending_ = false;
        }
        active_ = Ref<VirtualCamera>(best);
        hadActive_ = true;
    }

    const Transform& target = best->transform();
    Vec3 pos = target.position();
    Quat rot = target.rotation();
    float fov = best->fieldOfView;
    if (blending_) {
        blendTime_ += std::max(dt, 0.0f);
        float t = std::clamp(blendTime_ / blendDuration_, 0.0f, 1.0f);
        // With 0.125 s of a 0.5 s blend gone, t = 0.25 and s = 0.15625, so a field of view going
        // from 60 to 40 stands at 56.875.
        float s = t * t * (3.0f - 2.0f * t);
        if (t >= 1.0f) {
            blending_ = false;
        } else {
            pos = Lerp(fromPosition_, pos, s);
            rot = Quat::Slerp(fromRotation_, rot, s);
            fov = fromFov_ + (fov - fromFov_) * s;
        }
    }
    if (!(camT.position() == pos)) camT.SetPosition(pos);
    if (!(camT.rotation() == rot)) camT.SetRotation(rot);
    cam->fieldOfView = fov;
}

}  // namespace engine
