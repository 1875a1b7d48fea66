// Shared by the physics tests: an engine with a physics world, frames of one fixed step, a
// component that writes every physics callback to a journal, and a log capture.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/log/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"

namespace physics_test {

using namespace engine;

/// Writes "<object>.collision(<other>)" and "<object>.trigger(<other>)" to a shared journal and
/// keeps a copy of every Collision. `onEnter` runs after the line is written.
class Recorder : public Component {
public:
    std::vector<std::string>* journal = nullptr;
    std::vector<Collision> collisions;
    std::vector<std::string> triggers;
    std::function<void(Recorder&)> onEnter;

    void OnCollisionEnter(const Collision& c) override {
        collisions.push_back(c);
        if (journal != nullptr)
            journal->push_back(name() + ".collision(" + c.gameObject->name + ")");
        if (onEnter) onEnter(*this);
    }
    void OnTriggerEnter(Collider& other) override {
        triggers.push_back(other.name());
        if (journal != nullptr) journal->push_back(name() + ".trigger(" + other.name() + ")");
        if (onEnter) onEnter(*this);
    }
};

enum class Body { none, kinematic, dynamic };

/// Log lines written while it lives (not echoed to standard error).
class LogCapture {
public:
    LogCapture() {
        Logger::SetSink([this](std::string_view line) { lines.emplace_back(line); });
        Logger::SetEchoToStderr(false);
    }
    ~LogCapture() {
        Logger::SetSink(nullptr);
        Logger::SetEchoToStderr(true);
    }
    bool Contains(std::string_view text) const {
        for (const auto& l : lines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> lines;
};

class PhysicsFixture : public ::testing::Test {
protected:
    PhysicsFixture() {
        Time::Reset();
        engine.AddSystem(world);
    }

    /// Runs `n` frames of exactly one fixed step each.
    void Frames(int n = 1) {
        for (int i = 0; i < n; ++i) engine.Frame(Time::fixedDeltaTime);
    }

    GameObject& Object(const std::string& name, const Vec3& position) {
        GameObject& go = scene.CreateObject(name);
        go.transform().SetPosition(position);
        return go;
    }

    /// Adds a rigid body of the given kind (none: leaves the object static). Dynamic bodies
    /// get no gravity unless a test turns it on.
    Rigidbody* AddBody(GameObject& go, Body body) {
        if (body == Body::none) return nullptr;
        auto& rb = go.AddComponent<Rigidbody>();
        rb.SetIsKinematic(body == Body::kinematic);
        rb.SetUseGravity(false);
        return &rb;
    }

    Recorder& Record(GameObject& go) {
        auto& r = go.AddComponent<Recorder>();
        r.journal = &journal;
        return r;
    }

    GameObject& Box(const std::string& name, const Vec3& position, Body body = Body::none,
                    const Vec3& size = Vec3::One()) {
        GameObject& go = Object(name, position);
        go.AddComponent<BoxCollider>(size);
        AddBody(go, body);
        return go;
    }

    GameObject& Sphere(const std::string& name, const Vec3& position, float radius, Body body) {
        GameObject& go = Object(name, position);
        go.AddComponent<SphereCollider>(radius);
        AddBody(go, body);
        return go;
    }

    int CountIn(const std::string& line) const {
        int n = 0;
        for (const auto& l : journal) n += l == line ? 1 : 0;
        return n;
    }

    Engine engine;
    PhysicsWorld world;
    Scene& scene = engine.scene();
    std::vector<std::string> journal;
};

}  // namespace physics_test
