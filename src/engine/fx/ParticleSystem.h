#pragma once

#include <cstdint>
#include <vector>

#include "engine/fx/ParticlePool.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace engine {

class GameObject;

/// What a particle system does once the last particle of its emissions has died.
enum class ParticleStopAction {
    none,     ///< stays as it is, ready to emit again
    disable,  ///< switches its object off
    destroy,  ///< destroys its object (at the end of the frame)
};

/// Particles in the 3D scene: a ParticlePool whose particles are drawn as small copies of one
/// mesh with one material, so every particle of a system is one instanced draw call.
///
/// The pool's particles are child objects made once at Awake (a child "Particles" with
/// settings.capacity children "Particle", each with a MeshRenderer); nothing is made or freed
/// per particle afterwards. Particles live in the system's own space, so they move with it.
/// The children are switched on only while particles live (two draw-list changes per burst,
/// not one per particle); a dead particle meanwhile is drawn at zero size.
///
/// Time is game time (Time::deltaTime) × `timeScale`, so a paused game stops the particles and
/// a time scale of 0 holds them where they are (and holds back a burst not yet emitted).
/// Colour over life tints the whole system, since its particles share one material: the
/// material's colour × colorOverLife at the mean life fraction of the live particles (the
/// system then draws with its own copy of the material). Per-particle colour needs the UI
/// view (UiParticleSystem). Cost per Update with live particles: O(capacity) transform
/// writes; an idle system returns at once. Main thread.
class ParticleSystem final : public Component {
public:
    ParticleSystem() = default;
    ParticleSystem(ParticleSettings settings_, MeshPtr mesh_, MaterialPtr material_)
        : settings(std::move(settings_)), mesh(std::move(mesh_)), material(std::move(material_)) {}
    /// Copies the settings and the drawing, not the live particles.
    ParticleSystem(const ParticleSystem& o);

    /// Read at Awake; the capacity is fixed from then on.
    ParticleSettings settings;
    MeshPtr mesh;
    MaterialPtr material;
    /// Emitted at the first step after each OnEnable in which time passes (0: none).
    int burstOnEnable = 0;
    /// Multiplies the game's frame time; 0 holds the particles.
    float timeScale = 1;
    ParticleStopAction stopAction = ParticleStopAction::none;

    /// Emits `count` particles at once at the system's origin (fewer when the pool is full);
    /// returns how many. Works also while time is held. Nothing before Awake.
    int Emit(int count);
    /// As above, at `localOrigin` (the system's space), launched about `direction`.
    int Emit(int count, const Vec3& localOrigin, const Vec3& direction);
    /// Kills every particle and drops a burst not yet emitted; no stop action follows.
    void Clear();

    int liveCount() const { return pool_.liveCount(); }
    /// Particles live or a burst is waiting to be emitted.
    bool isPlaying() const { return pool_.liveCount() > 0 || pendingBurst_; }
    const ParticlePool& pool() const { return pool_; }
    /// The material the particles are drawn with (null before Awake).
    const MaterialPtr& drawMaterial() const { return drawMaterial_; }
    /// The object holding the particle children (empty before Awake).
    const Ref<GameObject>& particlesObject() const { return holder_; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void BuildPool();
    void Show(bool shown);
    void Refresh();

    ParticlePool pool_;
    Ref<GameObject> holder_;
    MaterialPtr drawMaterial_;
    Color baseColor_ = Color::White();
    std::vector<std::uint8_t> drawnAlive_;  // per slot: its transform shows a live particle
    bool pendingBurst_ = false;
    bool emitted_ = false;  // since the last stop
    bool shown_ = false;
};

}  // namespace engine
