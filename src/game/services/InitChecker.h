#pragma once

#include <cstdint>

namespace game {

/// Process-wide values that outlive scene reloads.
class InitChecker {
public:
    /// The ad and analytics clients have been started (once per process).
    static inline bool initFinished = false;
    /// Interstitial requests since the process started or since the last rewarded video.
    static inline std::int32_t watched = 0;
};

}  // namespace game
