#include "engine/window/GlApi.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/log/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Transform.h"

// Drawing only what changed. On a software rasteriser shading pixels costs nearly all of a
// frame, and most frames change a small part of the screen: a hint that pulses over a board at
// rest, the cubes under a growing shape, an enemy, a counter. Each frame notes which renderers
// and overlay quads differ from the last frame (a few words each) and the screen boxes they
// covered before and cover now. When the back buffer still holds a recent frame, only those
// boxes are drawn again, scissored: inside a box every pixel comes out exactly as a whole frame
// would draw it, and outside every pixel would come out as it already is, because nothing that
// covers it changed. Lighting is per surface (no shadows, nothing reads another surface's
// pixels), so a renderer's change stays within its own box. A moved camera or light, a
// renderer that came or went, or a box that cannot be projected redraws everything.
//
// When the platform cannot say what the back buffer holds, a kept copy of the still scene and
// the overlay's first still quads is copied in instead of drawing them again.

namespace engine::detail {
namespace {

constexpr int kGrowFrames = 30;  // more quads must stand still this long to be kept too
constexpr int kMaxBoxes = 4;     // boxes drawn separately; each costs a pass over the scene
// Two boxes are drawn as one when that adds at most this share of the screen's pixels: less
// than the cost of another pass over every renderer.
constexpr float kMergeShare = 0.01f;
constexpr float kMostOfScreen = 0.6f;  // past this share of the screen, draw it whole
constexpr int kMarginPixels = 2;       // around each box, for the pixels its edges touch

class Words {
public:
    explicit Words(std::vector<std::uint32_t>& out) : out_(out) {}
    void Put(std::uint32_t v) { out_.push_back(v); }
    void Put(std::uint64_t v) {
        out_.push_back(static_cast<std::uint32_t>(v));
        out_.push_back(static_cast<std::uint32_t>(v >> 32));
    }
    void Put(const void* p) {
        Put(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p)));
    }
    void Put(float f) {
        std::uint32_t v;
        std::memcpy(&v, &f, sizeof v);
        out_.push_back(v);
    }
    void Put(bool b) { out_.push_back(b ? 1u : 0u); }
    void Put(int i) { out_.push_back(static_cast<std::uint32_t>(i)); }
    void Put(const Vec2& v) { Put(v.x), Put(v.y); }
    void Put(const Vec3& v) { Put(v.x), Put(v.y), Put(v.z); }
    void Put(const Color& c) { Put(c.r), Put(c.g), Put(c.b), Put(c.a); }

private:
    std::vector<std::uint32_t>& out_;
};

/// Clears the GL error flag, then reports whether `copy` raised one.
template <typename F>
bool CopyFailed(F&& copy) {
    while (glGetError() != GL_NO_ERROR) {
    }
    copy();
    return glGetError() != GL_NO_ERROR;
}

void Blit(unsigned from, unsigned to, int width, int height) {
    glDisable(GL_SCISSOR_TEST);  // a blit obeys the scissor box
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
}

bool SameRect(const ScreenRect& a, const ScreenRect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

bool SameColor(const Color& a, const Color& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

bool Empty(const Damage& d) {
    return !d.full && (d.x0 >= d.x1 || d.y0 >= d.y1);
}

long Area(const Damage& d) {
    return Empty(d) ? 0 : static_cast<long>(d.x1 - d.x0) * (d.y1 - d.y0);
}

Damage Union(const Damage& a, const Damage& b) {
    if (Empty(a)) return b;
    if (Empty(b)) return a;
    return {false, std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1),
            std::max(a.y1, b.y1)};
}

Damage Box(float x0, float y0, float x1, float y1, int width, int height) {
    Damage d{false};
    d.x0 = std::clamp(static_cast<int>(std::floor(x0)) - kMarginPixels, 0, width);
    d.y0 = std::clamp(static_cast<int>(std::floor(y0)) - kMarginPixels, 0, height);
    d.x1 = std::clamp(static_cast<int>(std::ceil(x1)) + kMarginPixels, 0, width);
    d.y1 = std::clamp(static_cast<int>(std::ceil(y1)) + kMarginPixels, 0, height);
    return d;
}

/// The pixels a quad may touch, clipped to the screen.
Damage Covered(const ScreenRect& r, int width, int height) {
    if (!std::isfinite(r.x + r.y + r.width + r.height)) return {};  // full: cannot say
    return Box(r.x, r.y, r.x + r.width, r.y + r.height, width, height);
}

}  // namespace

TexelBox VisibleTexels(const Image& image) {
    TexelBox b{image.width, image.height, 0, 0};
    if (image.empty() || image.pixels.size() < static_cast<std::size_t>(image.width) *
                                                   static_cast<std::size_t>(image.height) * 4)
        return {};
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* row =
            image.pixels.data() + static_cast<std::size_t>(y) * image.width * 4;
        for (int x = 0; x < image.width; ++x) {
            if (row[x * 4 + 3] == 0) continue;
            b.x0 = std::min(b.x0, x), b.x1 = std::max(b.x1, x + 1);
            b.y0 = std::min(b.y0, y), b.y1 = std::max(b.y1, y + 1);
        }
    }
    return b.x0 < b.x1 ? b : TexelBox{};
}

Damage QuadDamage(const UiQuad& q, const TexelBox& texels, int width, int height) {
    if (q.color.a == 0.0f) return Damage{false};  // not drawn at all
    const ScreenRect& r = q.rect;
    if (!q.image || q.image->empty() || q.uv.width == 0.0f || q.uv.height == 0.0f)
        return Covered(r, width, height);
    if (texels.x0 >= texels.x1 || texels.y0 >= texels.y1) return Damage{false};
    // The quad maps its texture coordinates linearly onto its rectangle. Bilinear filtering
    // reaches half a texel past a visible one; a whole texel is kept.
    auto part = [](float from, float size, float uvFrom, float uvSize, int lo, int hi, int n,
                   float& a, float& b) {
        const float u0 = std::min(uvFrom, uvFrom + uvSize), u1 = std::max(uvFrom, uvFrom + uvSize);
        const float va = std::max(u0, static_cast<float>(lo - 1) / static_cast<float>(n));
        const float vb = std::min(u1, static_cast<float>(hi + 1) / static_cast<float>(n));
        const float pa = from + (va - uvFrom) / uvSize * size;
        const float pb = from + (vb - uvFrom) / uvSize * size;
        a = std::min(pa, pb), b = std::max(pa, pb);
        return va < vb;
    };
    float x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    const Image& image = *q.image;
    if (!part(r.x, r.width, q.uv.x, q.uv.width, texels.x0, texels.x1, image.width, x0, x1) ||
        !part(r.y, r.height, q.uv.y, q.uv.height, texels.y0, texels.y1, image.height, y0, y1))
        return Damage{false};  // the visible texels lie outside the part it shows
    return Covered({x0, y0, x1 - x0, y1 - y0}, width, height);
}

bool Reaches(const Damage& box, float x0, float y0, float x1, float y1) {
    if (box.full) return true;
    // A pixel of slack: the quad's edges round to the pixels whose centres they cover.
    return std::max(x0, x1) >= static_cast<float>(box.x0 - 1) &&
           std::min(x0, x1) <= static_cast<float>(box.x1 + 1) &&
           std::max(y0, y1) >= static_cast<float>(box.y0 - 1) &&
           std::min(y0, y1) <= static_cast<float>(box.y1 + 1);
}

bool Overlaps(const Damage& a, const Damage& b) {
    if (Empty(a) || Empty(b)) return false;
    if (a.full || b.full) return true;
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

void DamageBoxes::Add(const Damage& d) {
    if (full) return;
    if (d.full) {
        full = true;
        boxes.clear();
        return;
    }
    if (Empty(d)) return;
    Damage box = d;
    // Fold in every box it touches or lies close to (merging costs little pixel area
    // against another pass over the scene).
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const Damage u = Union(boxes[i], box);
            if (Area(u) <= Area(boxes[i]) + Area(box) + slack) {
                box = u;
                boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(i));
                merged = true;
                break;
            }
        }
    }
    boxes.push_back(box);
    while (static_cast<int>(boxes.size()) > kMaxBoxes) {
        // Too many: merge the pair that grows least.
        std::size_t bi = 0, bj = 1;
        long best = -1;
        for (std::size_t i = 0; i < boxes.size(); ++i)
            for (std::size_t j = i + 1; j < boxes.size(); ++j) {
                const long grow = Area(Union(boxes[i], boxes[j])) - Area(boxes[i]) - Area(boxes[j]);
                if (best < 0 || grow < best) best = grow, bi = i, bj = j;
            }
        boxes[bi] = Union(boxes[bi], boxes[bj]);
        boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(bj));
    }
}

void DamageBoxes::Add(const DamageBoxes& more) {
    if (more.full) return Add(Damage{});
    for (const Damage& d : more.boxes) Add(d);
}

GlRenderer::FramePlan GlRenderer::PlanFrame(const Camera* camera, int width, int height,
                                            const UiDrawList& ui, int backBufferAge) {
    FramePlan plan;
    if (wantSamples_ >= 2) return plan;
    DamageBoxes changed;
    changed.full = false;
    changed.slack =
        static_cast<long>(kMergeShare * static_cast<float>(width) * static_cast<float>(height));
    TakeSceneDamage(camera, width, height, changed);
    const bool still = !changed.full && changed.boxes.empty();
    const std::size_t stable = CompareUi(ui, width, height, changed);
    for (int i = kDamageHistory - 1; i > 0; --i) damage_[i] = std::move(damage_[i - 1]);
    damage_[0] = changed;
    // The layer stays true while the scene and its quads stay as they were.
    if (!still || stable < layer_.uiKept) layer_.holds = false;

    layer_.stillFrames = still ? layer_.stillFrames + 1 : 0;
    if (backBufferAge >= 1 && backBufferAge <= kDamageHistory) {
        // The back buffer shows the frame `age` swaps back: redraw what changed since.
        layer_.holds = false;  // the layer is the still scene's here, if anything
        if (!still) layer_.sceneOnly = false;
        DamageBoxes since;
        since.full = false;
        since.slack = changed.slack;
        for (int i = 0; i < backBufferAge; ++i) since.Add(damage_[i]);
        long area = 0;
        for (const Damage& d : since.boxes) area += Area(d);
        if (since.full || area > static_cast<long>(kMostOfScreen * width * height)) return plan;
        plan.damage = std::move(since);
        plan.mode = plan.damage.boxes.empty() ? FramePlan::unchanged : FramePlan::damaged;
        if (plan.mode != FramePlan::damaged || layer_.failed) return plan;
        if (layer_.sceneOnly && layer_.width == width && layer_.height == height) {
            plan.sceneFromLayer = true;
        } else if (layer_.stillFrames >= kGrowFrames) {
            // The scene has stood still for a while under a changing overlay: one frame drawn
            // whole keeps it, and the boxes after copy it instead of drawing it again.
            plan.mode = FramePlan::keepLayer;
            plan.uiKept = 0;
            plan.sceneOnly = true;
        }
        return plan;
    }
    layer_.sceneOnly = false;
    if (!still || layer_.failed) return plan;
    if (layer_.holds && layer_.width == width && layer_.height == height) {
        // More quads stood still than the layer holds: keep them too once they have for a
        // while, not on every frame an animation happens to pause.
        layer_.growFrames = stable > layer_.uiKept ? layer_.growFrames + 1 : 0;
        if (layer_.growFrames < kGrowFrames) {
            plan.mode = FramePlan::fromLayer;
            plan.uiKept = layer_.uiKept;
            return plan;
        }
    }
    layer_.holds = false;
    layer_.growFrames = 0;
    plan.mode = FramePlan::keepLayer;
    plan.uiKept = stable;
    return plan;
}

Damage GlRenderer::Footprint(const Entry& e, const Mat4& viewProj, int width, int height) {
    auto [it, added] = bounds_.try_emplace(e.mesh);
    if (added) {
        Vec3 lo{0, 0, 0}, hi{0, 0, 0};
        if (!e.mesh->positions.empty()) lo = hi = e.mesh->positions.front();
        for (const Vec3& p : e.mesh->positions) {
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        }
        it->second = {lo, hi};
    }
    const auto& [lo, hi] = it->second;
    const Mat4 m = viewProj * e.renderer->transform().localToWorldMatrix();
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (int c = 0; c < 8; ++c) {
        const Vec3 p{(c & 1) ? hi.x : lo.x, (c & 2) ? hi.y : lo.y, (c & 4) ? hi.z : lo.z};
        const float cx = m.m[0] * p.x + m.m[4] * p.y + m.m[8] * p.z + m.m[12];
        const float cy = m.m[1] * p.x + m.m[5] * p.y + m.m[9] * p.z + m.m[13];
        const float cw = m.m[3] * p.x + m.m[7] * p.y + m.m[11] * p.z + m.m[15];
        if (!(cw > 1e-4f)) return {};  // reaches behind the eye: cannot say where it shows
        const float sx = (cx / cw * 0.5f + 0.5f) * static_cast<float>(width);
        const float sy = (cy / cw * 0.5f + 0.5f) * static_cast<float>(height);
        if (c == 0) x0 = x1 = sx, y0 = y1 = sy;
        x0 = std::min(x0, sx), y0 = std::min(y0, sy), x1 = std::max(x1, sx), y1 = std::max(y1, sy);
    }
    if (!std::isfinite(x0 + y0 + x1 + y1)) return {};
    return Box(x0, y0, x1, y1, width, height);
}

namespace {

std::uint64_t Hash(const std::uint32_t* words, std::size_t n) {
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a over the words' bytes
    for (std::size_t i = 0; i < n; ++i)
        for (int k = 0; k < 4; ++k) h = (h ^ ((words[i] >> (8 * k)) & 0xFFu)) * 1099511628211ull;
    return h;
}

std::uint64_t PoseOf(const MeshRenderer& r) {
    std::uint32_t words[16];
    std::memcpy(words, r.transform().localToWorldMatrix().m, sizeof words);
    return Hash(words, 16);
}

}  // namespace

void GlRenderer::TakeSceneDamage(const Camera* camera, int width, int height, DamageBoxes& out) {
    frameNow_.clear();
    sceneHeldNow_.clear();
    Words w(frameNow_);
    w.Put(width), w.Put(height);
    w.Put(camera);
    if (camera != nullptr) {
        for (float v : camera->viewProjectionMatrix().m) w.Put(v);
        w.Put(camera->transform().position());
        w.Put(camera->transform().forward());
        w.Put(camera->backgroundColor);
        const Light* light = Light::main();
        w.Put(light);
        if (light != nullptr) {
            w.Put(light->direction());
            w.Put(light->color);
            w.Put(light->intensity);
        }
        w.Put(RenderSettings::ambientLight);
    }
    const bool sameView = frameNow_ == frameLast_ && entriesKnown_;
    frameLast_.swap(frameNow_);
    if (camera == nullptr) {
        if (!sameView) out.Add(Damage{});
        entriesKnown_ = true;
        return;
    }

    // Each group's look: its mesh, its material and what the material draws with.
    groupStyle_.resize(groups_.size());
    for (std::size_t gi = 0; gi < groups_.size(); ++gi) {
        const Entry& head = entries_[groups_[gi].first];
        const Material& m = *head.material;
        words_.clear();
        Words g(words_);
        g.Put(head.mesh), g.Put(&m), g.Put(head.underlay);
        g.Put(m.color), g.Put(m.emissionColor);
        g.Put(m.transparent), g.Put(m.unlit);
        g.Put(m.heightTone.lowY), g.Put(m.heightTone.highY), g.Put(m.heightTone.saturation);
        g.Put(m.heightTone.brightness), g.Put(m.heightTone.darkBrightness);
        g.Put(m.edgeShade.width), g.Put(m.edgeShade.amount);
        const Texture2D* t = m.mainTexture.get();
        const Image* image = t != nullptr ? t->image().get() : nullptr;
        g.Put(t), g.Put(image);
        g.Put(image != nullptr ? image->version : std::uint64_t{0});
        g.Put(t != nullptr ? static_cast<int>(t->filterMode) : -1);
        g.Put(t != nullptr ? static_cast<int>(t->wrapMode) : -1);
        g.Put(m.mainTextureScale), g.Put(m.mainTextureOffset);
        groupStyle_[gi] = Hash(words_.data(), words_.size());
        if (t != nullptr) {
            sceneHeldNow_.push_back(m.mainTexture);
            sceneHeldNow_.push_back(t->image());
        }
    }
    sceneHeld_.swap(sceneHeldNow_);

    const Mat4 viewProj = camera->viewProjectionMatrix();
    const std::size_t n = entries_.size();
    if (!sameView) {
        // Everything is drawn again; note where each renderer shows for the frames after.
        out.Add(Damage{});
        bounds_.clear();
        entryState_.resize(n);
        for (std::size_t gi = 0; gi < groups_.size(); ++gi)
            for (std::size_t i = groups_[gi].first; i < groups_[gi].first + groups_[gi].count;
                 ++i) {
                const MeshRenderer& r = *entries_[i].renderer;
                entryState_[i] = {&r, r.transform().worldVersion(), PoseOf(r), groupStyle_[gi],
                                  Footprint(entries_[i], viewProj, width, height)};
            }
        entriesKnown_ = true;
        entryListVersion_ = listVersion_;
        return;  // drawn whole: no group is left out
    }
    if (entryListVersion_ == listVersion_) {
        // The same renderers in the same order: compare each with itself.
        for (std::size_t gi = 0; gi < groups_.size(); ++gi)
            for (std::size_t i = groups_[gi].first; i < groups_[gi].first + groups_[gi].count;
                 ++i) {
                EntryState& e = entryState_[i];
                const MeshRenderer& r = *entries_[i].renderer;
                const std::uint64_t version = r.transform().worldVersion();
                if (version == e.version && groupStyle_[gi] == e.style) continue;
                e.version = version;
                const std::uint64_t pose = PoseOf(r);
                if (pose == e.pose && groupStyle_[gi] == e.style)
                    continue;    // moved back, or not at all
                out.Add(e.box);  // where it was
                e.pose = pose;
                e.style = groupStyle_[gi];
                e.box = Footprint(entries_[i], viewProj, width, height);
                out.Add(e.box);  // where it is
            }
        NoteGroupBoxes();
        return;
    }
    // Renderers came, went or changed material: match them with last frame's by identity.
    lastIndex_.clear();
    lastIndex_.reserve(entryState_.size());
    for (std::size_t i = 0; i < entryState_.size(); ++i)
        lastIndex_.emplace(entryState_[i].renderer, i);
    std::vector<EntryState> now(n);
    std::vector<bool> matched(entryState_.size(), false);
    for (std::size_t gi = 0; gi < groups_.size(); ++gi)
        for (std::size_t i = groups_[gi].first; i < groups_[gi].first + groups_[gi].count; ++i) {
            const MeshRenderer& r = *entries_[i].renderer;
            EntryState e{&r, r.transform().worldVersion(), PoseOf(r), groupStyle_[gi], {}};
            const auto it = lastIndex_.find(&r);
            if (it != lastIndex_.end()) {
                const EntryState& before = entryState_[it->second];
                matched[it->second] = true;
                if (before.pose == e.pose && before.style == e.style) {
                    e.box = before.box;
                    now[i] = e;
                    continue;
                }
                out.Add(before.box);
            }
            e.box = Footprint(entries_[i], viewProj, width, height);
            out.Add(e.box);
            now[i] = e;
        }
    for (std::size_t i = 0; i < entryState_.size(); ++i)
        if (!matched[i]) out.Add(entryState_[i].box);  // gone: what it covered shows again
    entryState_.swap(now);
    entryListVersion_ = listVersion_;
    NoteGroupBoxes();
}

void GlRenderer::NoteGroupBoxes() {
    groupBox_.assign(groups_.size(), Damage{false});
    for (std::size_t gi = 0; gi < groups_.size(); ++gi) {
        Damage box{false};
        for (std::size_t i = groups_[gi].first; i < groups_[gi].first + groups_[gi].count; ++i) {
            const Damage& b = entryState_[i].box;
            if (b.full) {
                box = b;
                break;
            }
            box = Union(box, b);
        }
        groupBox_[gi] = box;
    }
}

GlRenderer::LastQuad GlRenderer::Remember(const UiQuad& q, const LastQuad& before) {
    LastQuad l{q.rect, q.uv, q.color, q.image, q.image ? q.image->version : 0, {}};
    // A picture is looked over once per version, not on every frame it moves or fades.
    if (q.image && before.image == q.image && before.version == l.version) {
        l.texels = before.texels;
    } else if (q.image) {
        l.texels = VisibleTexels(*q.image);
    }
    return l;
}

Damage GlRenderer::LastQuadDamage(const LastQuad& l, int width, int height) {
    UiQuad q;
    q.rect = l.rect;
    q.uv = l.uv;
    q.color = l.color;
    q.image = l.image;
    return QuadDamage(q, l.texels, width, height);
}

std::size_t GlRenderer::CompareUi(const UiDrawList& ui, int width, int height,
                                  DamageBoxes& damage) {
    const std::size_t n = std::min(ui.quads.size(), uiLast_.size());
    std::size_t stable = n;
    for (std::size_t i = 0; i < n; ++i) {
        const UiQuad& q = ui.quads[i];
        const LastQuad& l = uiLast_[i];
        if (SameRect(q.rect, l.rect) && SameRect(q.uv, l.uv) && SameColor(q.color, l.color) &&
            q.image == l.image && (!q.image || q.image->version == l.version))
            continue;
        stable = std::min(stable, i);
        damage.Add(LastQuadDamage(l, width, height));
        LastQuad now = Remember(q, l);
        damage.Add(LastQuadDamage(now, width, height));
        uiLast_[i] = std::move(now);
    }
    for (std::size_t i = n; i < uiLast_.size(); ++i)
        damage.Add(LastQuadDamage(uiLast_[i], width, height));
    uiLast_.resize(ui.quads.size());
    for (std::size_t i = n; i < ui.quads.size(); ++i) {
        uiLast_[i] = Remember(ui.quads[i], LastQuad{});
        damage.Add(LastQuadDamage(uiLast_[i], width, height));
    }
    return stable;
}

void GlRenderer::DrawGroupInBox(std::size_t gi, const MeshGpu& mesh, const Damage& box) {
    const Group& g = groups_[gi];
    streamMatrices_.clear();
    for (std::size_t i = g.first; i < g.first + g.count; ++i) {
        if (!Overlaps(entryState_[i].box, box)) continue;  // no pixel of it in the box
        const float* m = entries_[i].renderer->transform().localToWorldMatrix().m;
        streamMatrices_.insert(streamMatrices_.end(), m, m + 16);
    }
    const std::size_t count = streamMatrices_.size() / 16;
    if (count == 0) return;
    UploadStreamMatrices();
    BindMeshAttributes(streamVao_, mesh, streamVbo_, 0);
    SetMaterialUniforms(*entries_[g.first].material);
    glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr,
                            static_cast<GLsizei>(count));
}

void GlRenderer::KeepLayer(int width, int height, std::size_t uiKept, const RenderStats& stats) {
    const bool fresh = layer_.fbo == 0 || layer_.width != width || layer_.height != height;
    if (fresh) {
        ReleaseLayer();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        GLint windowSamples = 0;
        glGetIntegerv(GL_SAMPLE_BUFFERS, &windowSamples);
        if (windowSamples > 0) {  // a multisampled window cannot be copied pixel for pixel
            layer_.failed = true;
            return;
        }
        // A texture, so that box passes can draw the still scene from it: a blit would make a
        // software rasteriser finish the frame's draws first.
        glGenFramebuffers(1, &layer_.fbo);
        glGenTextures(1, &layer_.color);
        glBindTexture(GL_TEXTURE_2D, layer_.color);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, layer_.fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, layer_.color,
                               0);
        const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (!complete) {
            Log("render: no framebuffer to keep still frames in; every frame is drawn whole");
            ReleaseLayer();
            layer_.failed = true;
            return;
        }
        layer_.width = width;
        layer_.height = height;
    }
    // The first copy into a new layer is checked; a driver that takes one takes them all.
    if (fresh) {
        if (CopyFailed([&] { Blit(0, layer_.fbo, width, height); })) {
            Log("render: the window's pixels could not be copied; every frame is drawn whole");
            ReleaseLayer();
            layer_.failed = true;
            return;
        }
    } else {
        Blit(0, layer_.fbo, width, height);
    }
    layer_.holds = true;
    layer_.uiKept = uiKept;
    layer_.drawCalls = stats.drawCalls;
    layer_.batches = stats.batches;
    layer_.instances = stats.instances;
    layer_.uiQuads = stats.uiQuads;
}

bool GlRenderer::CopyLayerToWindow(int width, int height, RenderStats& stats) {
    if (layer_.fbo == 0 || layer_.width != width || layer_.height != height) return false;
    if (!layer_.checkedBack) {
        layer_.checkedBack = true;
        if (CopyFailed([&] { Blit(layer_.fbo, 0, width, height); })) {
            Log("render: a kept frame could not be copied into the window; every frame is "
                "drawn whole");
            ReleaseLayer();
            layer_.failed = true;
            return false;
        }
    } else {
        Blit(layer_.fbo, 0, width, height);
    }
    stats.drawCalls += layer_.drawCalls;
    stats.batches += layer_.batches;
    stats.instances += layer_.instances;
    stats.uiQuads += layer_.uiQuads;
    stats.partial = true;
    return true;
}

void GlRenderer::KeptSceneAlone() {
    layer_.holds = false;
    layer_.sceneOnly = layer_.fbo != 0 && !layer_.failed;
}

void GlRenderer::DrawBoxes(const Camera* camera, int width, int height, const UiDrawList& ui,
                           const FramePlan& plan, RenderStats& stats) {
    // Each box is a pass of its own; the figures are those of one (what the frame shows).
    RenderStats more;
    for (std::size_t i = 0; i < plan.damage.boxes.size(); ++i) {
        RenderStats& s = i == 0 ? stats : more;
        const Damage& box = plan.damage.boxes[i];
        passBox_ = &box;
        if (plan.sceneFromLayer && layer_.sceneOnly && CopySceneBox(box, width, height)) {
            s.drawCalls += layer_.drawCalls;
            s.batches += layer_.batches;
            s.instances += layer_.instances;
        } else {
            ClearTarget(camera, width, height, &box);
            if (camera != nullptr) DrawScene(*camera, s);
        }
        DrawUi(ui, 0, ui.quads.size(), width, height, s);
        passBox_ = nullptr;
    }
    glDisable(GL_SCISSOR_TEST);
    stats.partial = true;
}

bool GlRenderer::CopySceneBox(const Damage& box, int width, int height) {
    if (layer_.fbo == 0 || uiProgram_ == 0) return false;
    // Drawn as a quad of the layer's texels, one per pixel (nearest, unblended, times white:
    // exact), which a software rasteriser bins with the frame's other draws.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    glEnable(GL_SCISSOR_TEST);  // also keeps the overlay after it in the box
    glScissor(box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glUseProgram(uiProgram_);
    glUniform2f(uu_.screen, static_cast<float>(width), static_cast<float>(height));
    glUniform1i(uu_.tex, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, layer_.color);
    const auto x0 = static_cast<float>(box.x0), y0 = static_cast<float>(box.y0);
    const auto x1 = static_cast<float>(box.x1), y1 = static_cast<float>(box.y1);
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const float u0 = x0 / w, v0 = y0 / h, u1 = x1 / w, v1 = y1 / h;
    uiVertices_.assign({x0, y0, u0, v0, 1, 1, 1, 1, x1, y0, u1, v0, 1, 1, 1, 1,
                        x1, y1, u1, v1, 1, 1, 1, 1, x0, y0, u0, v0, 1, 1, 1, 1,
                        x1, y1, u1, v1, 1, 1, 1, 1, x0, y1, u0, v1, 1, 1, 1, 1});
    UploadUiVertices();
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glBindVertexArray(0);
    return true;
}

void GlRenderer::ReleaseLayer() {
    if (layer_.fbo != 0) glDeleteFramebuffers(1, &layer_.fbo);
    if (layer_.color != 0) glDeleteTextures(1, &layer_.color);
    layer_.fbo = layer_.color = 0;
    layer_.width = layer_.height = 0;
    layer_.holds = false;
    layer_.sceneOnly = false;
    layer_.checkedBack = false;
}

}  // namespace engine::detail
