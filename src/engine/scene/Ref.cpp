/*
 * Lets handles inside a copied subtree move from the originals to the copies. While a CloneContext
 * is active on the thread, a Ref that is copied or assigned reports its address and target here,
 * and Apply later assigns the matching copy to the handles still tracked.
 */
#include "engine/scene/Ref.h"

#include <cxxabi.h>

#include <cstdlib>

#include "engine/scene/CloneContext.h"

namespace engine::detail {

std::string DemangledTypeName(const std::type_info& info) {
    int status = 0;
    char* name = abi::__cxa_demangle(info.name(), nullptr, nullptr, &status);
    // A name that cannot be demangled is used in its raw form; free accepts the null pointer left
    // by a failure.
    std::string out = (status == 0 && name) ? name : info.name();
    std::free(name);
    return out;
}

namespace {
thread_local CloneContext* activeContext = nullptr;
}

CloneContext* ActiveCloneContext() {
    return activeContext;
}

CloneContext::CloneContext() : previous_(activeContext) {
    activeContext = this;
}
CloneContext::~CloneContext() {
    activeContext = previous_;
}

void TrackRef(CloneContext* ctx, void* ref, const Object* target,
              void (*assign)(void*, const std::shared_ptr<Object>&)) {
    ctx->Track(ref, target, assign);
}

void UntrackRef(CloneContext* ctx, void* ref) {
    ctx->Untrack(ref);
}

void CloneContext::Track(void* ref, const Object* target,
                         void (*assign)(void*, const std::shared_ptr<Object>&)) {
    if (originals_.contains(target)) {
        tracked_[ref] = {target, assign};
    } else {
        // The handle now points outside the originals; an entry left from an earlier target would
        // make Apply overwrite it.
        tracked_.erase(ref);
    }
}

void CloneContext::Untrack(void* ref) {
    tracked_.erase(ref);
}

void CloneContext::Apply() {
    // Detach first: assigning re-enters Track through the handles' own code paths.
    auto tracked = std::move(tracked_);
    tracked_.clear();
    CloneContext* saved = activeContext;
    activeContext = nullptr;
    for (auto& [ref, entry] : tracked) {
        auto it = copies_.find(entry.target);
        if (it != copies_.end()) entry.assign(ref, it->second);
    }
    activeContext = saved;
}

}  // namespace engine::detail
