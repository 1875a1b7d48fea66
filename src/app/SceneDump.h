#pragma once

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/scene/Scene.h"

namespace app {

/// The live scene tree as JSON: per object its name, tag, layer, own active flag, world
/// position, world Euler angles, local scale, component type names and children in order.
nlohmann::ordered_json DumpScene(const engine::Scene& scene);

/// Writes DumpScene to `file`; returns false and sets `error` when the file cannot be written.
bool WriteSceneDump(const engine::Scene& scene, const std::filesystem::path& file,
                    std::string& error);

}  // namespace app
