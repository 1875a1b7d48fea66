#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/platform/HapticPattern.h"
#include "engine/scene/Component.h"

namespace engine {
class Haptics;
}

namespace game {

/// One authored haptic preset as the scene lists it.
struct PresetItem {
    /// A label for people reading the scene; not used for playback.
    std::string Name;
    /// The preset file (the haptics library's JSON preset format, one preset per file),
    /// relative to `VibrationController::presetFolder` unless absolute.
    std::string file;
    /// The preset read from `file` by `LoadPresets`; empty until then, and for good when the
    /// file is missing or broken (that haptic stays silent).
    std::optional<engine::HapticPreset> preset;
    /// Why `file` gave no preset; empty while it was not tried or when it loaded.
    std::string error;
};

/// The game's one entry point to haptics: light, hard, warning and soft taps, authored
/// patterns (dying, winning, a bite) and a continuous buzz while the player holds.
///
/// Everything that starts a haptic first reads the setting "vibration" and stays silent when
/// it reads exactly "off" (a missing or altered entry reads as the empty text and plays).
/// Stopping the continuous haptic is never gated.
///
/// The controller plays on the haptics library the app runs (`haptics`, an engine system
/// that outlives scene reloads). Without one every operation is a silent no-op.
///
/// One per scene; main thread only. Each operation costs one verified settings read (one MD5)
/// plus the library call; the continuous haptic runs on the library's own thread.
class VibrationController : public engine::Component {
public:
    /// The scene's controller, set in Awake and cleared when it is destroyed.
    static inline VibrationController* ins = nullptr;
    /// The haptics library to play on, set by the app before the scene loads (not owned; it
    /// must outlive every controller). Null: nothing plays.
    static inline engine::Haptics* haptics = nullptr;

    /// Preset indices the game plays.
    static constexpr int kDiePreset = 0;
    static constexpr int kWinPreset = 1;
    static constexpr int kBitePreset = 3;

    /// Continuous haptic: intensity and sharpness (0..1) and how long it lasts unless
    /// stopped, seconds.
    static constexpr float kContinuousIntensity = 0.6f;
    static constexpr float kContinuousSharpness = 0.2f;
    static constexpr float kContinuousSeconds = 10.0f;

    /// Folder the preset files of `DemoItems` are found in (set by the scene).
    std::filesystem::path presetFolder;
    /// The authored presets, addressed by index; empty until the scene fills it. The game
    /// plays indices 0, 1 and 3, so the scene lists at least four.
    std::vector<PresetItem> DemoItems;

    /// The game's preset list, in index order: die.json, win.json, pop.json, bite.json.
    static std::vector<PresetItem> StandardPresets();

    /// Whether a haptic may play now: the stored "vibration" does not read exactly "off".
    static bool VibrationAllowed();

    /// Predefined taps (gated): light impact, heavy impact, warning, soft impact. They never
    /// play on a controller's rumble, so on the desktop they are silent.
    void TriggerLight();
    void TriggerHard();
    void TriggerWarn();
    void TriggerSoft();

    /// Plays preset `DemoItems[i]` (gated), replacing a pattern already playing. An index
    /// outside the list is logged and plays nothing; so does a preset whose file did not
    /// load. `dontPlay` is not used.
    void Pattern(int i, bool dontPlay);
    void Die();                      ///< Pattern(0, false)
    void Win();                      ///< Pattern(1, false)
    void TriggerEat(bool dontPlay);  ///< Pattern(0, false); `dontPlay` is not used
    void SharkBite();                ///< Pattern(3, false)

    /// Starts the continuous haptic (gated) at kContinuousIntensity and kContinuousSharpness
    /// for kContinuousSeconds, replacing one already running.
    void StartContinuous();
    /// Stops the continuous haptic, whatever the setting; nothing when none runs.
    void StopContinuous();

    /// Reads every preset file of `DemoItems` not tried yet (so each file is read once);
    /// a missing or broken file logs one line naming it and what is wrong. Awake calls it.
    /// Cost: one file read and parse per new item.
    void LoadPresets();

    void Awake() override;
    /// Stops the continuous haptic this controller may have started, so a buzz never
    /// outlives its scene.
    void OnDisable() override;
    void OnDestroy() override;

protected:
    /// Haptic engine events of devices that report them (pattern stopped, pattern error,
    /// engine reset). The rumble library reports none; the game does nothing on them.
    virtual void OnHapticsStopped() {}
    virtual void OnHapticsError() {}
    virtual void OnHapticsReset() {}

private:
    void PlayType(engine::HapticType type);
};

}  // namespace game
