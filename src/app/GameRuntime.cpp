/*
 * Wires the clients, the engine systems and scene 0 into one runnable game, and publishes the
 * service pointers that game code reads through statics. The constructor registers the scene
 * without building it, so LoadFirstScene comes before the first Frame. The destructor takes things
 * down in the reverse sense: scene first, pointers next, store last.
 */
#include "app/GameRuntime.h"

#include <initializer_list>
#include <utility>

#include "engine/prefs/PlayerPrefs.h"
#include "game/services/Services.h"
#include "game/services/VibrationController.h"

namespace app {
namespace {

// Returns a reference into the ad client or to `none`, so both must outlive whoever keeps it; the
// runtime passes its own member, declared before the overlay system.
const engine::AdOverlay& ScreenOf(const engine::AdClient& ads, const engine::AdOverlay& none) {
    const auto* local = dynamic_cast<const engine::LocalAdClient*>(&ads);
    return local != nullptr ? local->overlay() : none;
}

std::unique_ptr<engine::RenderSystem> MakeRenderer(engine::Window* window, int msaaSamples) {
    if (window != nullptr) return std::make_unique<engine::RenderSystem>(*window, msaaSamples);
    return std::make_unique<engine::RenderSystem>(GameRuntime::kHeadlessWidth,
                                                  GameRuntime::kHeadlessHeight);
}

}  // namespace

GameRuntime::GameRuntime(const GameClients& clients, engine::SceneBuilder mainScene,
                         const GameRuntimeOptions& options)
    : clients_(clients),
      ownAudio_(options.madeAudio != nullptr
                    ? nullptr
                    : std::make_unique<engine::AudioSystem>(options.audio)),
      audio_(options.madeAudio != nullptr ? *options.madeAudio : *ownAudio_),
      input_(&clients.input),
      adOverlay_(ScreenOf(clients.ads, noAdScreen_)),
      render_(MakeRenderer(options.window, options.msaaSamples)),
      storeSystem_(clients.store),
      haptics_(clients.haptics),
      ui_(engine_) {
    // This order sets the frame order, independent of the order the members are declared in.
    for (engine::EngineSystem* system : std::initializer_list<engine::EngineSystem*>{
             &input_, &clients.ads, &ui_, &physics_, &audio_, &haptics_, &adOverlay_, render_.get(),
             &storeSystem_})
        engine_.AddSystem(*system);
    engine_.RegisterScene(0, std::move(mainScene));

    // Last, so that nothing above can fail with the pointers already out.
    engine::PlayerPrefs::Install(&clients.store);
    game::Services::ads = &clients.ads;
    game::Services::analytics = &clients.analytics;
    game::Services::attribution = &clients.attribution;
    game::VibrationController::haptics = &haptics_;
}

GameRuntime::~GameRuntime() {
    // The scene's components still reach the services while they go (the haptics controller
    // stops its buzz on the way out).
    engine_.scene().Clear();
    game::Services::ads = nullptr;
    game::Services::analytics = nullptr;
    game::Services::attribution = nullptr;
    game::VibrationController::haptics = nullptr;
    // After the scene is cleared, so values its components store on the way out are committed too.
    clients_.store.Flush();
    // Uninstalls only its own store; one installed since by someone else stays.
    if (engine::PlayerPrefs::Installed() == &clients_.store) engine::PlayerPrefs::Install(nullptr);
}

void GameRuntime::LoadFirstScene() {
    engine_.LoadSceneNow(0);
}

void GameRuntime::Frame(float dt) {
    engine_.Frame(dt);
}

}  // namespace app
