#include "engine/platform/HapticsWorker.h"

namespace engine::detail {

// The browser build is single-threaded: no worker, so Haptics sends from its frame step.
std::unique_ptr<HapticsWorker> StartHapticsWorker(std::mutex&, HapticsWorker::Step) {
    return nullptr;
}

}  // namespace engine::detail
