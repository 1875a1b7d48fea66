/*
 * Keeps the static list of renderers to draw in step with each component's enabled state. Enabling
 * appends the object, and disabling or destroying removes it; liveIndex_ holds its slot, or -1
 * while unlisted. Changes to the list, or to a listed renderer's mesh, material or underlay flag,
 * raise liveVersion_.
 */
#include "engine/render/MeshRenderer.h"

namespace engine {

MeshRenderer::MeshRenderer(const MeshRenderer& o)
    : Component(o), mesh_(o.mesh_), material_(o.material_), underlay_(o.underlay_) {}

MeshRenderer::~MeshRenderer() {
    Unregister();
}

void MeshRenderer::OnEnable() {
    Register();
}
void MeshRenderer::OnDisable() {
    Unregister();
}

void MeshRenderer::Register() {
    if (liveIndex_ >= 0) return;
    liveIndex_ = static_cast<std::ptrdiff_t>(live_.size());
    live_.push_back(this);
    ++liveVersion_;
}

void MeshRenderer::Unregister() {
    if (liveIndex_ < 0) return;
    // Fills the gap with the last entry, so removal takes constant time but reorders the list. The
    // last entry may be this object itself, so liveIndex_ must be reset only afterwards.
    MeshRenderer* last = live_.back();
    live_[static_cast<std::size_t>(liveIndex_)] = last;
    last->liveIndex_ = liveIndex_;
    live_.pop_back();
    liveIndex_ = -1;
    ++liveVersion_;
}

void MeshRenderer::SetMesh(MeshPtr mesh) {
    if (mesh == mesh_) return;
    mesh_ = std::move(mesh);
    if (liveIndex_ >= 0) ++liveVersion_;
}

void MeshRenderer::SetSharedMaterial(MaterialPtr material) {
    // Cleared even when the pointer is unchanged, so handing back this renderer's own copy makes
    // the next material() copy again.
    ownsMaterial_ = false;
    if (material == material_) return;
    material_ = std::move(material);
    if (liveIndex_ >= 0) ++liveVersion_;
}

void MeshRenderer::SetUnderlay(bool underlay) {
    if (underlay == underlay_) return;
    underlay_ = underlay;
    if (liveIndex_ >= 0) ++liveVersion_;
}

const MaterialPtr& MeshRenderer::material() {
    if (!ownsMaterial_) {
        auto copy =
            material_ ? std::make_shared<Material>(*material_) : std::make_shared<Material>();
        copy->name = (material_ ? material_->name : std::string("Default")) + " (Instance)";
        material_ = std::move(copy);
        ownsMaterial_ = true;
        if (liveIndex_ >= 0) ++liveVersion_;
    }
    return material_;
}

}  // namespace engine
