#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/platform/AdClient.h"
#include "engine/math/Math.h"

namespace engine {

struct UiDrawList;

/// A rectangle in fractions of the screen (0..1), origin at the bottom-left corner, y up:
/// the same orientation as Input's pixel coordinates.
struct NormRect {
    float x = 0, y = 0, width = 0, height = 0;
    bool Contains(float nx, float ny) const {
        return nx >= x && nx < x + width && ny >= y && ny < y + height;
    }
    bool operator==(const NormRect&) const = default;
};

/// What the local client has on screen, for the renderer to draw (back to front: the banner,
/// then the full-screen ad over everything).
struct AdOverlay {
    // Full-screen ad (interstitial or rewarded video).
    bool fullScreen = false;
    AdKind kind = AdKind::interstitial;
    std::string title;           // "Advertisement" or "Rewarded video"
    std::string caption;         // "Close in 3", "Reward in 5", "Reward earned", "Tap X to close"
    float secondsLeft = 0;       // countdown left, seconds (0 once over)
    float countdownLength = 0;   // the whole countdown, seconds
    int secondsShown = 0;        // secondsLeft rounded up: the number to print
    bool rewardGranted = false;  // rewarded video whose countdown has ended
    bool closeShown = false;     // the close button is there and takes presses
    NormRect closeRect;          // where the close button is (also while hidden)

    // Banner strip.
    bool banner = false;
    NormRect bannerRect;
    std::string bannerText;
};

struct LocalAdSettings {
    /// Seconds before an interstitial can be closed.
    float interstitialCountdown = 3.0f;
    /// Seconds a rewarded video runs before it pays out and can be closed.
    float rewardedCountdown = 5.0f;
    AdReward reward{"continue", 1};
    /// Seconds of wall time the current frame took. Empty: engine::Time::deltaTime(). The app
    /// should pass its real frame time here so ads keep counting while the game is paused.
    std::function<float()> frameSeconds;
    /// While a full-screen ad is up (and until the press that closed it is released), the
    /// client clears the pointer from engine::Input in its BeginFrame, so the game never sees
    /// presses meant for the ad. Needs the client added after the input system.
    bool swallowPointer = true;
    /// Appends the ad's quads (backdrop, countdown bar and digits, close button, banner) to
    /// CurrentUiDrawList() in Render. Add the client after the UI system so they land on top.
    bool drawToUiDrawList = true;
    NormRect closeRect{0.84f, 0.90f, 0.12f, 0.0675f};
    NormRect bannerRect{0.0f, 0.0f, 1.0f, 0.075f};
};

/// The desktop ad client: shows its own full-screen "ads" with a countdown and a close
/// button, and a banner strip. Interstitials can be closed once their countdown ends;
/// rewarded videos fire the reward event when theirs ends, and the closed event when the
/// player closes them. Countdowns run on the frame time given by `frameSeconds`.
///
/// In `AdMode::off` and `AdMode::nofill` nothing is ever shown and every show answers with an
/// error event ("ads are off" / "no fill"). Main thread only; add it with Engine::AddSystem.
class LocalAdClient final : public AdClient {
public:
    explicit LocalAdClient(AdMode mode = AdMode::local, LocalAdSettings settings = {});

    AdMode mode() const { return mode_; }

    void Start(const AdSettings& settings = {}) override;
    bool started() const override { return started_; }
    std::string networkName() const override { return "local"; }

    void ShowBanner() override;
    void HideBanner() override;
    void LoadInterstitial() override;
    bool IsInterstitialReady() const override;
    void ShowInterstitial(std::string_view placement = {}) override;
    void LoadRewardedVideo() override;
    bool IsRewardedVideoReady() const override;
    void ShowRewardedVideo(std::string_view placement = {}) override;

    /// Frame step 1: advances the countdown by `frameSeconds()`, takes a press on the close
    /// button from engine::Input, swallows the pointer while an ad is up, then delivers the
    /// queued events.
    void BeginFrame() override;
    /// Appends the overlay's quads to CurrentUiDrawList() (see LocalAdSettings).
    void Render() override;

    /// Runs the countdown of the ad on screen for `realSeconds` (negative or NaN counts as 0).
    /// When it ends the close button appears, and a rewarded video queues its reward event.
    void Advance(float realSeconds);
    /// A press at `pixel` (origin bottom-left) on a `width`×`height` screen. Returns true when
    /// it hit the close button while shown and closed the ad (the closed event is queued).
    bool PressAt(Vec2 pixel, int width, int height);

    const AdOverlay& overlay() const { return overlay_; }
    /// True while a full-screen ad is on screen: the game should not get the pointer.
    bool blocksInput() const { return overlay_.fullScreen; }

    void SetFrameClock(std::function<float()> frameSeconds);

private:
    bool CheckCanShow(AdKind kind, std::string_view placement);
    void OpenFullScreen(AdKind kind, std::string_view placement);
    void CloseFullScreen();
    void UpdateCaption();
    void FilterPointer(bool blockedThisFrame);

    AdMode mode_;
    LocalAdSettings settings_;
    bool started_ = false;
    bool interstitialCached_ = false;
    bool rewardedCached_ = false;
    std::string placement_;
    AdOverlay overlay_;
    bool countdownDone_ = false;
    bool swallowUntilRelease_ = false;
    bool gameSawHold_ = false;
};

/// Appends `overlay` as solid quads (pixels, origin bottom-left) for a `width`×`height`
/// screen: the banner strip, then the full-screen backdrop, the countdown bar, the seconds
/// left as segment digits and the close button. Text (title, caption) is the UI's to draw.
void AppendAdQuads(const AdOverlay& overlay, UiDrawList& list, int width, int height);

}  // namespace engine
