/*
 * Gathers a clock stamp and a hold flag per frame in memory and turns them into text only in
 * Write, so noting a frame costs no file output. FromEnvironment returns null when the report is
 * off.
 */
#include "app/FrameReport.h"

#include <chrono>
#include <cstdlib>
#include <fstream>

#include "engine/window/Window.h"
#include "game/core/EventManager.h"
#include "game/playfield/InputController.h"

namespace app {

std::unique_ptr<FrameReport> FrameReport::FromEnvironment() {
    const char* file = std::getenv(kEnvironmentVariable);
    if (file == nullptr || *file == '\0') return nullptr;
    return std::make_unique<FrameReport>(file);
}

void FrameReport::FrameShown(engine::Window& window, bool holding) {
    // A frame counts as shown once it is drawn: the swap only queues the first one.
    if (frames_.empty()) window.WaitForGpu();
    // Stamped after the wait, so the first time includes the GPU's work; later frames are not
    // waited for.
    Note(holding);
}

void FrameReport::Note(bool holding) {
    // steady_clock is CLOCK_MONOTONIC on Linux, the clock the benchmarks read.
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    frames_.push_back({std::chrono::duration_cast<std::chrono::nanoseconds>(now).count(), holding});
}

bool FrameReport::Write(std::string& error) const {
    std::ofstream out(file_, std::ios::trunc);
    out << "# popfill frame report: CLOCK_MONOTONIC ns when each frame was shown, 1 in a hold\n";
    for (const Frame& f : frames_) out << f.shownNs << ' ' << (f.holding ? 1 : 0) << '\n';
    // Errors stick to the stream, so after this flush one test covers a failed open and a failed
    // write alike.
    out.flush();
    if (!out) {
        error = "frame report '" + file_.string() + "' could not be written";
        return false;
    }
    return true;
}

bool HoldInProgress() {
    const game::InputController* input = game::InputController::ins;
    const game::EventManager* events = game::EventManager::ins;
    // Either pointer may be null, which counts as no hold.
    return input != nullptr && events != nullptr && events->currentState == game::GameState::game &&
           input->isClicked && input->canDie;
}

}  // namespace app
