#pragma once

#include "engine/platform/AdClient.h"
#include "engine/platform/AnalyticsClient.h"
#include "engine/platform/AttributionClient.h"

namespace game {

/// The platform clients the game talks to, set by the app (tests set recording ones).
/// A null pointer means the service is absent, and calls to it are skipped.
struct Services {
    static inline engine::AdClient* ads = nullptr;
    static inline engine::AnalyticsClient* analytics = nullptr;
    static inline engine::AttributionClient* attribution = nullptr;
};

}  // namespace game
