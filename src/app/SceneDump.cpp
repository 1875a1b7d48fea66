/*
 * Walks the scene's transform tree depth first from its roots and turns each object into a JSON
 * node with its children nested inside. The tree is built whole in memory, then written as text
 * indented by two spaces.
 */
#include "app/SceneDump.h"

#include <fstream>

#include "engine/scene/Transform.h"

namespace app {
namespace {

nlohmann::ordered_json Vec(const engine::Vec3& v) {
    return {v.x, v.y, v.z};
}

nlohmann::ordered_json DumpObject(const engine::Transform& t) {
    const engine::GameObject& o = t.gameObject();
    nlohmann::ordered_json j;
    j["name"] = o.name;
    j["tag"] = o.tag;
    j["layer"] = o.layer();
    j["active"] = o.activeSelf();
    j["position"] = Vec(t.position());
    j["rotation"] = Vec(t.eulerAngles());
    j["scale"] = Vec(t.localScale());
    // Made as an explicit array so that an object without components gives [] rather than null;
    // the children get the same.
    auto comps = nlohmann::ordered_json::array();
    for (const auto& c : o.components()) comps.push_back(c->TypeName());
    j["components"] = comps;
    auto children = nlohmann::ordered_json::array();
    for (int i = 0; i < t.childCount(); ++i) children.push_back(DumpObject(t.GetChild(i)));
    j["children"] = children;
    return j;
}

}  // namespace

nlohmann::ordered_json DumpScene(const engine::Scene& scene) {
    nlohmann::ordered_json j;
    auto roots = nlohmann::ordered_json::array();
    for (const engine::Transform* r : scene.roots()) roots.push_back(DumpObject(*r));
    j["objects"] = roots;
    return j;
}

bool WriteSceneDump(const engine::Scene& scene, const std::filesystem::path& file,
                    std::string& error) {
    std::ofstream out(file, std::ios::trunc);
    if (!out) {
        error = "cannot write scene dump to " + file.string();
        return false;
    }
    out << DumpScene(scene).dump(2) << '\n';
    // Closing flushes the last buffered bytes, so a full disk may show only now; the stream is
    // tested again after it.
    out.close();
    if (!out) {
        error = "writing scene dump to " + file.string() + " failed";
        return false;
    }
    return true;
}

}  // namespace app
