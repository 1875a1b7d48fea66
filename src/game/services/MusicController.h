#pragma once

#include <filesystem>
#include <memory>

#include "engine/scene/Component.h"

namespace engine {
class AudioClip;
class MusicPlayer;
}  // namespace engine

namespace game {

/// Starts the background music when the scene is built (the menu) and keeps it to the
/// player's setting "music" (plain store entry: 1 plays, 0 is silent; plays when missing).
///
/// The music itself plays on the audio system's MusicPlayer, which outlives scene loads, so
/// every scene's controller asks for the same clip and it goes on without starting over. It is
/// held with the effects while the game is paused or the window is in the background, and
/// silenced while an ad is open (SetAdOpen, from the ad controller's sound switch). It does
/// not follow the "sound" setting: music and effects are switched on their own.
/// Without an audio system (tests) every operation does nothing. Main thread only; each call
/// is a store read at most and one or two OpenAL calls.
class MusicController : public engine::Component {
public:
    static constexpr const char* kKey = "music";
    /// Below the effects (which play at full volume): music that stays in the background.
    static constexpr float kVolume = 0.35f;

    /// The loop to play; the scene sets it (LoadClip). Empty: no music.
    std::shared_ptr<engine::AudioClip> clip;
    float volume = kVolume;

    /// Whether the player has the music on.
    static bool on();
    /// Stores the setting and applies it at once.
    static void SetOn(bool on);
    /// Silences the music while an ad has the screen and the sound (true), and lets it be
    /// heard again after (false); the setting still decides then.
    static void SetAdOpen(bool open);
    /// The clip in `file`: the one already playing when it came from that file, so a reload
    /// does not read it again; otherwise read now (a damaged or missing file is logged and
    /// gives nullptr).
    static std::shared_ptr<engine::AudioClip> LoadClip(const std::filesystem::path& file);
    /// The current audio system's music, or nullptr without one.
    static engine::MusicPlayer* player();

    void OnEnable() override;
    bool WantsUpdate() const override { return false; }
};

}  // namespace game
