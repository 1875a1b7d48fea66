/*
 * Runs a fixed array of particle slots through emission, motion and death. Emit fills dead slots
 * with values drawn from the settings, Step ages and moves the live ones, and the size and colour
 * queries read the curves at a particle's life fraction. All randomness comes from state_, so the
 * same seed and the same sequence of calls give the same particles. live_ has to match the number
 * of alive flags, because Step returns early on it and MeanLifeFraction divides by it.
 */
#include "engine/fx/ParticlePool.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>

namespace engine {
namespace {

// Keys must be in ascending time order. With keys (0, 1) and (0.5, 3), t = 0.25 gives u = 0.5 and
// the value 2. The front test is written negated so that a NaN t yields the first value.
template <class V>
V Sample(const std::vector<Keyframe<V>>& keys, float t, V none) {
    if (keys.empty()) return none;
    if (!(t > keys.front().time)) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    // The loop needs no bounds check: t is below the last key's time here, so it stops there at
    // the latest.
    std::size_t i = 1;
    while (keys[i].time <= t) ++i;
    const Keyframe<V>& a = keys[i - 1];
    const Keyframe<V>& b = keys[i];
    const float span = b.time - a.time;
    const float u = span > 0 ? (t - a.time) / span : 1.0f;
    if constexpr (std::is_same_v<V, Color>)
        return Color::Lerp(a.value, b.value, u);
    else
        return a.value + (b.value - a.value) * u;
}

// A vector at right angles to `v` (unit length for a unit v).
Vec3 Perpendicular(const Vec3& v) {
    // Crossing with a nearly parallel axis would give a vector close to zero, which has no usable
    // direction, so a mostly sideways v is crossed with up instead.
    const Vec3 other = std::fabs(v.x) < 0.9f ? Vec3::Right() : Vec3::Up();
    return Cross(v, other).Normalized();
}

}  // namespace

// The capacity is read from settings_, since the parameter has already been moved from. This
// relies on settings_ being declared before particles_.
ParticlePool::ParticlePool(ParticleSettings settings, std::uint32_t seed)
    : settings_(std::move(settings)),
      particles_(static_cast<std::size_t>(std::max(settings_.capacity, 1))) {
    Reseed(seed);
}

void ParticlePool::Reseed(std::uint32_t seed) {
    state_ = seed != 0 ? seed : 0x9E3779B9u;  // xorshift never leaves 0
}

float ParticlePool::Uniform() {
    // xorshift32: cheap, and independent of the game's own random source.
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    // The top 24 bits fit a float exactly, so the result reaches 0 but stays below 1.
    return static_cast<float>(state_ >> 8) / static_cast<float>(1u << 24);
}

float ParticlePool::Draw(FloatRange r) {
    return r.min + (r.max - r.min) * Uniform();
}

Vec3 ParticlePool::RandomDirection(const Vec3& around, float spreadDegrees) {
    const Vec3 axis = around.SqrLength() > 1e-12f ? around.Normalized() : Vec3::Up();
    const float spread = std::clamp(spreadDegrees, 0.0f, 180.0f) * kDeg2Rad;
    // Uniform over the cap of the sphere within `spread` of the axis.
    const float cosTheta = 1.0f - Uniform() * (1.0f - std::cos(spread));
    // Rounding can push the difference slightly below zero, and its square root would then be NaN.
    const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
    const float phi = Uniform() * 6.2831855f;
    const Vec3 u = Perpendicular(axis);
    const Vec3 w = Cross(axis, u);
    return axis * cosTheta + (u * std::cos(phi) + w * std::sin(phi)) * sinTheta;
}

int ParticlePool::Emit(int count, const Vec3& origin, const Vec3& direction) {
    int emitted = 0;
    const Vec3 around = direction.SqrLength() > 1e-12f ? direction : settings_.direction;
    const bool spins = settings_.spin.min != 0 || settings_.spin.max != 0;
    // Fills the first dead slots in index order; a zero or negative count stops before any slot is
    // touched.
    for (Particle& p : particles_) {
        if (emitted >= count) break;
        if (p.alive) continue;
        const Vec3 dir = RandomDirection(around, settings_.spread);
        p.position = origin + dir * settings_.radius;
        p.velocity = Scale(dir, settings_.launchAxes) * Draw(settings_.speed);
        // The floor keeps the lifetime above zero, as LifeFraction divides by it.
        p.lifetime = std::max(Draw(settings_.lifetime), 1e-3f);
        p.age = 0;
        p.size = Draw(settings_.size);
        p.rotation = Quat::Identity();
        // The slot may still hold the spin of its previous particle, which Step would go on
        // applying.
        p.spinSpeed = 0;
        if (spins) {
            p.spinAxis = RandomDirection(Vec3::Up(), 180);
            p.spinSpeed = Draw(settings_.spin);
            p.rotation = Quat::AngleAxis(Uniform() * 360.0f, RandomDirection(Vec3::Up(), 180));
        }
        p.alive = true;
        ++emitted;
    }
    live_ += emitted;
    return emitted;
}

void ParticlePool::Step(float dt) {
    if (!(dt > 0) || !std::isfinite(dt) || live_ == 0) return;
    // This form stays between 0 and 1 for any step length, so drag slows a particle but cannot
    // reverse it: drag 2 with dt 0.5 gives 0.5.
    const float damping = 1.0f / (1.0f + std::max(settings_.drag, 0.0f) * dt);
    for (Particle& p : particles_) {
        if (!p.alive) continue;
        p.age += dt;
        if (p.age >= p.lifetime) {
            p.alive = false;
            --live_;
            continue;
        }
        // Velocity is updated first, so the move below already includes this step's gravity and
        // drag.
        p.velocity = (p.velocity + settings_.gravity * dt) * damping;
        p.position += p.velocity * dt;
        if (p.spinSpeed != 0)
            p.rotation = (Quat::AngleAxis(p.spinSpeed * dt, p.spinAxis) * p.rotation).Normalized();
    }
}

void ParticlePool::Clear() {
    for (Particle& p : particles_) p.alive = false;
    live_ = 0;
}

float ParticlePool::LifeFraction(const Particle& p) {
    return std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
}

float ParticlePool::SizeOf(const Particle& p) const {
    return p.size * Sample(settings_.sizeOverLife, LifeFraction(p), 1.0f);
}

Color ParticlePool::ColorOf(const Particle& p) const {
    return ColorAt(LifeFraction(p));
}

Color ParticlePool::ColorAt(float t) const {
    return Sample(settings_.colorOverLife, t, Color::White());
}

float ParticlePool::MeanLifeFraction() const {
    if (live_ == 0) return 0;
    float sum = 0;
    for (const Particle& p : particles_)
        if (p.alive) sum += LifeFraction(p);
    return sum / static_cast<float>(live_);
}

}  // namespace engine
