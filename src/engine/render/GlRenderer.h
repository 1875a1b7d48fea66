#pragma once

// Engine-internal: the OpenGL 3.3 backend of the RenderSystem. Game code never includes this.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/image/Image.h"
#include "engine/render/Mesh.h"
#include "engine/math/Math.h"

namespace engine {

class Camera;
class Material;
class MeshRenderer;
class Texture2D;
struct UiDrawList;
struct UiQuad;
struct RenderStats;
enum class FilterMode;
enum class TextureWrapMode;

namespace detail {

/// Draws the live MeshRenderers and the UI overlay with one GL context, which must be
/// current whenever a member is called (also the destructor). Caches GPU copies of meshes and
/// images by address, checked against their owner (weak pointer) and version, so a freed and
/// reused address is never mistaken for the old object.
class GlRenderer {
public:
    GlRenderer() = default;
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    /// Compiles the shaders and creates the fixed objects. False (and `error`) on failure.
    bool Init(std::string& error);

    /// Samples per pixel to draw with (0 or 1: none; negative: 4 on a GPU, none on a
    /// software rasteriser). With more than one, each frame is drawn into a multisampled
    /// framebuffer object and resolved into the window's back buffer. Call before Init.
    void SetSamples(int samples) { wantSamples_ = samples; }
    /// Samples per pixel of the last frame (0: drawn straight into the window).
    int samples() const { return target_.fbo != 0 && !target_.failed ? target_.samples : 0; }

    /// Clears to the camera's background (black without a camera), draws the opaque
    /// renderers instanced per (mesh, material), then the transparent ones far to near, then
    /// the UI list, into the window's back buffer. `width` × `height` is the drawable size.
    void DrawFrame(const Camera* camera, int width, int height, const UiDrawList& ui,
                   RenderStats& stats);

    /// Reads the back buffer (the frame just drawn, before the swap) into `out`, rows from
    /// the bottom, alpha 255.
    void ReadPixels(int width, int height, Image& out);

private:
    struct MeshGpu {
        std::weak_ptr<const Mesh> owner;
        unsigned vbo = 0, ibo = 0;
        int indexCount = 0;
        bool valid = false;
    };
    struct TextureGpu {
        std::weak_ptr<Image> owner;
        std::uint64_t version = 0;
        unsigned texture = 0;
        int width = 0, height = 0;
        int filter = -1, wrap = -1;  // applied sampler state
        bool mipmaps = false;        // current level chain matches the pixels
        bool valid = false;
    };
    struct Entry {
        bool underlay;  // drawn after the other opaque groups
        const Mesh* mesh;
        Material* material;
        MeshRenderer* renderer;
        float depth;  // along the camera's forward when last sorted
    };
    struct Group {
        std::size_t first = 0, count = 0;
        bool dirty = true;
    };
    struct GroupGl {
        unsigned vao = 0, vbo = 0;
        std::size_t capacity = 0;  // instances the VBO holds
        unsigned boundVbo = 0, boundIbo = 0;
    };
    struct TransparentItem {
        float depth;
        std::uint32_t entry;
    };

    void RebuildDrawList(const Vec3& camPos, const Vec3& camForward);
    void SortEntries(const Vec3& camPos, const Vec3& camForward);
    MeshGpu* MeshFor(const MeshRenderer& r);
    /// The texture object for an image (uploaded or refreshed as needed), or the white one.
    unsigned TextureFor(const std::shared_ptr<Image>& image, bool mipmapped, int filter, int wrap);
    void BindMeshAttributes(unsigned vao, const MeshGpu& mesh, unsigned instanceVbo,
                            std::size_t instanceOffsetBytes);
    void UseProgramFor(const Material& m);
    void SetMaterialUniforms(const Material& m);
    // The steps of DrawFrame, in order.
    /// Binds the draw target and clears it to the camera's background (black without one).
    void ClearTarget(const Camera* camera, int width, int height);
    /// Rebuilds the draw list when renderers came or went, or sorts it again nearest-first
    /// when the camera moved or turned far enough.
    void UpdateDrawList(const Vec3& camPos, const Vec3& camForward);
    /// The camera and light uniforms, the same for both mesh programs.
    void SetFrameUniforms(const Mat4& viewProj, const Vec3& camPos);
    /// Draws each opaque group in one instanced call, and queues the renderers of the
    /// transparent groups in `transparent_` with their depth along the camera's forward.
    void DrawOpaque(const Vec3& camPos, const Vec3& camForward, RenderStats& stats);
    /// Refreshes the changed instance matrices of group `gi` and binds its vertex array.
    void UploadGroupInstances(std::size_t gi, const MeshGpu& mesh);
    /// Draws the queued transparent renderers far to near, neighbours that share mesh and
    /// material in one call, without writing depth.
    void DrawTransparent(RenderStats& stats);
    void DrawUi(const UiDrawList& ui, int width, int height, RenderStats& stats);
    /// With a multisampled target: resolves it into the window's back buffer.
    void ResolveSamples(int width, int height);
    void EvictDeadResources();
    /// Binds the framebuffer to draw into: the multisampled target (made or resized as
    /// needed) or, without one, the window's.
    void BindDrawTarget(int width, int height);
    void ReleaseTarget();

    struct Target {
        unsigned fbo = 0, color = 0, depth = 0;
        int width = 0, height = 0, samples = 0;
        bool failed = false;  // the driver refused: draw straight into the window
    } target_;
    int wantSamples_ = 0;

    struct MeshProgram {
        unsigned program = 0;
        int viewProj = -1, cameraPos = -1, lightDir = -1, lightColor = -1, ambient = -1;
        int color = -1, emission = -1, unlit = -1, uvTransform = -1, tex = -1;
        int toneRange = -1, toneLow = -1, edge = -1;
    };
    // Mesh program variants by index bits: a main texture, face borders.
    static constexpr int kTexturedVariant = 1, kEdgedVariant = 2, kMeshVariants = 4;
    MeshProgram meshPrograms_[kMeshVariants];
    int currentProgram_ = -1;
    unsigned uiProgram_ = 0;
    struct UiUniforms {
        int screen = -1, tex = -1;
    } uu_;
    unsigned whiteTexture_ = 0;
    int maxTextureSize_ = 0;

    std::unordered_map<const Mesh*, MeshGpu> meshes_;
    std::unordered_map<const Image*, TextureGpu> textures_;

    std::uint64_t listVersion_ = 0;
    std::vector<Entry> entries_;
    std::vector<float> matrices_;          // 16 floats per entry
    std::vector<std::uint64_t> versions_;  // transform world version per entry
    std::vector<Group> groups_;
    Vec3 sortedFrom_, sortedAlong_;  // camera position and forward at the last sort
    std::vector<GroupGl> groupGl_;

    std::vector<TransparentItem> transparent_;
    std::vector<float> streamMatrices_;
    unsigned streamVao_ = 0, streamVbo_ = 0;
    std::size_t streamCapacity_ = 0;

    struct UiRun {
        const Image* image;  // null: solid quads only so far
        const UiQuad* quad;  // the first quad with that image
        std::size_t count;
    };
    std::vector<float> uiVertices_;
    std::vector<UiRun> uiRuns_;
    unsigned uiVao_ = 0, uiVbo_ = 0;
    std::size_t uiCapacity_ = 0;  // floats

    std::uint64_t frame_ = 0;
};

}  // namespace detail
}  // namespace engine
