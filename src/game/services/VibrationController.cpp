/*
 * Turns the game's calls into haptics on the shared library. Each start checks that a library is
 * set, then reads the stored setting, and only then plays. Awake publishes the controller and
 * loads the preset files, so a pattern call later is just an index lookup in DemoItems. Stopping
 * skips the setting, so a buzz begun before the player switched vibration off still ends.
 */
#include "game/services/VibrationController.h"

#include <string>

#include "engine/log/Log.h"
#include "engine/platform/Haptics.h"
#include "game/core/EncryptedPlayerPrefs.h"

namespace game {

std::vector<PresetItem> VibrationController::StandardPresets() {
    // Each item starts with no preset and no error, which LoadPresets takes as not tried yet. The
    // order of the names must agree with the preset constants: "bite" lands at index 3, which is
    // kBitePreset.
    std::vector<PresetItem> items(4);
    const char* names[] = {"die", "win", "pop", "bite"};
    for (std::size_t i = 0; i < items.size(); ++i) {
        items[i].Name = names[i];
        items[i].file = std::string(names[i]) + ".json";
    }
    return items;
}

bool VibrationController::VibrationAllowed() {
    return EncryptedPlayerPrefs::GetString("vibration") != "off";
}

void VibrationController::PlayType(engine::HapticType type) {
    if (haptics == nullptr || !VibrationAllowed()) return;
    // The taps are for a phone's own haptics; a controller's rumble leaves them out.
    haptics->Play(type, /*onRumble=*/false);
}

void VibrationController::TriggerLight() {
    PlayType(engine::HapticType::lightImpact);
}
void VibrationController::TriggerHard() {
    PlayType(engine::HapticType::heavyImpact);
}
void VibrationController::TriggerWarn() {
    PlayType(engine::HapticType::warning);
}
void VibrationController::TriggerSoft() {
    PlayType(engine::HapticType::softImpact);
}

void VibrationController::Pattern(int i, bool /*dontPlay*/) {
    if (haptics == nullptr || !VibrationAllowed()) return;
    // With four items, 3 passes and 4 is logged; while the list is empty every index ends here.
    if (i < 0 || static_cast<std::size_t>(i) >= DemoItems.size()) {
        engine::Log("VibrationController: no haptic preset " + std::to_string(i) +
                    " (the scene lists " + std::to_string(DemoItems.size()) + ")");
        return;
    }
    const PresetItem& item = DemoItems[static_cast<std::size_t>(i)];
    if (!item.preset) return;  // its file did not load; logged then
    haptics->PlayPreset(*item.preset);
}

void VibrationController::Die() {
    Pattern(kDiePreset, false);
}
void VibrationController::Win() {
    Pattern(kWinPreset, false);
}
void VibrationController::TriggerEat(bool /*dontPlay*/) {
    Pattern(kDiePreset, false);
}
void VibrationController::SharkBite() {
    Pattern(kBitePreset, false);
}

void VibrationController::StartContinuous() {
    if (haptics == nullptr || !VibrationAllowed()) return;
    haptics->PlayContinuous(kContinuousIntensity, kContinuousSharpness, kContinuousSeconds);
}

void VibrationController::StopContinuous() {
    if (haptics != nullptr) haptics->StopContinuous();
}

void VibrationController::LoadPresets() {
    for (std::size_t i = 0; i < DemoItems.size(); ++i) {
        PresetItem& item = DemoItems[i];
        // A preset or an error settles an item, so a further call neither reads its file nor logs
        // it again. Giving an item a new file needs both cleared first.
        if (item.preset || !item.error.empty()) continue;  // tried already
        if (item.file.empty()) {
            item.error =
                "haptic preset " + std::to_string(i) + " (" + item.Name + ") names no file";
        } else {
            // Joining with an absolute path drops the folder.
            const std::filesystem::path path = presetFolder / item.file;
            engine::HapticPresetsResult result = engine::LoadHapticPresets(path);
            if (!result.ok()) {
                item.error = result.error;
            } else if (result.presets.size() != 1) {
                item.error = path.string() + ": holds " + std::to_string(result.presets.size()) +
                             " presets; a preset file holds one";
            } else {
                item.preset = std::move(result.presets.front());
            }
        }
        // Only items tried in this pass get here, so a failure is logged once.
        if (!item.preset)
            engine::Log("VibrationController: haptic preset " + std::to_string(i) +
                        " stays silent: " + item.error);
    }
}

void VibrationController::Awake() {
    ins = this;
    LoadPresets();
}

void VibrationController::OnDisable() {
    StopContinuous();
}

void VibrationController::OnDestroy() {
    // A newer controller's Awake may already have taken ins over; the comparison keeps the older
    // one from clearing it.
    if (ins == this) ins = nullptr;
}

}  // namespace game
