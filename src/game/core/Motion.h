#pragma once

#include "engine/prefs/PlayerPrefs.h"

namespace game {

/// The player's "reduced motion" setting (plain store entry "reduced_motion", 1 = on, default
/// off). When on, the game leaves out motion that is only decoration: screen shake, confetti
/// and the ambient spinning and bobbing. Read it when the motion would start, not once per
/// scene: the pause screen can change it during a level. Main thread; one store read.
class Motion {
public:
    static constexpr const char* kKey = "reduced_motion";
    static bool reduced() { return engine::PlayerPrefs::GetInt(kKey, 0) == 1; }
    static void SetReduced(bool on) { engine::PlayerPrefs::SetInt(kKey, on ? 1 : 0); }
};

}  // namespace game
