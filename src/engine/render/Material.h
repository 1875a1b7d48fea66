#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/image/Color.h"
#include "engine/render/CreationOrder.h"
#include "engine/render/Texture2D.h"
#include "engine/math/Math.h"

namespace engine {

/// How a surface is drawn: its colours, main texture and blending. Materials are shared by
/// pointer (MaterialPtr): every renderer that holds the same material changes with it, and
/// renderers that share a mesh and a material are drawn together in one call.
///
/// Colour properties by name: "_Color" and "_BaseColor" both are the main colour `color`,
/// "_EmissionColor" is `emissionColor`; any other name is stored with the material (readable
/// with GetColor) but not used for drawing. Main thread.
class Material {
public:
    Material() = default;
    explicit Material(const Color& mainColor, std::string materialName = {})
        : name(std::move(materialName)), color(mainColor) {}

    std::string name;
    /// Main colour, multiplied with the main texture. Its alpha is the surface's opacity when
    /// `transparent` is set.
    Color color = Color::White();
    /// Added to the lit colour, unaffected by light; black means no emission.
    Color emissionColor = Color::Black();
    /// Multiplies `color`; null draws the colour alone.
    Texture2DPtr mainTexture;
    /// Texture coordinates used for drawing: uv × scale + offset.
    Vec2 mainTextureScale{1, 1};
    Vec2 mainTextureOffset{0, 0};
    /// Alpha-blended, drawn after every opaque surface, farthest first, without writing depth.
    bool transparent = false;
    /// Ignores the light and the ambient colour: the surface shows its colour as is.
    bool unlit = false;

    /// Tones down the surfaces of renderers that stand low, so that raised and lowered copies
    /// of one material read apart at a glance: a renderer whose origin lies at or below
    /// `lowY` (world units) is drawn with `saturation` of its colour's chroma and its lit
    /// colour scaled by `brightness` for a white surface, `darkBrightness` for a black one
    /// (linear in the colour's luma between, so dark colours can lose as much lightness as
    /// light ones); from `highY` up it is drawn as it is, linearly in between. Off while
    /// `highY` <= `lowY`. Costs a few operations per vertex and pixel.
    struct HeightTone {
        float lowY = 0, highY = 0;
        float saturation = 1, brightness = 1, darkBrightness = 1;
    } heightTone;

    /// Shades the border of each face (the edge of its 0..1 texture square, whatever the main
    /// texture's scale and offset) over `width` texture units: towards black by -`amount`
    /// when `amount` is negative, towards white by `amount` when positive. Anti-aliased by the
    /// pixel's footprint, so touching cells read apart without a gap between them. Off while
    /// `width` or `amount` is 0.
    struct EdgeShade {
        float width = 0, amount = 0;
    } edgeShade;

    /// The identifier of a colour property name; the same name always gives the same id.
    /// Cost: one hash lookup (look ids up once and keep them). Main thread.
    static int PropertyToID(std::string_view property);

    /// Sets a colour property (see the class comment for the names that draw).
    void SetColor(std::string_view property, const Color& value) {
        SetColor(PropertyToID(property), value);
    }
    void SetColor(int propertyId, const Color& value);
    /// Reads a colour property; a name that was never set reads as transparent black.
    Color GetColor(std::string_view property) const { return GetColor(PropertyToID(property)); }
    Color GetColor(int propertyId) const;
    /// Main and emission colours always exist; other names once they were set.
    bool HasProperty(std::string_view property) const;

    // Common property ids.
    static int ColorId();          // "_Color"
    static int BaseColorId();      // "_BaseColor"
    static int EmissionColorId();  // "_EmissionColor"

    /// Engine: where this material's draws go among those that tie on everything else
    /// (creation order; a copy comes after the materials made before it).
    std::uint64_t drawOrder() const { return order_.value(); }

private:
    std::vector<std::pair<int, Color>> extraColors_;
    CreationOrder order_;
};

using MaterialPtr = std::shared_ptr<Material>;

}  // namespace engine
