#pragma once

#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "engine/scene/Ref.h"

namespace engine::detail {

/// Active while Instantiate copies a subtree (see Ref). Handles copied meanwhile whose target
/// lies inside the original subtree are remembered and re-pointed at the copy by Apply().
class CloneContext {
public:
    CloneContext();
    ~CloneContext();
    CloneContext(const CloneContext&) = delete;
    CloneContext& operator=(const CloneContext&) = delete;

    void AddOriginal(const Object* original) { originals_.insert(original); }
    void MapCopy(const Object* original, std::shared_ptr<Object> copy) {
        copies_[original] = std::move(copy);
    }
    void Track(void* ref, const Object* target,
               void (*assign)(void*, const std::shared_ptr<Object>&));
    void Untrack(void* ref);
    /// Re-points every tracked handle; call once all copies exist.
    void Apply();

private:
    struct Entry {
        const Object* target;
        void (*assign)(void*, const std::shared_ptr<Object>&);
    };
    CloneContext* previous_;
    std::unordered_set<const Object*> originals_;
    std::unordered_map<const Object*, std::shared_ptr<Object>> copies_;
    std::unordered_map<void*, Entry> tracked_;
};

}  // namespace engine::detail
