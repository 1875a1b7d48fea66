#pragma once

#include <cstddef>
#include <vector>

#include "engine/image/Color.h"
#include "engine/scene/Component.h"
#include "engine/math/Math.h"

namespace engine {

/// A directional light: parallel rays along its transform's forward (+Z), like the sun.
/// The scene is lit by one of them, the first one enabled (see main()). Main thread.
class Light final : public Component {
public:
    Light() = default;
    Light(const Light& o);
    ~Light() override;

    bool WantsUpdate() const override { return false; }
    void OnEnable() override;
    void OnDisable() override;

    Color color = Color::White();
    /// Multiplies `color`; 1 lights a surface facing the light with its full colour.
    float intensity = 1.0f;

    /// World direction the light travels in (unit length).
    Vec3 direction() const;

    /// The light that lights the scene: the first live one, or null (ambient only).
    static Light* main() { return live_.empty() ? nullptr : live_.front(); }

private:
    std::ptrdiff_t liveIndex_ = -1;
    static inline std::vector<Light*> live_;
};

/// Scene-wide lighting settings. Main thread.
struct RenderSettings {
    /// Light that reaches every surface from all sides, added to the directional light.
    static inline Color ambientLight{0.45f, 0.45f, 0.45f, 1.0f};
};

}  // namespace engine
