#pragma once

#include <memory>
#include <string>

namespace engine {

/// Common base of scene objects and components: shared ownership by the scene, handles by
/// weak reference (see Ref).
class Object : public std::enable_shared_from_this<Object> {
public:
    virtual ~Object() = default;

protected:
    Object() = default;
    Object(const Object&) : std::enable_shared_from_this<Object>() {}
    Object& operator=(const Object&) { return *this; }
};

}  // namespace engine
