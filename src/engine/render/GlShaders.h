#pragma once

// Engine-internal: the GLSL programs of the OpenGL renderer. Game code never includes this.

#include <string>

namespace engine::detail {

/// Compiles and links a variant of the mesh program: with a main texture (`textured`) or
/// without, with face borders (`edged`, Material::edgeShade) or without. Returns the program
/// object, or 0 with `error` set. Needs a current GL 3.3 context; costs a shader compile, so
/// call once at start-up.
unsigned LinkMeshProgram(bool textured, bool edged, std::string& error);

/// The same for the program that draws the UI overlay.
unsigned LinkOverlayProgram(std::string& error);

}  // namespace engine::detail
