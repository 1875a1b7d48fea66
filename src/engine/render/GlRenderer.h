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
#include "engine/ui/UiDrawList.h"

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

/// Pixels of a frame to draw again: all of them, or the box [x0, x1) × [y0, y1) in window
/// pixels from the bottom left (nothing when x0 >= x1 or y0 >= y1).
struct Damage {
    bool full = true;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

/// Whether two boxes share a pixel (everything overlaps every box but an empty one).
bool Overlaps(const Damage& a, const Damage& b);
/// Whether a quad with corners (x0, y0) and (x1, y1) may touch a pixel of `box`.
bool Reaches(const Damage& box, float x0, float y0, float x1, float y1);

/// Pixels of a frame to draw again: everything (`full`), or the union of a few boxes.
struct DamageBoxes {
    bool full = true;
    std::vector<Damage> boxes;
    long slack = 0;  // pixels two boxes may add when drawn as one
    /// Adds a box (merged with the boxes it lies close to) or everything.
    void Add(const Damage& d);
    void Add(const DamageBoxes& more);
};

/// Texels of a picture that are not fully transparent, [x0, x1) × [y0, y1); empty when every
/// texel is.
struct TexelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
TexelBox VisibleTexels(const Image& image);

/// The window pixels an overlay quad can change: blending a texel of no opacity leaves a
/// pixel as it is, so only the part of its rectangle that shows the picture's visible texels
/// (`texels`, of `quad.image`) counts, and nothing for a quad of no opacity.
Damage QuadDamage(const UiQuad& quad, const TexelBox& texels, int width, int height);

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

    struct MeshProgram {
        unsigned program = 0;
        int viewProj = -1, cameraPos = -1, lightDir = -1, lightColor = -1, ambient = -1;
        int color = -1, emission = -1, unlit = -1, uvTransform = -1, tex = -1;
        int toneRange = -1, toneLow = -1, edge = -1;
    };
    // Mesh program variants by index bits: a main texture, face borders.
    static constexpr int kTexturedVariant = 1, kEdgedVariant = 2, kMeshVariants = 4;
    struct UiUniforms {
        int screen = -1, tex = -1;
    };
    /// Every program the renderer draws with, and where their uniforms are.
    struct Programs {
        MeshProgram mesh[kMeshVariants];
        unsigned ui = 0;
        UiUniforms uu;
    };
    /// Compiles and links all of them; needs only a current context in the renderer's share
    /// group, so it may run on another thread beforehand (Window::RunWithSharedContext). False
    /// and `error` on failure, and then nothing is left made.
    static bool LinkPrograms(Programs& out, std::string& error);
    /// Deletes programs that LinkPrograms made and no renderer took.
    static void DeletePrograms(const Programs& programs);

    /// On a context nothing has drawn with yet: clears the window's buffers and sends that to
    /// the GPU without waiting. A software rasteriser's threads then bring the buffers' memory
    /// in while this thread goes on, instead of in the first frame.
    static void StartClearingWindow();

    /// Creates the fixed objects, with the programs `linked` made (taking them over) or, when
    /// null, compiling them now. False (and `error`) on failure.
    bool Init(std::string& error, const Programs* linked = nullptr);

    /// Samples per pixel to draw with (0 or 1: none; negative: 4 on a GPU, none on a
    /// software rasteriser). With more than one, each frame is drawn into a multisampled
    /// framebuffer object and resolved into the window's back buffer. Call before Init.
    void SetSamples(int samples) { wantSamples_ = samples; }
    /// Samples per pixel of the last frame (0: drawn straight into the window).
    int samples() const { return target_.fbo != 0 && !target_.failed ? target_.samples : 0; }

    /// Clears to the camera's background (black without a camera), draws the opaque
    /// renderers instanced per (mesh, material), then the transparent ones far to near, then
    /// the UI list, into the window's back buffer. `width` × `height` is the drawable size.
    /// `backBufferAge` is Window::BackBufferAge(): when the back buffer still holds a recent
    /// frame, only the pixels that changed since are drawn again. Negative: draw everything
    /// and leave what later frames compare against as it is (a check redrawing a frame).
    void DrawFrame(const Camera* camera, int width, int height, const UiDrawList& ui,
                   RenderStats& stats, int backBufferAge = 0);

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
        // The mesh's, material's and renderer's creation order: the sort's keys, which do not
        // depend on where the allocator put them.
        std::uint64_t meshOrder, materialOrder, rendererOrder;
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
    void ClearTarget(const Camera* camera, int width, int height, const Damage* only = nullptr);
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
    /// Uploads `streamMatrices_` into the stream buffer (grown as needed), left bound.
    void UploadStreamMatrices();
    /// Uploads `uiVertices_` into the overlay's buffer (grown as needed), its vertex array and
    /// buffer left bound.
    void UploadUiVertices();
    /// Draws quads [first, last) of the UI list over what the target holds.
    void DrawUi(const UiDrawList& ui, std::size_t first, std::size_t last, int width, int height,
                RenderStats& stats);
    /// The scene pass (opaque, then transparent) into the bound, cleared target.
    void DrawScene(const Camera& camera, RenderStats& stats);

    // Reusing what an earlier frame drew (GlFrameReuse.cpp).
    struct FramePlan {
        enum Mode {
            whole,      // draw everything
            unchanged,  // the back buffer already shows this frame: draw nothing
            damaged,    // the back buffer shows a recent frame: redraw `damage` only
            fromLayer,  // copy the layer in, then draw the UI from its `uiKept` on
            keepLayer,  // draw everything, keeping the scene and the first `uiKept` quads
        } mode = whole;
        DamageBoxes damage;
        std::size_t uiKept = 0;
        bool sceneFromLayer = false;  // damaged: each box copies the still scene from the layer
        bool sceneOnly = false;       // keepLayer: the layer keeps the scene alone, for that
    };
    /// Compares what this frame draws with the frames before and says what to redraw.
    /// `backBufferAge` as Window::BackBufferAge (0: unknown).
    FramePlan PlanFrame(const Camera* camera, int width, int height, const UiDrawList& ui,
                        int backBufferAge);
    /// Adds to `out` the boxes of the renderers that changed since the last frame (where they
    /// were and where they are), or everything when the camera, the light, the screen or the
    /// set of renderers changed.
    void TakeSceneDamage(const Camera* camera, int width, int height, DamageBoxes& out);
    /// Draws those renderers of opaque group `gi` whose boxes reach into `box`, in their
    /// order, from the stream buffer (the others have no pixel there).
    void DrawGroupInBox(std::size_t gi, const MeshGpu& mesh, const Damage& box);
    /// Where each group's renderers show, from their boxes, into `groupBox_`.
    void NoteGroupBoxes();
    /// The screen box of a renderer's mesh bounds, or everything when it reaches behind the eye.
    Damage Footprint(const Entry& e, const Mat4& viewProj, int width, int height);
    /// Compares `ui` with last frame's quads, keeps it for the next frame, and returns how
    /// many quads at its start are the same; adds the boxes any different quad covers (in
    /// either frame) to `damage`.
    std::size_t CompareUi(const UiDrawList& ui, int width, int height, DamageBoxes& damage);
    /// Copies the window (the scene and the first `uiKept` quads just drawn) into the layer,
    /// made or resized as needed, with the figures of `stats` it took. Gives the layer up
    /// for good when the driver refuses.
    void KeepLayer(int width, int height, std::size_t uiKept, const RenderStats& stats);
    /// Copies the layer into the window in place of drawing what it holds. False (nothing
    /// drawn) when the copy failed.
    bool CopyLayerToWindow(int width, int height, RenderStats& stats);
    /// The layer just kept holds the scene alone, for the box passes of the frames after.
    void KeptSceneAlone();
    /// The box passes of a frame drawn from what changed, each the scene (drawn again or
    /// copied from the layer) and the overlay inside its box.
    void DrawBoxes(const Camera* camera, int width, int height, const UiDrawList& ui,
                   const FramePlan& plan, RenderStats& stats);
    /// Copies the still scene inside `box` from the layer; false (nothing drawn) when the
    /// driver refused.
    bool CopySceneBox(const Damage& box, int width, int height);
    void ReleaseLayer();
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

    // What the frames before drew, to redraw only what changed: the scene pass's inputs and
    // the overlay's quads of the last frame, and what each recent frame changed
    // (damage_[0] this frame, [1] the one before, ...). Used only when drawing straight into
    // a single-sampled window, where the pixels kept are exactly the pixels drawn.
    static constexpr int kDamageHistory = 4;
    DamageBoxes damage_[kDamageHistory];
    std::vector<std::uint32_t> frameNow_, frameLast_;  // camera, light, screen
    std::vector<std::uint32_t> words_;                 // scratch
    std::vector<std::uint64_t> groupStyle_;            // this frame, per group
    struct EntryState {
        const MeshRenderer* renderer = nullptr;
        std::uint64_t version = 0;  // transform's world version when last compared
        std::uint64_t pose = 0;     // hash of its world matrix
        std::uint64_t style = 0;    // hash of its group's mesh and material
        Damage box;                 // where it showed
    };
    std::vector<EntryState> entryState_;  // per entry of the list as of `entryListVersion_`
    std::uint64_t entryListVersion_ = 0;
    std::unordered_map<const MeshRenderer*, std::size_t> lastIndex_;
    bool entriesKnown_ = false;
    std::vector<Damage> groupBox_;     // per group: where its renderers show this frame
    const Damage* passBox_ = nullptr;  // while drawing one box: the box
    std::unordered_map<const Mesh*, std::pair<Vec3, Vec3>> bounds_;  // local mesh bounds
    // Without a back buffer that keeps its content, a copy of the scene and the overlay's
    // first quads, kept while they stand still (a menu over a board at rest, under a hint
    // that pulses): such frames copy it into the window and draw only the quads after it.
    // With one, a copy of the still scene alone: the boxes of an overlay that moves over it
    // copy the scene in instead of drawing it again.
    struct Layer {
        unsigned fbo = 0, color = 0;
        int width = 0, height = 0;
        bool holds = false;      // shows the scene as it still is and `uiKept` quads
        bool sceneOnly = false;  // shows the scene alone, as it still is
        std::size_t uiKept = 0;
        int stillFrames = 0;       // frames in a row in which the scene did not change
        int growFrames = 0;        // frames in a row with more stable quads than kept
        bool checkedBack = false;  // a copy back into the window has been seen to work
        bool failed = false;       // the driver refused: never try again
        int drawCalls = 0, batches = 0, instances = 0, uiQuads = 0;  // what it holds took
    } layer_;
    std::vector<std::shared_ptr<const void>> sceneHeldNow_, sceneHeld_;  // keep addresses unique
    struct LastQuad {
        ScreenRect rect, uv;
        Color color;
        std::shared_ptr<Image> image;  // held, so no other image takes its address meanwhile
        std::uint64_t version = 0;
        TexelBox texels;  // of `image` at `version`
    };
    std::vector<LastQuad> uiLast_;
    static LastQuad Remember(const UiQuad& q, const LastQuad& before);
    static Damage LastQuadDamage(const LastQuad& l, int width, int height);

    MeshProgram meshPrograms_[kMeshVariants];
    int currentProgram_ = -1;
    unsigned uiProgram_ = 0;
    UiUniforms uu_;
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
        std::size_t drawn;  // of them, those that reach into the box drawn (all without one)
    };
    std::vector<float> uiVertices_;
    std::vector<UiRun> uiRuns_;
    unsigned uiVao_ = 0, uiVbo_ = 0;
    std::size_t uiCapacity_ = 0;  // floats

    std::uint64_t frame_ = 0;
    struct LastStats {
        int drawCalls = 0, batches = 0, instances = 0, uiQuads = 0;
    } lastStats_;
};

}  // namespace detail
}  // namespace engine
