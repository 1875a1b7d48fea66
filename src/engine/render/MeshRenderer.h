#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/render/CreationOrder.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/scene/Component.h"

namespace engine {

/// Draws a mesh with a material at its object's transform, while the component is enabled
/// and its object active. Renderers that share a mesh and a material are drawn instanced, in
/// one draw call. Works without a GPU (headless runs): nothing here touches OpenGL.
///
/// Material ownership follows the usual engine rules: sharedMaterial() is the material as
/// assigned (changing it changes every renderer that shares it); material() gives this
/// renderer its own copy on first use and returns that copy from then on. Copies made by
/// Instantiate share the original's material and do not own it, so material() on a clone
/// makes the clone's own copy. Main thread.
class MeshRenderer final : public Component {
public:
    MeshRenderer() = default;
    MeshRenderer(MeshPtr mesh, MaterialPtr material)
        : mesh_(std::move(mesh)), material_(std::move(material)) {}
    MeshRenderer(const MeshRenderer& o);
    ~MeshRenderer() override;

    bool WantsUpdate() const override { return false; }
    void OnEnable() override;
    void OnDisable() override;

    const MeshPtr& mesh() const { return mesh_; }
    void SetMesh(MeshPtr mesh);

    /// The material as assigned (may be null: nothing is drawn).
    const MaterialPtr& sharedMaterial() const { return material_; }
    /// Assigns a material; this renderer no longer owns a copy. Setting the same material
    /// again costs nothing.
    void SetSharedMaterial(MaterialPtr material);
    /// This renderer's own material: a copy of the shared material ("<name> (Instance)", or a
    /// new white material when none was set) made on the first call. Never null.
    const MaterialPtr& material();
    /// Whether material() has made the current material this renderer's own.
    bool ownsMaterial() const { return ownsMaterial_; }

    /// An underlay lies under the other opaque surfaces (a floor beneath the board) and is
    /// drawn after them, so that the pixels they cover fail the depth test instead of being
    /// shaded first and painted over. Where it meets another surface at exactly the same
    /// depth, the other one shows. No effect on transparent materials (always drawn last).
    bool underlay() const { return underlay_; }
    void SetUnderlay(bool underlay);

    /// Engine: renderers currently drawn (enabled, object active), in no fixed order, and a
    /// counter that changes whenever that list or a listed renderer's mesh or material does.
    static const std::vector<MeshRenderer*>& liveRenderers() { return live_; }
    static std::uint64_t liveVersion() { return liveVersion_; }
    /// Engine: where this renderer's draw goes among those that tie on everything else.
    std::uint64_t drawOrder() const { return order_.value(); }

private:
    void Register();
    void Unregister();

    MeshPtr mesh_;
    MaterialPtr material_;
    bool ownsMaterial_ = false;
    bool underlay_ = false;
    std::ptrdiff_t liveIndex_ = -1;
    CreationOrder order_;

    static inline std::vector<MeshRenderer*> live_;
    static inline std::uint64_t liveVersion_ = 1;
};

}  // namespace engine
