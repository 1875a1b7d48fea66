/*
 * Maps colour property names to ids and routes each id to its storage. Ids come from one table
 * shared by all materials; the built-in ones lead to the material's own fields, the others to a
 * small list searched linearly.
 */
#include "engine/render/Material.h"

#include <mutex>
#include <string>
#include <unordered_map>

namespace engine {
namespace {

struct PropertyTable {
    std::mutex mutex;
    std::unordered_map<std::string, int> ids;
};

// Built on first use, so it also works from the initialisers of other static objects.
PropertyTable& Table() {
    static PropertyTable table;
    return table;
}

}  // namespace

int Material::PropertyToID(std::string_view property) {
    PropertyTable& t = Table();
    std::lock_guard lock(t.mutex);
    auto it = t.ids.find(std::string(property));
    if (it != t.ids.end()) return it->second;
    // Ids count up from 1 and entries are never removed, so an id stays unique and 0 is never
    // given out.
    int id = static_cast<int>(t.ids.size()) + 1;
    t.ids.emplace(std::string(property), id);
    return id;
}

int Material::ColorId() {
    static const int id = PropertyToID("_Color");
    return id;
}
int Material::BaseColorId() {
    static const int id = PropertyToID("_BaseColor");
    return id;
}
int Material::EmissionColorId() {
    static const int id = PropertyToID("_EmissionColor");
    return id;
}

void Material::SetColor(int id, const Color& value) {
    // Both names write one field, so the later call wins.
    if (id == ColorId() || id == BaseColorId()) {
        color = value;
        return;
    }
    if (id == EmissionColorId()) {
        emissionColor = value;
        return;
    }
    for (auto& [key, c] : extraColors_) {
        if (key == id) {
            c = value;
            return;
        }
    }
    extraColors_.emplace_back(id, value);
}

Color Material::GetColor(int id) const {
    if (id == ColorId() || id == BaseColorId()) return color;
    if (id == EmissionColorId()) return emissionColor;
    for (const auto& [key, c] : extraColors_)
        if (key == id) return c;
    return Color::Clear();
}

bool Material::HasProperty(std::string_view property) const {
    // Asking about an unknown name also registers an id for it.
    int id = PropertyToID(property);
    if (id == ColorId() || id == BaseColorId() || id == EmissionColorId()) return true;
    for (const auto& [key, c] : extraColors_)
        if (key == id) return true;
    return false;
}

}  // namespace engine
