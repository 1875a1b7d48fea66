#pragma once

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "engine/scene/Scene.h"

namespace engine::ui {

/// A widget's callback list (a button's clicks, a field's submitted text). Listeners run in
/// the order they were added, from a snapshot taken when the call begins (adding or
/// removing listeners meanwhile changes only later calls). Each runs through SafeCall on the
/// widget, so one that throws is logged and the others still run. Copied with its widget by
/// Instantiate (captured pointers are not remapped). Main thread only.
template <class... Args>
class UiEvent {
public:
    using Listener = std::function<void(Args...)>;

    /// Adds a listener; returns an id for RemoveListener.
    int AddListener(Listener fn) {
        int id = nextId_++;
        listeners_.push_back({id, std::move(fn)});
        return id;
    }
    /// Removes the listener with this id; false when there is none.
    bool RemoveListener(int id) {
        for (auto it = listeners_.begin(); it != listeners_.end(); ++it) {
            if (it->id == id) {
                listeners_.erase(it);
                return true;
            }
        }
        return false;
    }
    void RemoveAllListeners() { listeners_.clear(); }
    std::size_t listenerCount() const { return listeners_.size(); }

    /// Calls every listener with `args`, each guarded by SafeCall(owner, hook).
    void Invoke(Component& owner, const char* hook, Args... args) const {
        std::vector<Entry> snapshot = listeners_;
        for (const Entry& e : snapshot) {
            if (!e.fn) continue;
            SafeCall(owner, hook, [&] { e.fn(args...); });
        }
    }

private:
    struct Entry {
        int id;
        Listener fn;
    };
    std::vector<Entry> listeners_;
    int nextId_ = 1;
};

}  // namespace engine::ui
