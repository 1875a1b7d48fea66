#pragma once

#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/platform/AdClient.h"
#include "engine/scene/Component.h"

namespace game {

/// The one component that talks to the ad client: starts it once per process, paces
/// interstitials, shows the rewarded continue and mutes the game's sounds while an ad is open.
class AdsController : public engine::Component {
public:
    static inline AdsController* ins = nullptr;

    /// The game's sounds, silenced while an ad is open (the music too: SoundState).
    std::vector<engine::Ref<engine::AudioSource>> sounds;

    void ShowVideoReward();
    void ShowInterstitial(const std::string& placement);
    void ShowBanner();
    void SoundState(bool state);
    void RewardedVideoEvents();
    void InterstitialEvents(const std::string& placement);
    void BannerEvents();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
};

}  // namespace game
