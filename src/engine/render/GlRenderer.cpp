/*
 * Draws a frame with OpenGL: opaque meshes in instanced batches, blended meshes from far to near,
 * then the UI quads over them. DrawFrame brings the sorted draw list up to date and lets a frame
 * plan choose between drawing nothing, some boxes, the rest over a kept layer, or the whole.
 * MeshFor and TextureFor upload assets on first use and cache them by address beside a weak owner,
 * which EvictDeadResources sweeps. The passes share GL state and a remembered current program, so
 * their order matters: ClearTarget, SetFrameUniforms, DrawOpaque, DrawTransparent, DrawUi,
 * ResolveSamples. The GL context must be current from Init to the destructor.
 */
#include "engine/window/GlApi.h"

#include "engine/render/GlRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <tuple>

#include "engine/log/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/UiDrawList.h"

namespace engine::detail {
namespace {

// The model matrix takes four locations, 3 to 6, so the next free attribute is 7.
constexpr GLuint kAttrPosition = 0, kAttrNormal = 1, kAttrUv = 2, kAttrModel = 3;
// The count must match what PutVertex writes and the offsets BindMeshAttributes sets; 8 floats
// make a stride of 32 bytes.
constexpr int kFloatsPerVertex = 8;    // position 3, normal 3, uv 2
// Tied in the same way to PutUiVertex and to the attribute layout that Init records in uiVao_.
constexpr int kFloatsPerUiVertex = 8;  // position 2, uv 2, colour 4
// At 60 frames a second this is a sweep every 5 seconds.
constexpr std::uint64_t kEvictEveryFrames = 300;
// How far the camera may move (world units) or turn (cosine of the angle) before the
// opaque instances are sorted nearest-first again.
constexpr float kResortDistance = 0.5f;
constexpr float kResortCosAngle = 0.996f;  // about 5 degrees

/// Why a mesh cannot be drawn, or empty when it can.
std::string CheckMesh(const Mesh& m) {
    // The checks run from cheap to costly. MeshFor reads positions, normals and texture
    // coordinates by index without testing them, so each case it relies on has to be refused here.
    if (m.positions.empty() || m.indices.empty()) return "it has no triangles";
    if (m.indices.size() % 3 != 0) return "its index count is not a multiple of 3";
    // Normals and texture coordinates are optional, but when present there must be one for each
    // position.
    if (!m.normals.empty() && m.normals.size() != m.positions.size())
        return "it has " + std::to_string(m.normals.size()) + " normals for " +
               std::to_string(m.positions.size()) + " positions";
    if (!m.uvs.empty() && m.uvs.size() != m.positions.size())
        return "it has " + std::to_string(m.uvs.size()) + " texture coordinates for " +
               std::to_string(m.positions.size()) + " positions";
    // With 8 positions the indices 0 to 7 pass and 8 is reported. Only the first bad index is
    // named.
    for (std::uint32_t i : m.indices)
        if (i >= m.positions.size())
            return "index " + std::to_string(i) + " is past its " +
                   std::to_string(m.positions.size()) + " positions";
    return {};
}

// Appends one vertex in the order position, normal, uv, which is the order BindMeshAttributes
// describes to GL.
void PutVertex(std::vector<float>& out, const Vec3& p, const Vec3& n, const Vec2& uv) {
    out.insert(out.end(), {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y});
}

// Appends one UI vertex: position in pixels, texture coordinates, then colour, at byte offsets 0,
// 8 and 16.
void PutUiVertex(std::vector<float>& out, float x, float y, float u, float v, const Color& c) {
    out.insert(out.end(), {x, y, u, v, c.r, c.g, c.b, c.a});
}

// Point filtering ignores mipmaps altogether. Pass false for the magnifying filter, because GL
// accepts no mipmap mode there.
GLint FilterOf(int filter, bool mipmapped) {
    if (filter == static_cast<int>(FilterMode::point)) return GL_NEAREST;
    return mipmapped ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR;
}

}  // namespace

// Releases the GL objects the renderer holds, including programs handed to Init, so their creator
// must not delete them as well. The context they belong to must still be current.
GlRenderer::~GlRenderer() {
    for (auto& [key, m] : meshes_) {
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    for (auto& [key, t] : textures_) glDeleteTextures(1, &t.texture);
    for (auto& g : groupGl_) {
        glDeleteVertexArrays(1, &g.vao);
        glDeleteBuffers(1, &g.vbo);
    }
    glDeleteVertexArrays(1, &streamVao_);
    glDeleteBuffers(1, &streamVbo_);
    glDeleteVertexArrays(1, &uiVao_);
    glDeleteBuffers(1, &uiVbo_);
    glDeleteTextures(1, &whiteTexture_);
    ReleaseTarget();
    ReleaseLayer();
    for (const MeshProgram& p : meshPrograms_)
        if (p.program != 0) glDeleteProgram(p.program);
    if (uiProgram_ != 0) glDeleteProgram(uiProgram_);
}

// Clears the window before anything else is set up. It binds and enables nothing itself, so it
// must run while the context still has its starting state.
void GlRenderer::StartClearingWindow() {
    // A fresh context: the default framebuffer bound, every write mask on, no scissor.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // Sends the clear to the driver without waiting for it to finish.
    glFlush();
}

// Takes over programs that are already linked, or links its own when given null, then creates the
// objects that last as long as the renderer. On false, error holds the reason.
bool GlRenderer::Init(std::string& error, const Programs* linked) {
    Programs made;
    if (linked == nullptr) {
        if (!LinkPrograms(made, error)) return false;
        linked = &made;
    }
    std::copy(std::begin(linked->mesh), std::end(linked->mesh), std::begin(meshPrograms_));
    uiProgram_ = linked->ui;
    uu_ = linked->uu;

    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize_);
    // A negative sample count means none was chosen. A software rasteriser, recognised by a part
    // of its renderer name, gets 0 since it would pay for the extra samples on the CPU; other
    // renderers get 4.
    if (wantSamples_ < 0) {
        const GLubyte* name = glGetString(GL_RENDERER);
        std::string renderer = name != nullptr ? reinterpret_cast<const char*>(name) : "";
        bool software = false;
        for (const char* s : {"llvmpipe", "softpipe", "SWR", "Software Rasterizer", "swrast"})
            software = software || renderer.find(s) != std::string::npos;
        wantSamples_ = software ? 0 : 4;
    }

    const std::uint8_t white[4] = {255, 255, 255, 255};
    // A single white texel stands in wherever there is no picture to show.
    glGenTextures(1, &whiteTexture_);
    glBindTexture(GL_TEXTURE_2D, whiteTexture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // The default minifying filter expects mipmaps, and a texture without them would count as
    // incomplete, so the filter has to be set even for one texel.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    glGenVertexArrays(1, &streamVao_);
    glGenBuffers(1, &streamVbo_);
    glGenVertexArrays(1, &uiVao_);
    glGenBuffers(1, &uiVbo_);
    // The layout is recorded once. Each glVertexAttribPointer call captures the buffer bound at
    // that moment, so uiVbo_ must be bound first; later uploads replace its storage but keep its
    // name, and the record stays good.
    glBindVertexArray(uiVao_);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
    const GLsizei stride = kFloatsPerUiVertex * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(2 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(4 * sizeof(float)));
    glBindVertexArray(0);

    // GL keeps an error until it is asked for, so this one check covers the calls above as well as
    // any error still pending from before them.
    GLenum err = glGetError();
    if (err != GL_NO_ERROR) {
        error = "render: OpenGL error " + std::to_string(err) + " while starting the renderer";
        return false;
    }
    return true;
}

// Returns the GPU copy of the renderer's mesh, uploading it on first use, or null when there is no
// mesh or it cannot be drawn. A cached copy is returned without looking at the mesh data again, so
// changes made in place after the first upload do not reach the GPU.
GlRenderer::MeshGpu* GlRenderer::MeshFor(const MeshRenderer& r) {
    const MeshPtr& mesh = r.mesh();
    if (!mesh) return nullptr;
    auto it = meshes_.find(mesh.get());
    if (it != meshes_.end()) {
        // The map key is a bare address, which proves nothing once the mesh is gone; only a weak
        // owner that still locks to this same mesh confirms the entry.
        auto owner = it->second.owner.lock();
        if (owner == mesh) return it->second.valid ? &it->second : nullptr;
        // The address was freed and reused by another mesh.
        glDeleteBuffers(1, &it->second.vbo);
        glDeleteBuffers(1, &it->second.ibo);
        meshes_.erase(it);
    }
    MeshGpu gpu;
    gpu.owner = mesh;
    std::string problem = CheckMesh(*mesh);
    if (!problem.empty()) {
        Log("render: mesh '" + mesh->name + "' on '" + r.gameObject().name +
            "' cannot be drawn: " + problem);
        meshes_.emplace(mesh.get(), gpu);  // remembered as not drawable: logged once
        return nullptr;
    }
    std::vector<float> vertices;
    std::vector<std::uint32_t> indices;
    const Mesh& m = *mesh;
    if (m.normals.empty()) {
        // No normals given: flat shading, each triangle with its own face normal.
        vertices.reserve(m.indices.size() * kFloatsPerVertex);
        // Corners cannot be shared here, as each needs the normal of its own face: a cube of 8
        // positions and 36 indices becomes 36 vertices, or 288 floats.
        indices.reserve(m.indices.size());
        for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
            std::uint32_t ia = m.indices[t], ib = m.indices[t + 1], ic = m.indices[t + 2];
            // The order of the corners decides which way the normal points: swapping two of them
            // would turn it round.
            Vec3 n = Cross(m.positions[ib] - m.positions[ia], m.positions[ic] - m.positions[ia])
                         .Normalized();
            for (std::uint32_t i : {ia, ib, ic}) {
                PutVertex(vertices, m.positions[i], n, m.uvs.empty() ? Vec2{} : m.uvs[i]);
                // The size is read before the push, so the new indices simply count 0, 1, 2 and so
                // on.
                indices.push_back(static_cast<std::uint32_t>(indices.size()));
            }
        }
    } else {
        vertices.reserve(m.positions.size() * kFloatsPerVertex);
        for (std::size_t i = 0; i < m.positions.size(); ++i)
            PutVertex(vertices, m.positions[i], m.normals[i], m.uvs.empty() ? Vec2{} : m.uvs[i]);
        indices = m.indices;
    }
    glGenBuffers(1, &gpu.vbo);
    glGenBuffers(1, &gpu.ibo);
    // The index buffer binding is part of the bound vertex array. Without unbinding first, the
    // upload below would replace the index buffer of whichever group was drawn last.
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)),
                 vertices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)), indices.data(),
                 GL_STATIC_DRAW);
    gpu.indexCount = static_cast<int>(indices.size());
    gpu.valid = true;
    return &meshes_.emplace(mesh.get(), gpu).first->second;
}

// Finds or creates the texture for a picture, uploads it again when its version has changed, and
// brings its filter and wrap mode to what the caller asks. The settings live in the texture
// object, so two users with different modes switch it back and forth.
unsigned GlRenderer::TextureFor(const std::shared_ptr<Image>& image, bool mipmapped, int filter,
                                int wrap) {
    if (!image) return whiteTexture_;
    auto it = textures_.find(image.get());
    // An entry whose owner is not this picture belongs to one that was freed and whose address was
    // reused, so its texture goes before a new entry is made.
    if (it != textures_.end() && it->second.owner.lock() != image) {
        glDeleteTextures(1, &it->second.texture);
        textures_.erase(it);
        it = textures_.end();
    }
    if (it == textures_.end()) {
        TextureGpu t;
        t.owner = image;
        it = textures_.emplace(image.get(), t).first;
    }
    TextureGpu& t = it->second;
    const Image& img = *image;
    if (t.version != img.version) {
        // Stored before the checks, so a picture that fails them is not examined again until its
        // version changes.
        t.version = img.version;
        // New pixels make the smaller mipmap levels stale; they are rebuilt further down only if
        // this use wants them.
        t.mipmaps = false;
        // Four bytes per pixel: 64x32 needs 8192. Widening the width first keeps the product from
        // overflowing int, and the test stops GL from reading past the end of the pixels.
        bool sizeOk = !img.empty() &&
                      img.pixels.size() == static_cast<std::size_t>(img.width) * img.height * 4;
        if (!sizeOk || img.width > maxTextureSize_ || img.height > maxTextureSize_) {
            // Logs when a good picture turns bad or when no texture was ever made for it; a
            // texture already marked bad stays quiet.
            if (t.valid || t.texture == 0)
                Log("render: a " + std::to_string(img.width) + "x" + std::to_string(img.height) +
                    " picture cannot be drawn (" +
                    (sizeOk ? "larger than the GPU allows"
                            : "empty or its pixels do not match its size") +
                    ")");
            t.valid = false;
        } else {
            if (t.texture == 0) glGenTextures(1, &t.texture);
            glBindTexture(GL_TEXTURE_2D, t.texture);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            // With the size unchanged the storage is reused and only its contents are replaced.
            // Otherwise new storage is made, and the remembered filter and wrap are forgotten so
            // that both are set again.
            if (t.width == img.width && t.height == img.height && t.valid) {
                glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, img.width, img.height, GL_RGBA,
                                GL_UNSIGNED_BYTE, img.pixels.data());
            } else {
                glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img.width, img.height, 0, GL_RGBA,
                             GL_UNSIGNED_BYTE, img.pixels.data());
                t.width = img.width;
                t.height = img.height;
                t.filter = t.wrap = -1;
            }
            t.valid = true;
        }
    }
    if (!t.valid) return whiteTexture_;
    glBindTexture(GL_TEXTURE_2D, t.texture);
    // Point filtering never reads the smaller levels, so they are not built for it.
    bool wantMips = mipmapped && filter != static_cast<int>(FilterMode::point);
    if (wantMips && !t.mipmaps) {
        glGenerateMipmap(GL_TEXTURE_2D);
        t.mipmaps = true;
        t.filter = -1;
    }
    // Packs filter and mipmap use into one number to compare: filter 1 gives 2 without mipmaps and
    // 3 with them. The reset value of -1 matches neither.
    int filterKey = filter * 2 + (wantMips ? 1 : 0);
    if (t.filter != filterKey) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, FilterOf(filter, wantMips));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, FilterOf(filter, false));
        t.filter = filterKey;
    }
    if (t.wrap != wrap) {
        GLint mode =
            wrap == static_cast<int>(TextureWrapMode::repeat) ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, mode);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, mode);
        t.wrap = wrap;
    }
    return t.texture;
}

// Collects the live renderers that have both a mesh and a material, sorts them, and cuts the
// result into runs that one instanced call can draw. Entries hold raw pointers and copies of the
// sort keys, which are refreshed only when liveVersion() changes.
void GlRenderer::RebuildDrawList(const Vec3& camPos, const Vec3& camForward) {
    entries_.clear();
    for (MeshRenderer* r : MeshRenderer::liveRenderers()) {
        if (!r->mesh() || !r->sharedMaterial()) continue;
        entries_.push_back({r->underlay(), r->mesh().get(), r->sharedMaterial().get(), r, 0.0f,
                            r->mesh()->order.value(), r->sharedMaterial()->drawOrder(),
                            r->drawOrder()});
    }
    SortEntries(camPos, camForward);
    // Cleared after the sort, which still marks the old groups dirty; the new groups start out
    // dirty anyway.
    groups_.clear();
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        // A new group starts where underlay, mesh or material differs from the first entry of the
        // current one. Three entries of one pair followed by two of another give the groups {first
        // 0, count 3} and {first 3, count 2}.
        const Entry& head = entries_[groups_.empty() ? 0 : groups_.back().first];
        if (groups_.empty() || entries_[i].underlay != head.underlay ||
            entries_[i].mesh != head.mesh || entries_[i].material != head.material) {
            groups_.push_back({i, 0, true});
        }
        ++groups_.back().count;
    }
    // Buffer names can be reused after a mesh is freed: make every group bind afresh.
    for (GroupGl& g : groupGl_) g.boundVbo = g.boundIbo = 0;
    // Group i uses the GL objects at index i. The array grows but is not cut back here, so a list
    // that shrinks and grows again creates nothing new.
    while (groupGl_.size() < groups_.size()) {
        GroupGl g;
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        groupGl_.push_back(g);
    }
    // Noted last, so that UpdateDrawList leaves the list alone until the live version moves on.
    listVersion_ = MeshRenderer::liveVersion();
}

// Depth is measured along the view direction, not as straight distance: from the origin looking
// along +z, an object at (3, 0, 10) has depth 10. It ranks after underlay, mesh and material, so a
// new sort only moves entries within their group and the ranges in groups_ stay correct.
void GlRenderer::SortEntries(const Vec3& camPos, const Vec3& camForward) {
    // Within each (mesh, material) group, nearest first: hidden pixels then fail the depth
    // test before they are shaded. Underlays go after everything else. The full key, in
    // creation order rather than by address, keeps the order the same from run to run (and
    // std::sort, unlike stable_sort, allocates nothing).
    for (Entry& e : entries_)
        e.depth = Dot(e.renderer->transform().position() - camPos, camForward);
    std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
        return std::tie(a.underlay, a.meshOrder, a.materialOrder, a.depth, a.rendererOrder) <
               std::tie(b.underlay, b.meshOrder, b.materialOrder, b.depth, b.rendererOrder);
    });
    // Matrices are stored by sorted position, so after a sort the old ones belong to other
    // entries.
    matrices_.assign(entries_.size() * 16, 0.0f);
    versions_.assign(entries_.size(), 0);  // every matrix is copied (and uploaded) again
    for (Group& g : groups_) g.dirty = true;
    // The pose UpdateDrawList measures the camera's movement against.
    sortedFrom_ = camPos;
    sortedAlong_ = camForward;
}

// Records in one vertex array where a mesh's vertices and its instance matrices are read from. The
// vertex array must be bound first, since it keeps the attribute pointers and the index buffer,
// while the array buffer is merely whatever is bound at each pointer call.
void GlRenderer::BindMeshAttributes(unsigned vao, const MeshGpu& mesh, unsigned instanceVbo,
                                    std::size_t instanceOffsetBytes) {
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, mesh.vbo);
    const GLsizei stride = kFloatsPerVertex * sizeof(float);
    glEnableVertexAttribArray(kAttrPosition);
    glVertexAttribPointer(kAttrPosition, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(kAttrNormal);
    glVertexAttribPointer(kAttrNormal, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(kAttrUv);
    glVertexAttribPointer(kAttrUv, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(6 * sizeof(float)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.ibo);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    // An attribute holds at most four floats, so the matrix goes in as four. For an instance
    // offset of 320 bytes (five matrices), part 2 starts at 320 + 32 = 352.
    for (GLuint c = 0; c < 4; ++c) {
        glEnableVertexAttribArray(kAttrModel + c);
        glVertexAttribPointer(
            kAttrModel + c, 4, GL_FLOAT, GL_FALSE, 16 * sizeof(float),
            reinterpret_cast<const void*>(instanceOffsetBytes + c * 4 * sizeof(float)));
        // A divisor of 1 moves on once per instance instead of once per vertex.
        glVertexAttribDivisor(kAttrModel + c, 1);
    }
}

// Picks the program variant by combining one flag for a texture and one for a visible edge, and
// switches only when it differs from the current one. DrawUi changes the program without updating
// currentProgram_, so SetFrameUniforms must run before meshes are drawn again.
void GlRenderer::UseProgramFor(const Material& m) {
    const bool edged = m.edgeShade.width > 0.0f && m.edgeShade.amount != 0.0f;
    const int variant = (m.mainTexture ? kTexturedVariant : 0) | (edged ? kEdgedVariant : 0);
    if (currentProgram_ != variant) {
        glUseProgram(meshPrograms_[variant].program);
        currentProgram_ = variant;
    }
}

// Selects the program first, because glUniform writes to the one in use. Values stay in a program
// between draws, so settings a material does not use still need a neutral value, or the previous
// material's would show.
void GlRenderer::SetMaterialUniforms(const Material& m) {
    UseProgramFor(m);
    const MeshProgram& p = meshPrograms_[currentProgram_];
    // An opaque material is given alpha 1 whatever its colour says.
    glUniform4f(p.color, m.color.r, m.color.g, m.color.b, m.transparent ? m.color.a : 1.0f);
    glUniform3f(p.emission, m.emissionColor.r, m.emissionColor.g, m.emissionColor.b);
    glUniform1f(p.unlit, m.unlit ? 1.0f : 0.0f);
    const Material::HeightTone& h = m.heightTone;
    // Passes the start of the range and the inverse of its length: heights 2 to 6 give 2 and 0.25.
    // The test also keeps an empty range from dividing by zero.
    if (h.highY > h.lowY) {
        glUniform2f(p.toneRange, h.lowY, 1.0f / (h.highY - h.lowY));
        glUniform3f(p.toneLow, h.saturation, h.darkBrightness, h.brightness);
    } else {
        glUniform2f(p.toneRange, 0.0f, 0.0f);
        glUniform3f(p.toneLow, 1.0f, 1.0f, 1.0f);  // every height drawn as it is
    }
    if (currentProgram_ & kEdgedVariant) {
        // The border ramps over two pixels: soft enough not to flicker, sharp enough to read.
        constexpr float kRampPixels = 2.0f;
        // The sign and the strength travel separately: an amount of -1.5 is clamped to -1 and sent
        // as 0 and 1, while 0.3 is sent as 1 and 0.3.
        const float amount = std::clamp(m.edgeShade.amount, -1.0f, 1.0f);
        glUniform4f(p.edge, m.edgeShade.width, kRampPixels, amount > 0.0f ? 1.0f : 0.0f,
                    std::fabs(amount));
    }
    if (m.mainTexture) {
        glUniform4f(p.uvTransform, m.mainTextureScale.x, m.mainTextureScale.y,
                    m.mainTextureOffset.x, m.mainTextureOffset.y);
        // Unit 0 is the one SetFrameUniforms points the sampler at.
        glActiveTexture(GL_TEXTURE0);
        const Texture2D& t = *m.mainTexture;
        TextureFor(t.image(), true, static_cast<int>(t.filterMode), static_cast<int>(t.wrapMode));
    }
}

// Produces one frame and its figures. A negative backBufferAge bypasses PlanFrame; otherwise the
// plan decides how much of the last frames can be reused.
void GlRenderer::DrawFrame(const Camera* camera, int width, int height, const UiDrawList& ui,
                           RenderStats& stats, int backBufferAge) {
    stats = {};
    stats.drawn = true;
    ++frame_;
    // Done before any drawing, so no draw of this frame refers to a buffer or texture deleted
    // here.
    if (frame_ % kEvictEveryFrames == 0) EvictDeadResources();

    // DrawOpaque walks the groups as they stand, so the list must be current first. Without a
    // camera no scene is drawn and the update can wait.
    if (camera != nullptr)
        UpdateDrawList(camera->transform().position(), camera->transform().forward());
    // A negative age draws the frame whole and leaves what later frames reuse alone.
    const FramePlan plan =
        backBufferAge < 0 ? FramePlan{} : PlanFrame(camera, width, height, ui, backBufferAge);
    std::size_t uiFrom = 0;
    switch (plan.mode) {
        case FramePlan::unchanged:
            // What the frame shows took what the last one took.
            stats.drawCalls = lastStats_.drawCalls;
            stats.batches = lastStats_.batches;
            stats.instances = lastStats_.instances;
            stats.uiQuads = lastStats_.uiQuads;
            stats.partial = true;
            return;
        // This path ends here: the full-window UI pass and the resolve below are not run for it.
        case FramePlan::damaged:
            DrawBoxes(camera, width, height, ui, plan, stats);
            lastStats_ = {stats.drawCalls, stats.batches, stats.instances, stats.uiQuads};
            return;
        case FramePlan::fromLayer:
            // A successful copy already holds the scene and the first uiKept quads, so only the
            // later ones remain to be drawn. If it fails, uiFrom is still 0 and the frame is drawn
            // whole.
            if (CopyLayerToWindow(width, height, stats)) {
                uiFrom = layer_.uiKept;
                break;
            }
            [[fallthrough]];
        case FramePlan::whole:
        case FramePlan::keepLayer:
            ClearTarget(camera, width, height);
            if (camera != nullptr) DrawScene(*camera, stats);
            if (plan.mode == FramePlan::keepLayer) {
                // The overlay is drawn in two parts with the copy taken between them. With 40
                // quads and uiKept at 30, quads 0 to 29 go into the layer and 30 to 39 are drawn
                // by the call after the switch.
                DrawUi(ui, 0, plan.uiKept, width, height, stats);
                KeepLayer(width, height, plan.uiKept, stats);
                uiFrom = plan.uiKept;
                if (plan.sceneOnly) KeptSceneAlone();
            }
            break;
    }
    DrawUi(ui, uiFrom, ui.quads.size(), width, height, stats);
    // The scissor box also clips a blit, so leaving it on would copy only part of the picture to
    // the window.
    glDisable(GL_SCISSOR_TEST);
    ResolveSamples(width, height);
    lastStats_ = {stats.drawCalls, stats.batches, stats.instances, stats.uiQuads};
}

// Opaque meshes come first: they fill the depth buffer that blended ones are tested against, and
// the same pass collects transparent_ for DrawTransparent. SetFrameUniforms precedes both, as it
// makes currentProgram_ true again.
void GlRenderer::DrawScene(const Camera& camera, RenderStats& stats) {
    const Vec3 camPos = camera.transform().position();
    const Vec3 camForward = camera.transform().forward();
    SetFrameUniforms(camera.viewProjectionMatrix(), camPos);
    DrawOpaque(camPos, camForward, stats);
    DrawTransparent(stats);
    // Unbinding keeps later index buffer binds from changing a group's vertex array.
    glBindVertexArray(0);
}

// Binds the target and clears it to the camera's background, or to black without a camera. Given a
// box that is not full, it limits the clear and later drawing to that box.
void GlRenderer::ClearTarget(const Camera* camera, int width, int height, const Damage* only) {
    BindDrawTarget(width, height);
    glViewport(0, 0, width, height);
    if (only != nullptr && !only->full) {
        // Everything drawn from here to the end of the frame stays inside the box.
        glEnable(GL_SCISSOR_TEST);
        // x1 and y1 lie just past the box: x0 = 10 and x1 = 50 make it 40 pixels wide.
        glScissor(only->x0, only->y0, only->x1 - only->x0, only->y1 - only->y0);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
    // glClear obeys the write masks, so one left off by an earlier pass would keep old contents in
    // place.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    Color bg = camera != nullptr ? camera->backgroundColor : Color::Black();
    glClearColor(bg.r, bg.g, bg.b, 1.0f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

// A change in the live version needs a full rebuild, which sorts too; camera movement alone needs
// only the sort. Movement is measured from the last sort, not the last frame, so slow drift adds
// up: at 0.2 units a frame the third frame, at 0.6, sorts again.
void GlRenderer::UpdateDrawList(const Vec3& camPos, const Vec3& camForward) {
    if (listVersion_ != MeshRenderer::liveVersion()) {
        RebuildDrawList(camPos, camForward);
    } else if (Distance(camPos, sortedFrom_) > kResortDistance ||
               Dot(camForward, sortedAlong_) < kResortCosAngle) {
        SortEntries(camPos, camForward);  // the camera moved: nearest-first again
    }
}

// Sends the camera and light to each mesh program, as uniforms belong to a program and are not
// shared. Without a main light the colour is black, and the downward direction is only a filler.
void GlRenderer::SetFrameUniforms(const Mat4& viewProj, const Vec3& camPos) {
    const Light* light = Light::main();
    Vec3 lightDir = light != nullptr ? light->direction() : Vec3{0, -1, 0};
    Color lc = light != nullptr ? light->color : Color::Black();
    // A negative intensity would take light away, so it counts as none.
    float li = light != nullptr ? std::max(light->intensity, 0.0f) : 0.0f;
    const Color& amb = RenderSettings::ambientLight;

    for (const MeshProgram& p : meshPrograms_) {
        glUseProgram(p.program);
        glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, viewProj.m);
        glUniform3f(p.cameraPos, camPos.x, camPos.y, camPos.z);
        glUniform3f(p.lightDir, lightDir.x, lightDir.y, lightDir.z);
        glUniform3f(p.lightColor, lc.r * li, lc.g * li, lc.b * li);
        glUniform3f(p.ambient, amb.r, amb.g, amb.b);
        glUniform1i(p.tex, 0);
    }
    currentProgram_ = kMeshVariants - 1;  // the last one used above
}

// Draws the opaque groups in list order and sets the blended ones aside for DrawTransparent.
// Groups whose mesh cannot be drawn are skipped and not counted.
void GlRenderer::DrawOpaque(const Vec3& camPos, const Vec3& camForward, RenderStats& stats) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Left-handed world seen through a projection that flips no axis: the outside of
    // a triangle wound as the Mesh contract says appears clockwise on screen.
    glFrontFace(GL_CW);
    glDisable(GL_BLEND);

    transparent_.clear();
    for (std::size_t gi = 0; gi < groups_.size(); ++gi) {
        Group& g = groups_[gi];
        const Entry& head = entries_[g.first];
        // The entries of a group share one mesh and material, so the first speaks for all of them.
        MeshGpu* mesh = MeshFor(*head.renderer);
        if (mesh == nullptr) continue;
        if (head.material->transparent) {
            for (std::size_t i = g.first; i < g.first + g.count; ++i) {
                // Depth is worked out afresh each frame, as the one stored by SortEntries may be
                // older than the latest movement, and blending shows a wrong order where hidden
                // opaque pixels would not.
                Vec3 p = entries_[i].renderer->transform().position();
                transparent_.push_back(
                    {Dot(p - camPos, camForward), static_cast<std::uint32_t>(i)});
            }
            continue;
        }
        // Drawing one box, a group draws only its renderers that reach into it; the figures
        // still count the whole group, as they describe the frame shown.
        if (passBox_ == nullptr || gi >= groupBox_.size()) {
            UploadGroupInstances(gi, *mesh);
            SetMaterialUniforms(*head.material);
            glDrawElementsInstanced(GL_TRIANGLES, mesh->indexCount, GL_UNSIGNED_INT, nullptr,
                                    static_cast<GLsizei>(g.count));
        } else if (Overlaps(groupBox_[gi], *passBox_)) {
            DrawGroupInBox(gi, *mesh, *passBox_);
        }
        ++stats.drawCalls;
        ++stats.batches;
        stats.instances += static_cast<int>(g.count);
    }
}

// Copies only matrices whose transform version has moved, then uploads the group's whole range if
// any did. A group at rest costs a version check per instance and no upload. The group's vertex
// array is left bound for the draw call.
void GlRenderer::UploadGroupInstances(std::size_t gi, const MeshGpu& mesh) {
    Group& g = groups_[gi];
    for (std::size_t i = g.first; i < g.first + g.count; ++i) {
        const Transform& t = entries_[i].renderer->transform();
        if (versions_[i] != t.worldVersion()) {
            std::memcpy(&matrices_[i * 16], t.localToWorldMatrix().m, 16 * sizeof(float));
            versions_[i] = t.worldVersion();
            g.dirty = true;
        }
    }
    GroupGl& gl = groupGl_[gi];
    // The attributes are recorded again only when the mesh buffers differ from those last
    // recorded.
    if (gl.boundVbo != mesh.vbo || gl.boundIbo != mesh.ibo) {
        BindMeshAttributes(gl.vao, mesh, gl.vbo, 0);
        gl.boundVbo = mesh.vbo;
        gl.boundIbo = mesh.ibo;
    } else {
        glBindVertexArray(gl.vao);
    }
    if (g.dirty || gl.capacity < g.count) {
        glBindBuffer(GL_ARRAY_BUFFER, gl.vbo);
        const auto bytes = static_cast<GLsizeiptr>(g.count * 16 * sizeof(float));
        // Capacity counts instances and keeps its peak: 12 instances allocate 768 bytes, and a
        // later upload of 5 asks for 768 again and fills 320.
        if (gl.capacity < g.count) {
            glBufferData(GL_ARRAY_BUFFER, bytes, &matrices_[g.first * 16], GL_DYNAMIC_DRAW);
            gl.capacity = g.count;
        } else {
            // Orphan the old storage so the driver need not wait for last frame's draw.
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(gl.capacity * 16 * sizeof(float)),
                         nullptr, GL_DYNAMIC_DRAW);
            glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, &matrices_[g.first * 16]);
        }
        g.dirty = false;
    }
}

// Draws the entries DrawOpaque set aside, farthest first, since blending needs what lies behind to
// be there already. Equal depths fall back to the entry index, because std::sort may otherwise
// order them differently from frame to frame.
void GlRenderer::DrawTransparent(RenderStats& stats) {
    if (transparent_.empty()) return;
    std::sort(transparent_.begin(), transparent_.end(),
              [](const TransparentItem& a, const TransparentItem& b) {
                  if (a.depth != b.depth) return a.depth > b.depth;
                  return a.entry < b.entry;
              });
    // Matrices are laid out in the sorted order, so a run of neighbours reads one continuous
    // stretch of the buffer.
    streamMatrices_.resize(transparent_.size() * 16);
    for (std::size_t k = 0; k < transparent_.size(); ++k) {
        const Transform& t = entries_[transparent_[k].entry].renderer->transform();
        std::memcpy(&streamMatrices_[k * 16], t.localToWorldMatrix().m, 16 * sizeof(float));
    }
    UploadStreamMatrices();
    glEnable(GL_BLEND);
    // Alpha has its own factors so that an opaque target stays opaque: source 0.5 over 1 gives 0.5
    // + 1 * 0.5 = 1, where the colour factors would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Depth is still tested, so opaque meshes hide blended ones, but not written, so blended ones
    // do not cut each other out.
    glDepthMask(GL_FALSE);
    // Runs of neighbours that share mesh and material go in one call.
    std::size_t k = 0;
    // For the order A A B A this makes three calls, of 2, 1 and 1 instances. Joining the last A to
    // the first two would draw it before B, which lies behind it.
    while (k < transparent_.size()) {
        const Entry& e = entries_[transparent_[k].entry];
        std::size_t end = k + 1;
        while (end < transparent_.size() && entries_[transparent_[end].entry].mesh == e.mesh &&
               entries_[transparent_[end].entry].material == e.material)
            ++end;
        MeshGpu* mesh = MeshFor(*e.renderer);
        if (mesh != nullptr) {
            // The one shared vertex array is recorded again for each run, with the offset pointing
            // at the run's first matrix; run start 3 begins at byte 192.
            BindMeshAttributes(streamVao_, *mesh, streamVbo_, k * 16 * sizeof(float));
            SetMaterialUniforms(*e.material);
            glDrawElementsInstanced(GL_TRIANGLES, mesh->indexCount, GL_UNSIGNED_INT, nullptr,
                                    static_cast<GLsizei>(end - k));
            ++stats.drawCalls;
            stats.instances += static_cast<int>(end - k);
        }
        k = end;
    }
    glDepthMask(GL_TRUE);
}

// Sends the sorted matrices in one upload, before the runs are drawn from it. Capacity is counted
// in matrices and only grows here, so the storage settles at the largest size needed.
void GlRenderer::UploadStreamMatrices() {
    const std::size_t count = streamMatrices_.size() / 16;
    glBindBuffer(GL_ARRAY_BUFFER, streamVbo_);
    if (streamCapacity_ < count) streamCapacity_ = count;
    // Orphan the old storage so the driver need not wait for the draws that read it.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(streamCapacity_ * 16 * sizeof(float)),
                 nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0,
                    static_cast<GLsizeiptr>(streamMatrices_.size() * sizeof(float)),
                    streamMatrices_.data());
}

// Leaves uiVao_ bound, which DrawUi's draw calls depend on. uiCapacity_ counts floats, not
// vertices or quads.
void GlRenderer::UploadUiVertices() {
    glBindVertexArray(uiVao_);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
    if (uiCapacity_ < uiVertices_.size()) uiCapacity_ = uiVertices_.size();
    // Orphaned as the stream matrices are.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiCapacity_ * sizeof(float)), nullptr,
                 GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(uiVertices_.size() * sizeof(float)),
                    uiVertices_.data());
}

// Averages the multisampled target down into the window. GL requires both rectangles to have the
// same size when the source is multisampled. Afterwards the window is bound for both reading and
// drawing.
void GlRenderer::ResolveSamples(int width, int height) {
    if (samples() <= 0) return;  // drawn straight into the window
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target_.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Zeroing the names makes a second call harmless and tells BindDrawTarget to build a new target.
// The failed flag is left as it is.
void GlRenderer::ReleaseTarget() {
    if (target_.fbo != 0) glDeleteFramebuffers(1, &target_.fbo);
    if (target_.color != 0) glDeleteRenderbuffers(1, &target_.color);
    if (target_.depth != 0) glDeleteRenderbuffers(1, &target_.depth);
    target_.fbo = target_.color = target_.depth = 0;
    target_.width = target_.height = target_.samples = 0;
}

// Binds the multisampled target, building it on first use and again when the size changes, or the
// window when fewer than 2 samples are wanted. A failure is remembered, so it is logged once and
// not retried each frame.
void GlRenderer::BindDrawTarget(int width, int height) {
    if (wantSamples_ < 2 || target_.failed) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return;
    }
    if (target_.fbo == 0 || target_.width != width || target_.height != height) {
        ReleaseTarget();
        int maxSamples = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
        // The GPU's limit may lower the count: 4 wanted with a limit of 2 gives 2, and a result
        // below 2 counts as unavailable.
        const int n = std::min(wantSamples_, maxSamples);
        bool ok = n >= 2;
        if (ok) {
            glGenFramebuffers(1, &target_.fbo);
            glGenRenderbuffers(1, &target_.color);
            glGenRenderbuffers(1, &target_.depth);
            glBindRenderbuffer(GL_RENDERBUFFER, target_.color);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, n, GL_RGBA8, width, height);
            glBindRenderbuffer(GL_RENDERBUFFER, target_.depth);
            // Colour and depth must have the same number of samples, or the framebuffer is
            // incomplete.
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, n, GL_DEPTH24_STENCIL8, width,
                                             height);
            glBindRenderbuffer(GL_RENDERBUFFER, 0);
            glBindFramebuffer(GL_FRAMEBUFFER, target_.fbo);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                      target_.color);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                      target_.depth);
            ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        }
        if (!ok) {
            Log("render: " + std::to_string(wantSamples_) +
                "x multisampling is not available; drawing without anti-aliasing");
            ReleaseTarget();
            target_.failed = true;
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            return;
        }
        // Recorded only after the completeness check, so a half-built target is not mistaken for a
        // usable one.
        target_.width = width;
        target_.height = height;
        target_.samples = n;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, target_.fbo);
}

// Draws the quads from first up to but not including last, in list order and blended. It first
// builds all vertices and the runs that can share a texture, then uploads once and issues one draw
// per run. An empty range returns without touching GL state.
void GlRenderer::DrawUi(const UiDrawList& ui, std::size_t first, std::size_t last, int width,
                        int height, RenderStats& stats) {
    last = std::min(last, ui.quads.size());
    if (first >= last) return;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(uiProgram_);
    glUniform2f(uu_.screen, static_cast<float>(width), static_cast<float>(height));
    glUniform1i(uu_.tex, 0);
    glActiveTexture(GL_TEXTURE0);

    // One pass builds the vertices and the runs: consecutive quads that show the same
    // picture, or no picture (solid quads fit in any run), share one draw call. Order is kept.
    uiVertices_.clear();
    uiRuns_.clear();
    for (std::size_t qi = first; qi < last; ++qi) {
        const UiQuad& q = ui.quads[qi];
        // Blending a quad of no opacity leaves every pixel as it was: skip its pixels.
        if (q.color.a == 0.0f) continue;
        const ScreenRect& r = q.rect;
        float x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
        float u0 = q.uv.x, v0 = q.uv.y, u1 = q.uv.x + q.uv.width, v1 = q.uv.y + q.uv.height;
        // A single infinite or NaN term makes the whole sum non-finite, so one test covers all
        // eight values and drops a quad that cannot be placed.
        if (!std::isfinite(x0 + y0 + x1 + y1 + u0 + v0 + u1 + v1)) continue;
        // Coordinates of -1 mark a solid quad in its own vertices, which lets it sit in a run
        // whose texture belongs to other quads.
        if (!q.image) u0 = v0 = u1 = v1 = -1.0f;
        const Image* key = q.image.get();
        // Only a change from one picture to another starts a new run: solid, A, solid, A, B gives
        // a run of four and a run of one.
        if (uiRuns_.empty() ||
            (key != nullptr && uiRuns_.back().image != nullptr && uiRuns_.back().image != key)) {
            uiRuns_.push_back({nullptr, 0, 0, 0});
        }
        UiRun& run = uiRuns_.back();
        // A run opened by solid quads takes the first picture that joins it. The stored quad
        // pointer stays good because ui is not changed during the call.
        if (key != nullptr && run.image == nullptr) {
            run.image = key;
            run.quad = &q;
        }
        ++run.count;
        // Drawing one box, a quad that reaches no pixel of it would only cost the rasteriser
        // its triangles; the runs and figures stay those of the whole overlay.
        if (passBox_ != nullptr && !Reaches(*passBox_, x0, y0, x1, y1)) continue;
        ++run.drawn;
        // Two triangles per quad, with the corners on the diagonal repeated, since the draw uses
        // no index buffer.
        PutUiVertex(uiVertices_, x0, y0, u0, v0, q.color);
        PutUiVertex(uiVertices_, x1, y0, u1, v0, q.color);
        PutUiVertex(uiVertices_, x1, y1, u1, v1, q.color);
        PutUiVertex(uiVertices_, x0, y0, u0, v0, q.color);
        PutUiVertex(uiVertices_, x1, y1, u1, v1, q.color);
        PutUiVertex(uiVertices_, x0, y1, u0, v1, q.color);
    }
    // No quad reaches the box, so there is nothing to upload, but the figures are still counted as
    // for the whole overlay.
    if (uiVertices_.empty()) {
        for (const UiRun& run : uiRuns_) {
            ++stats.drawCalls;
            stats.uiQuads += static_cast<int>(run.count);
        }
        return;
    }
    UploadUiVertices();
    constexpr int kVerticesPerQuad = 6;
    // Counts the quads actually stored, not those in the runs: if the first run stored 4 of its 6,
    // the next starts at vertex 24.
    std::size_t firstQuad = 0;
    for (const UiRun& run : uiRuns_) {
        ++stats.drawCalls;
        stats.uiQuads += static_cast<int>(run.count);
        if (run.drawn == 0) continue;
        if (run.quad != nullptr) {
            // UI pictures are drawn without mipmaps, which saves building the levels for them.
            TextureFor(run.quad->image, false, static_cast<int>(FilterMode::bilinear),
                       static_cast<int>(TextureWrapMode::clamp));
        } else {
            glBindTexture(GL_TEXTURE_2D, whiteTexture_);
        }
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(firstQuad * kVerticesPerQuad),
                     static_cast<GLsizei>(run.drawn * kVerticesPerQuad));
        firstQuad += run.drawn;
    }
    glBindVertexArray(0);
    glDisable(GL_BLEND);
}

// Copies the window's back buffer into out, so it must run after the frame is drawn and before the
// buffers are swapped, when the contents become undefined. GL returns the bottom row first. The
// image is replaced only if its size differs.
void GlRenderer::ReadPixels(int width, int height, Image& out) {
    if (out.width != width || out.height != height) out = Image(width, height);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out.pixels.data());
    // Overwrites bytes 3, 7, 11 and so on, so blending leftovers in the window's alpha cannot make
    // the picture see-through.
    for (std::size_t i = 3; i < out.pixels.size(); i += 4) out.pixels[i] = 255;
    // The new version makes TextureFor upload the pixels again if this image is also being shown.
    ++out.version;
}

// Frees the GPU copies of meshes and pictures that no longer have an owner. DrawFrame calls it at
// intervals, so a dead asset can hold GPU memory for up to kEvictEveryFrames frames.
void GlRenderer::EvictDeadResources() {
    // GL may hand a deleted buffer name out again. A group still remembering that name would think
    // its vertex array is up to date and skip recording the new buffer.
    for (GroupGl& g : groupGl_) g.boundVbo = g.boundIbo = 0;
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (it->second.owner.expired()) {
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ibo);
            // erase returns the next entry, so the iterator moves on by itself only when nothing
            // was removed.
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.owner.expired()) {
            glDeleteTextures(1, &it->second.texture);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace engine::detail
