// Physics figures: one fixed step of a level-sized cube field in play, and level loading.
//
// The field: an N × N grid of unit cubes one unit apart, each with a kinematic Rigidbody and a
// component listening for contacts (as the game's cubes have), walls around it, three dynamic
// spheres sliding over the cubes and bouncing off the walls by the game's bounce rule, and the
// growing cylinder: a static capsule whose horizontal scale is raised every step.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"

namespace {

using namespace engine;

class CubeListener : public Component {
public:
    int pops = 0;
    void OnCollisionEnter(const Collision& c) override {
        if (c.gameObject->CompareTag("cylinder")) ++pops;
    }
    bool WantsUpdate() const override { return false; }
};

class Bouncer : public Component {
public:
    void OnCollisionEnter(const Collision& c) override {
        if (!c.gameObject->CompareTag("wall")) return;
        auto* rb = gameObject().GetComponent<Rigidbody>();
        Vec3 v = rb->velocity();
        Vec3 d = v.Normalized();
        Vec3 n = c.contacts[0].normal;
        rb->SetVelocity((d - n * (2 * Dot(d, n))) * std::max(v.Length(), 6.0f));
    }
    bool WantsUpdate() const override { return false; }
};

struct Field {
    Field(int n, bool uniformGrowth) : uniform(uniformGrowth) {
        engine.AddSystem(world);
        Scene& scene = engine.scene();
        GameObject& grid = scene.CreateObject("grid");
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                GameObject& cube = scene.CreateObject("Cube", &grid.transform());
                cube.transform().SetLocalPosition(
                    {static_cast<float>(i), 0, static_cast<float>(j)});
                cube.AddComponent<BoxCollider>();
                cube.AddComponent<Rigidbody>().SetIsKinematic(true);
                cube.AddComponent<CubeListener>();
            }
        }
        const float mid = (n - 1) * 0.5f, far = static_cast<float>(n);
        const Vec3 wallPos[] = {{mid, 1, -1}, {mid, 1, far}, {-1, 1, mid}, {far, 1, mid}};
        const Vec3 wallSize[] = {
            {far + 2, 3, 1}, {far + 2, 3, 1}, {1, 3, far + 2}, {1, 3, far + 2}};
        for (int k = 0; k < 4; ++k) {
            GameObject& wall = scene.CreateObject("wall");
            wall.tag = "wall";
            wall.transform().SetPosition(wallPos[k]);
            wall.AddComponent<BoxCollider>(wallSize[k]);
        }
        for (int k = 0; k < 3; ++k) {
            GameObject& enemy = scene.CreateObject("enemy");
            enemy.tag = "enemy";
            enemy.transform().SetPosition({2.0f + k * 0.3f * n, 0.8f, 1.5f + k * 0.2f * n});
            enemy.AddComponent<SphereCollider>(0.3f);
            auto& rb = enemy.AddComponent<Rigidbody>();
            rb.SetConstraints(RigidbodyConstraints::freezePositionY |
                              RigidbodyConstraints::freezeRotation);
            rb.SetVelocity({7.0f - k * 2.0f, 0, 3.0f + k * 2.0f});
            enemy.AddComponent<Bouncer>();
        }
        cylinder = &scene.CreateObject("cylinder");
        cylinder->tag = "cylinder";
        cylinder->transform().SetPosition({mid + 0.3f, 0.2f, mid - 0.2f});
        cylinder->AddComponent<CapsuleCollider>();
        maxScale = 0.4f * static_cast<float>(n);
    }

    // One hold's growth, as the input raises the scale each frame; a new hold starts over.
    // The game grows the width only, so the capsule soon has no straight part left (Bullet
    // then tests it as a sphere); uniform growth keeps it a true capsule, the costlier case.
    void Grow() {
        scale += 0.02f;
        if (scale > maxScale) scale = 0.2f;
        cylinder->transform().SetLocalScale({scale, uniform ? scale : 0.4f, scale});
    }

    Engine engine;
    PhysicsWorld world;
    GameObject* cylinder = nullptr;
    bool uniform = false;
    float scale = 0.2f;
    float maxScale = 1;
};

// One fixed step in steady play. Reports the median and the 99th percentile of single steps.
// Arguments: grid side, and 1 for uniform growth of the capsule.
void BM_FixedStep(benchmark::State& state) {
    Field field(static_cast<int>(state.range(0)), state.range(1) != 0);
    for (int i = 0; i < 300; ++i) {  // every object built, the cylinder already grown
        field.Grow();
        field.world.FixedStep(Time::fixedDeltaTime);
    }
    std::vector<double> micros;
    micros.reserve(1 << 20);
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        field.Grow();
        field.world.FixedStep(Time::fixedDeltaTime);
        auto t1 = std::chrono::steady_clock::now();
        if (micros.size() < micros.capacity())
            micros.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    std::sort(micros.begin(), micros.end());
    if (!micros.empty()) {
        state.counters["median_us"] = micros[micros.size() / 2];
        state.counters["p99_us"] = micros[micros.size() * 99 / 100];
    }
    state.counters["cubes"] = static_cast<double>(state.range(0) * state.range(0));
    state.counters["touching"] = static_cast<double>(field.world.touchingPairCount());
}
BENCHMARK(BM_FixedStep)
    ->ArgNames({"side", "uniform"})
    ->Args({32, 0})
    ->Args({64, 0})
    ->Args({32, 1})
    ->Args({64, 1})
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(2.0);

// Building the field and its first step (every Bullet object created and placed).
void BM_FieldLoad(benchmark::State& state) {
    for (auto _ : state) {
        Field field(static_cast<int>(state.range(0)), false);
        field.world.FixedStep(Time::fixedDeltaTime);
        benchmark::DoNotOptimize(field.world.objectCount());
    }
}
BENCHMARK(BM_FieldLoad)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
