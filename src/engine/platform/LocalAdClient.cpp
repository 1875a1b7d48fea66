/*
 * Simulates ads on the desktop: a banner strip and one full-screen ad at a time, both held in an
 * overlay state that is also what gets drawn. A show call checks mode and start, fills the overlay
 * and posts an event. Each frame, BeginFrame takes a press on the close button, runs the
 * countdown, hides the pointer from the game where the ad claims it, and lets the base class
 * finish. Render then turns the overlay into quads. The close button appears when the countdown
 * ends, so a rewarded video posts its reward before its closed event.
 */
#include "engine/platform/LocalAdClient.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "engine/i18n/Translate.h"
#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/time/Time.h"
#include "engine/ui/UiDrawList.h"

namespace engine {
namespace {

// Countdowns longer than this are a configuration mistake; they are cut to it.
constexpr float kMaxCountdown = 600.0f;

// Infinity passes the first test and is cut to the maximum, so the result is finite and from 0 to
// 600.
float SaneCountdown(float seconds) {
    if (!(seconds > 0)) return 0;  // negative and NaN
    return std::min(seconds, kMaxCountdown);
}

int SecondsShown(float secondsLeft) {
    return static_cast<int>(std::ceil(secondsLeft - 1e-4f));
}

}  // namespace

// The countdowns are cleaned up once here, so later code can use them unchecked. The overlay gets
// its rectangles now because opening an ad does not set them.
LocalAdClient::LocalAdClient(AdMode mode, LocalAdSettings settings)
    : mode_(mode), settings_(std::move(settings)) {
    settings_.interstitialCountdown = SaneCountdown(settings_.interstitialCountdown);
    settings_.rewardedCountdown = SaneCountdown(settings_.rewardedCountdown);
    overlay_.closeRect = settings_.closeRect;
    overlay_.bannerRect = settings_.bannerRect;
}

void LocalAdClient::SetFrameClock(std::function<float()> frameSeconds) {
    settings_.frameSeconds = std::move(frameSeconds);
}

void LocalAdClient::Start(const AdSettings& settings) {
    if (started_) {
        Log("ads: Start called again; ignored");
        return;
    }
    started_ = true;
    std::string line = std::string("ads: local client started, mode ") + AdModeName(mode_);
    // The outer test asks whether consent was given a value, the inner one what it is; left unset,
    // the line says nothing about it.
    if (settings.consent) line += *settings.consent ? ", consent given" : ", consent refused";
    Log(line);
}

// Gate for the show methods: a refusal posts an error event, so the caller gets an answer either
// way. A client that is not started reports that first, whatever its mode.
bool LocalAdClient::CheckCanShow(AdKind kind, std::string_view placement) {
    if (!started_) {
        PostError(kind, placement, "ad client not started");
        return false;
    }
    if (mode_ == AdMode::off) {
        PostError(kind, placement, "ads are off");
        return false;
    }
    if (mode_ == AdMode::nofill) {
        PostError(kind, placement, "no fill");
        return false;
    }
    return true;
}

void LocalAdClient::ShowBanner() {
    if (!CheckCanShow(AdKind::banner, {})) return;
    if (overlay_.banner) return;  // already up: no second "opened"
    overlay_.banner = true;
    overlay_.bannerText = Tr("Advertisement");
    Post({AdKind::banner, AdEventKind::opened, {}, {}, {}});
}

void LocalAdClient::HideBanner() {
    // Hiding when no banner is up posts nothing, so closed events pair with opened ones.
    if (!overlay_.banner) return;
    overlay_.banner = false;
    Post({AdKind::banner, AdEventKind::closed, {}, {}, {}});
}

// There is nothing to fetch; loading just sets the flag that IsInterstitialReady reports.
void LocalAdClient::LoadInterstitial() {
    if (started_ && mode_ == AdMode::local) interstitialCached_ = true;
}

// Not ready while a full-screen ad is up, since OpenFullScreen would refuse a second one.
// Readiness is advice: showing works without a load.
bool LocalAdClient::IsInterstitialReady() const {
    return started_ && mode_ == AdMode::local && interstitialCached_ && !overlay_.fullScreen;
}

void LocalAdClient::LoadRewardedVideo() {
    if (started_ && mode_ == AdMode::local) rewardedCached_ = true;
}

bool LocalAdClient::IsRewardedVideoReady() const {
    return started_ && mode_ == AdMode::local && rewardedCached_ && !overlay_.fullScreen;
}

void LocalAdClient::ShowInterstitial(std::string_view placement) {
    if (!CheckCanShow(AdKind::interstitial, placement)) return;
    OpenFullScreen(AdKind::interstitial, placement);
}

void LocalAdClient::ShowRewardedVideo(std::string_view placement) {
    if (!CheckCanShow(AdKind::rewardedVideo, placement)) return;
    OpenFullScreen(AdKind::rewardedVideo, placement);
}

void LocalAdClient::OpenFullScreen(AdKind kind, std::string_view placement) {
    if (overlay_.fullScreen) {
        PostError(kind, placement, "another ad is on screen");
        return;
    }
    // Nothing cached is fine: the local client fills on demand. Showing uses the cached ad.
    if (kind == AdKind::interstitial)
        interstitialCached_ = false;
    else
        rewardedCached_ = false;

    // Copied because the reward and closed events use it long after this call, when the caller's
    // text may be gone.
    placement_ = std::string(placement);
    float length = kind == AdKind::interstitial ? settings_.interstitialCountdown
                                                : settings_.rewardedCountdown;
    overlay_.fullScreen = true;
    overlay_.kind = kind;
    overlay_.title = kind == AdKind::interstitial ? Tr("Advertisement") : Tr("Rewarded video");
    overlay_.countdownLength = length;
    overlay_.secondsLeft = length;
    overlay_.rewardGranted = false;
    overlay_.closeShown = false;
    // Even a zero countdown starts as not done. The next Advance finds no time left and ends it
    // there, so the reward and the close button have one path.
    countdownDone_ = false;
    UpdateCaption();
    Post({kind, AdEventKind::opened, {}, placement_, {}});
}

// The kind and placement stay set for the closed event; countdownDone_ is left alone, as
// OpenFullScreen resets it for the next ad.
void LocalAdClient::CloseFullScreen() {
    AdKind kind = overlay_.kind;
    overlay_.fullScreen = false;
    overlay_.closeShown = false;
    overlay_.secondsLeft = 0;
    overlay_.caption.clear();
    Post({kind, AdEventKind::closed, {}, placement_, {}});
}

// Picks the text by countdownDone_, so call it after changing that flag or secondsLeft, as
// OpenFullScreen and Advance do.
void LocalAdClient::UpdateCaption() {
    overlay_.secondsShown = SecondsShown(overlay_.secondsLeft);
    bool rewarded = overlay_.kind == AdKind::rewardedVideo;
    if (!countdownDone_) {
        const std::string seconds = std::to_string(overlay_.secondsShown);
        // TRANSLATORS: {0} is a number of seconds.
        overlay_.caption = rewarded ? Substitute(Tr("Reward in {0}"), {seconds})
                                    : Substitute(Tr("Close in {0}"), {seconds});
    } else {
        overlay_.caption = rewarded ? Tr("Reward earned - tap X to close") : Tr("Tap X to close");
    }
}

void LocalAdClient::Advance(float realSeconds) {
    if (!(realSeconds > 0)) realSeconds = 0;  // negative and NaN
    if (!overlay_.fullScreen || countdownDone_) return;
    // A long frame cannot go below zero: with 5 seconds left and a frame of 7, the countdown ends
    // now.
    overlay_.secondsLeft = std::max(0.0f, overlay_.secondsLeft - realSeconds);
    if (overlay_.secondsLeft <= 0) {
        // Makes the next call return early, so the reward is posted once per ad.
        countdownDone_ = true;
        overlay_.closeShown = true;
        if (overlay_.kind == AdKind::rewardedVideo) {
            overlay_.rewardGranted = true;
            AdEvent e{AdKind::rewardedVideo, AdEventKind::reward, {}, placement_, settings_.reward};
            Post(std::move(e));
        }
    }
    UpdateCaption();
}

// The pixel becomes a fraction of the screen before the test, hence the size check ahead of the
// division. With the default closeRect on a 1000×2000 screen, (900, 1860) becomes (0.9, 0.93),
// which lies inside 0.84 to 0.96 across and 0.90 to 0.9675 up.
bool LocalAdClient::PressAt(Vec2 pixel, int width, int height) {
    if (!overlay_.fullScreen || !overlay_.closeShown || width <= 0 || height <= 0) return false;
    float nx = pixel.x / static_cast<float>(width);
    float ny = pixel.y / static_cast<float>(height);
    if (!overlay_.closeRect.Contains(nx, ny)) return false;
    CloseFullScreen();
    swallowUntilRelease_ = true;  // the rest of this press belongs to the ad too
    return true;
}

// Decides whether the game sees this frame's pointer. gameSawHold_ remembers if the last frame
// passed on had the pointer down. If an ad then takes over, the game gets one frame with released
// set and afterwards frames with no press, hold or release until swallowing ends.
void LocalAdClient::FilterPointer(bool blockedThisFrame) {
    if (!settings_.swallowPointer) return;
    const InputFrame& in = Input::frame();
    bool swallow = blockedThisFrame || swallowUntilRelease_;
    if (!swallow && overlay_.banner && in.pressed && in.screenWidth > 0 && in.screenHeight > 0 &&
        overlay_.bannerRect.Contains(in.pointer.x / static_cast<float>(in.screenWidth),
                                     in.pointer.y / static_cast<float>(in.screenHeight))) {
        swallow = true;  // a press on the banner is the banner's
        swallowUntilRelease_ = true;
    }
    if (!swallow) {
        gameSawHold_ = in.pointerHeld;
        return;
    }
    // Ends the swallowing from the next frame on. The release itself is still hidden, because
    // swallow was decided above.
    if (swallowUntilRelease_ && (in.released || !in.pointerHeld)) swallowUntilRelease_ = false;
    // A copy, so the pointer position and screen size stay as they were and just the button state
    // changes.
    InputFrame out = in;
    out.pressed = false;
    out.pointerHeld = false;
    // A hold the game had seen begin is ended once, so nothing waits for a release forever.
    out.released = gameSawHold_;
    gameSawHold_ = false;
    Input::SetFrame(std::move(out));
}

void LocalAdClient::BeginFrame() {
    // Read before PressAt can close the ad, so the press that closes it is still kept from the
    // game in this frame.
    bool upAtFrameStart = overlay_.fullScreen;
    // The press first: it aims at what was drawn last frame, before this frame's countdown.
    if (upAtFrameStart && Input::GetMouseButtonDown(0))
        PressAt(Input::mousePosition(), Input::screenWidth(), Input::screenHeight());
    Advance(settings_.frameSeconds ? settings_.frameSeconds() : Time::deltaTime());
    FilterPointer(upAtFrameStart);
    // Comes last so that events posted by the press and the countdown above are already queued,
    // and the pointer is filtered before handlers run.
    AdClient::BeginFrame();
}

void LocalAdClient::Render() {
    if (!settings_.drawToUiDrawList) return;
    if (!overlay_.fullScreen && !overlay_.banner) return;
    AppendAdQuads(overlay_, CurrentUiDrawList(), Input::screenWidth(), Input::screenHeight());
}

// ---------------------------------------------------------------------------------------------
// Drawing

namespace {

// Both systems start at the bottom left, so scaling is enough and y needs no flip.
ScreenRect ToPixels(const NormRect& r, float w, float h) {
    return {r.x * w, r.y * h, r.width * w, r.height * h};
}

void Quad(UiDrawList& list, ScreenRect rect, Color color) {
    UiQuad q;
    q.rect = rect;
    q.color = color;
    list.quads.push_back(std::move(q));
}

// Seven segments a..g as bits 0..6: a top, b top right, c bottom right, d bottom, e bottom
// left, f top left, g middle.
constexpr unsigned char kDigitSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66,
                                              0x6D, 0x7D, 0x07, 0x7F, 0x6F};

// The two vertical halves overlap by one stroke, where the middle bar sits. For w = 100 and h =
// 200 the stroke is 18 and half is 91: lower segments span 0 to 109, upper ones 91 to 200, the
// middle bar 91 to 109.
void Digit(UiDrawList& list, int digit, float x, float y, float w, float h, Color color) {
    float t = w * 0.18f;          // stroke
    float half = (h - t) * 0.5f;  // height of a vertical segment plus overlap
    unsigned char bits = kDigitSegments[digit % 10];
    const ScreenRect segments[7] = {
        {x, y + h - t, w, t},                // a
        {x + w - t, y + half, t, half + t},  // b
        {x + w - t, y, t, half + t},         // c
        {x, y, w, t},                        // d
        {x, y, t, half + t},                 // e
        {x, y + half, t, half + t},          // f
        {x, y + half, w, t},                 // g
    };
    for (int i = 0; i < 7; ++i)
        if (bits & (1u << i)) Quad(list, segments[i], color);
}

}  // namespace

// Quads are appended back to front, so the order of the blocks matters: the backdrop has to follow
// the banner to cover it, and the card has to precede its digits.
void AppendAdQuads(const AdOverlay& overlay, UiDrawList& list, int width, int height) {
    if (width <= 0 || height <= 0) return;
    const float w = static_cast<float>(width), h = static_cast<float>(height);

    if (overlay.banner) {
        ScreenRect b = ToPixels(overlay.bannerRect, w, h);
        Quad(list, b, {0.12f, 0.12f, 0.16f, 1});
        // A bright edge along the top tenth of the strip, as y points up.
        Quad(list, {b.x, b.y + b.height * 0.9f, b.width, b.height * 0.1f}, {0.95f, 0.75f, 0.2f, 1});
    }
    if (!overlay.fullScreen) return;

    Quad(list, {0, 0, w, h}, {0.04f, 0.04f, 0.07f, 0.97f});
    bool rewarded = overlay.kind == AdKind::rewardedVideo;
    Color card = rewarded ? Color{0.55f, 0.3f, 0.68f, 1} : Color{0.2f, 0.38f, 0.65f, 1};
    ScreenRect cardRect{w * 0.1f, h * 0.3f, w * 0.8f, h * 0.4f};
    Quad(list, cardRect, card);

    // Countdown bar: fills up as the countdown runs.
    ScreenRect bar{w * 0.1f, h * 0.25f, w * 0.8f, h * 0.015f};
    Quad(list, bar, {0.25f, 0.25f, 0.3f, 1});
    // With a length of 5 and 2 seconds left the bar is 0.6 full. A zero length counts as full,
    // which also avoids dividing by zero.
    float done = overlay.countdownLength > 0
                     ? 1.0f - std::clamp(overlay.secondsLeft / overlay.countdownLength, 0.0f, 1.0f)
                     : 1.0f;
    Quad(list, {bar.x, bar.y, bar.width * done, bar.height}, {0.95f, 0.75f, 0.2f, 1});

    // Seconds left as big digits in the middle of the card.
    if (!overlay.closeShown && overlay.secondsShown > 0) {
        std::string digits = std::to_string(overlay.secondsShown);
        float dh = h * 0.12f, dw = dh * 0.55f, gap = dw * 0.35f;
        // Digits plus the gaps between them, one fewer than the digits: two digits 100 wide with
        // gaps of 35 make 235. Half of what the card leaves over goes on the left.
        float total =
            static_cast<float>(digits.size()) * dw + static_cast<float>(digits.size() - 1) * gap;
        float x = cardRect.x + (cardRect.width - total) * 0.5f;
        float y = cardRect.y + (cardRect.height - dh) * 0.5f;
        for (char c : digits) {
            // secondsShown is above 0 here, so the text has no minus sign and c - '0' is 0 to 9.
            Digit(list, c - '0', x, y, dw, dh, Color::White());
            x += dw + gap;
        }
    }

    if (overlay.closeShown) {
        // The same rectangle PressAt tests, so the button is drawn where it takes presses.
        ScreenRect c = ToPixels(overlay.closeRect, w, h);
        Quad(list, c, {0.92f, 0.92f, 0.92f, 1});
        // An X drawn as two rows of small squares along the diagonals.
        float side = std::min(c.width, c.height);
        float cx = c.x + (c.width - side) * 0.5f, cy = c.y + (c.height - side) * 0.5f;
        constexpr int kDots = 7;
        // Dots are 1.4 times as wide as their spacing, so neighbours overlap into a stroke. For a
        // side of 100, inner is 70, the spacing 10 and a dot 14, with centres running from 20 to
        // 80.
        float inner = side * 0.7f, margin = side * 0.15f, dot = inner / kDots * 1.4f;
        for (int i = 0; i < kDots; ++i) {
            float f = (static_cast<float>(i) + 0.5f) / kDots;
            float px = cx + margin + f * inner - dot * 0.5f;
            Quad(list, {px, cy + margin + f * inner - dot * 0.5f, dot, dot}, {0.1f, 0.1f, 0.1f, 1});
            // The mirrored diagonal: same x, with y counted from the other end. Both rows meet at
            // the middle dot, i = 3, where f is 0.5.
            Quad(list, {px, cy + margin + (1 - f) * inner - dot * 0.5f, dot, dot},
                 {0.1f, 0.1f, 0.1f, 1});
        }
    }
}

}  // namespace engine
