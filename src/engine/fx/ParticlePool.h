#pragma once

#include <cstdint>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/image/Color.h"
#include "engine/math/Math.h"

namespace engine {

/// A closed range [min, max] of a particle setting; each particle draws its own value.
struct FloatRange {
    float min = 0;
    float max = 0;
};

/// What one kind of particle does. Units are those of the space the particles live in (world
/// units for a ParticleSystem, canvas reference units for a UiParticleSystem); times are
/// seconds. Curves over life take the particle's age divided by its lifetime (0 at birth, 1 at
/// death) as their time; between keys they are linear, outside them they hold the end keys.
struct ParticleSettings {
    /// Particles alive at once at most; fixed when the pool is made.
    int capacity = 32;
    FloatRange lifetime{0.5f, 1.0f};
    /// Launch speed, along a direction at most `spread` degrees away from `direction`
    /// (180: any direction).
    FloatRange speed{1, 3};
    Vec3 direction{0, 1, 0};
    float spread = 180;
    /// Scales the launch velocity per axis: (1, 0.4, 1) flattens a burst into a splash that
    /// spreads over the ground, as a camera above it sees best.
    Vec3 launchAxes{1, 1, 1};
    /// Particles start this far from the emission point, out along their launch direction.
    float radius = 0;
    /// Start size; the drawn size is size × sizeOverLife, per axis × `shape`.
    FloatRange size{0.1f, 0.2f};
    Vec3 shape{1, 1, 1};
    /// Size multiplier over life; no keys: 1 throughout.
    std::vector<Keyframe<float>> sizeOverLife;
    /// Colour over life; no keys: white throughout.
    std::vector<Keyframe<Color>> colorOverLife;
    /// Constant acceleration, units per second².
    Vec3 gravity{0, 0, 0};
    /// Air drag: velocity shrinks by the factor 1 / (1 + drag × dt) each step.
    float drag = 0;
    /// Spin about a random axis, degrees per second; each particle also starts at a random
    /// orientation when either end is non-zero.
    FloatRange spin{0, 0};
};

/// One particle slot of a pool. Dead slots keep their last values and are reused.
struct Particle {
    Vec3 position;
    Vec3 velocity;
    Quat rotation;
    Vec3 spinAxis{0, 1, 0};
    float spinSpeed = 0;  // degrees per second
    float age = 0;
    float lifetime = 1;
    float size = 1;  // start size
    bool alive = false;
};

/// The simulation behind the particle components: a fixed pool of particles that are emitted
/// in bursts, fly under gravity and drag, and die at the end of their lifetime. Nothing is
/// allocated after construction. Visual only: it draws from its own random sequence, so
/// effects never shift the game's random numbers (engine::Random) and a run stays the same
/// with or without them. Not a component; main thread.
class ParticlePool {
public:
    /// A pool of settings.capacity particles (at least 1), all dead. `seed` starts the pool's
    /// own random sequence.
    explicit ParticlePool(ParticleSettings settings = {}, std::uint32_t seed = 1);

    const ParticleSettings& settings() const { return settings_; }
    /// Starts the pool's random sequence anew.
    void Reseed(std::uint32_t seed);

    /// Brings up to `count` dead particles to life at `origin`, launched about `direction`
    /// (the settings' direction when zero). Returns how many were emitted: never more than
    /// the dead slots, so a full pool drops the rest. O(capacity).
    int Emit(int count, const Vec3& origin = {}, const Vec3& direction = {});
    /// Ages and moves every live particle by `dt` seconds; those whose age reaches their
    /// lifetime die. A dt of 0 or less (or not finite) changes nothing. O(capacity).
    void Step(float dt);
    /// Kills every particle.
    void Clear();

    int capacity() const { return static_cast<int>(particles_.size()); }
    int liveCount() const { return live_; }
    /// Every slot, live or dead (see Particle::alive).
    const std::vector<Particle>& particles() const { return particles_; }

    /// Age over lifetime of a particle, 0 to 1.
    static float LifeFraction(const Particle& p);
    /// The drawn size of a particle (start size × sizeOverLife), before `shape`.
    float SizeOf(const Particle& p) const;
    /// The colour of a particle (colorOverLife at its life fraction).
    Color ColorOf(const Particle& p) const;
    /// colorOverLife at life fraction `t`.
    Color ColorAt(float t) const;
    /// The mean life fraction of the live particles (0 with none).
    float MeanLifeFraction() const;

private:
    float Uniform();
    float Draw(FloatRange r);
    Vec3 RandomDirection(const Vec3& around, float spreadDegrees);

    ParticleSettings settings_;
    std::vector<Particle> particles_;
    std::uint32_t state_ = 1;
    int live_ = 0;
};

}  // namespace engine
