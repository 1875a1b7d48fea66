/*
 * Holds the GLSL sources of the mesh and overlay shaders and turns them into linked GL programs.
 * LinkPrograms drives the work: it builds each mesh variant and stores its uniform locations, then
 * does the same for the overlay. Both kinds pass through LinkProgram, which compiles a vertex and
 * a fragment stage under one shared prefix. A failure comes back as program 0 with a message in
 * `error`, and the step that notices it frees what it had made so far. A GL context must be
 * current throughout.
 */
#include "engine/window/GlApi.h"

#include "engine/render/GlShaders.h"

#include "engine/render/GlRenderer.h"

namespace engine::detail {
namespace {

// The mesh shaders come in four variants: with a main texture (TEXTURED defined) or without,
// so plain-colour surfaces pay for no texture fetch, and with face borders (EDGED) or
// without, so only the materials that shade their edges pay for that per pixel. Lighting,
// the main colour and its height tone are computed per vertex: exact for the flat faces of
// cubes, smooth enough for the round shapes, and it keeps the per-pixel cost low on software
// and phone GPUs.
const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;
uniform mat4 uViewProj;
uniform vec3 uCameraPos;
uniform vec3 uLightDir;    // the direction the light travels
uniform vec3 uLightColor;  // colour × intensity
uniform vec3 uAmbient;
uniform float uUnlit;
uniform vec4 uColor;
uniform vec2 uToneRange;  // low y, 1 / (high y - low y)
uniform vec3 uToneLow;    // saturation, brightness of black and of white at low y
out vec3 vLit;  // the main colour, toned and lit
#ifdef TEXTURED
uniform vec4 uUvTransform;
out vec2 vUv;
#endif
#ifdef EDGED
out vec2 vFaceUv;  // the mesh's own texture coordinates: where the face's edges are
#endif
void main() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    // Cofactor matrix: the normal transform that survives non-uniform (and zero) scale.
    mat3 m = mat3(model);
    mat3 cof = mat3(cross(m[1], m[2]), cross(m[2], m[0]), cross(m[0], m[1]));
    vec3 n = cof * aNormal * (dot(m[0], cof[0]) < 0.0 ? -1.0 : 1.0);
    float len = length(n);
    n = len > 1e-12 ? n / len : vec3(0.0, 1.0, 0.0);
    // Wrapped Lambert keeps the faces turned a little away from the light shaped, and a
    // faint rim separates neighbouring cubes of the same colour.
    float diffuse = max((dot(n, -uLightDir) + 0.25) / 1.25, 0.0);
    vec3 toEye = normalize(uCameraPos - world.xyz);
    float edge = 1.0 - max(dot(n, toEye), 0.0);
    edge *= edge;
    float rim = edge * edge * 0.12;  // (1 - n·v)^4, without pow's exp/log
    vec3 light = mix(uAmbient + uLightColor * diffuse + vec3(rim), vec3(1.0), uUnlit);
    // Keyed on the instance's origin, not the vertex, so a whole solid takes one tone.
    float raised = clamp((aModel3.y - uToneRange.x) * uToneRange.y, 0.0, 1.0);
    vec3 tone = mix(uToneLow, vec3(1.0), raised);
    float luma = dot(uColor.rgb, vec3(0.2126, 0.7152, 0.0722));
    vec3 albedo = mix(vec3(luma), uColor.rgb, tone.x) * mix(tone.y, tone.z, luma);
    vLit = albedo * light;
#ifdef TEXTURED
    vUv = aUv * uUvTransform.xy + uUvTransform.zw;
#endif
#ifdef EDGED
    vFaceUv = aUv;
#endif
    gl_Position = uViewProj * world;
}
)";

// `uColor` supplies only the alpha here, because `vLit` already carries its colour from the vertex
// stage. The border ramp is centred on the width: with a width of 0.10 and a ramp of 0.02, a pixel
// 0.09 from the edge gets about 1, one at 0.10 gets 0.5 and one at 0.11 about 0. The 1e-5 prevents
// a division by zero where the distance does not change across the pixel. Emission is added after
// the border, so the border does not tint it.
const char* kMeshFragment = R"(
in vec3 vLit;
uniform vec4 uColor;
uniform vec3 uEmission;
#ifdef TEXTURED
in vec2 vUv;
uniform sampler2D uTex;
#endif
#ifdef EDGED
in vec2 vFaceUv;
uniform vec4 uEdge;  // width in texture units, its pixel ramp's scale, colour towards, amount
#endif
out vec4 fragColor;
void main() {
    vec3 rgb = vLit;
    float alpha = uColor.a;
#ifdef TEXTURED
    vec4 t = texture(uTex, vUv);
    rgb *= t.rgb;
    alpha *= t.a;
#endif
#ifdef EDGED
    // Distance to the nearest edge of the face, smoothed over one pixel's footprint so the
    // border neither flickers nor aliases without multisampling.
    vec2 e = min(vFaceUv, 1.0 - vFaceUv);
    float d = min(e.x, e.y);
    float border = clamp((uEdge.x - d) / (fwidth(d) * uEdge.y + 1e-5) + 0.5, 0.0, 1.0);
    rgb = mix(rgb, vec3(uEdge.z), border * uEdge.w);
#endif
    fragColor = vec4(clamp(rgb + uEmission, 0.0, 1.0), alpha);
}
)";

// Maps positions given in the units of `uScreen` to clip space. With a screen of 800 by 600, (0,
// 0) lands on (-1, -1), the bottom left corner, and (400, 300) on the centre, so y grows upwards.
const char* kUiVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The test is against -0.5 rather than 0, so a textured quad whose coordinate is interpolated
// slightly below zero still samples its texture. A solid quad therefore needs a u clearly under
// -0.5 at all its corners.
const char* kUiFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 fragColor;
void main() {
    // Solid quads carry texture coordinates below zero and sample nothing.
    vec4 t = vUv.x < -0.5 ? vec4(1.0) : texture(uTex, vUv);
    fragColor = t * vColor;
}
)";

// Returns a shader object the caller must delete, or 0 with `error` set and nothing left to free.
// `what` only names the shader in the message.
GLuint CompileShader(GLenum kind, const char* prefix, const char* source, const char* what,
                     std::string& error) {
    GLuint s = glCreateShader(kind);
    // GL joins the strings in this order, so the prefix's #define lines come before the #ifdef
    // tests in the source. The null length array means each string ends at its terminator.
    const char* parts[] = {kGlslHeader, prefix, source};
    glShaderSource(s, 3, parts, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (ok == GL_FALSE) {
        // GL cuts a longer log to fit and terminates it, so at most 2047 characters reach the
        // message.
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string("render: the ") + what + " shader does not compile: " + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Both stages get the same prefix because their interfaces must match: a fragment shader that
// reads `vUv` needs a vertex shader that writes it, and both depend on TEXTURED.
GLuint LinkProgram(const char* prefix, const char* vs, const char* fs, const char* what,
                   std::string& error) {
    GLuint v = CompileShader(GL_VERTEX_SHADER, prefix, vs, what, error);
    if (v == 0) return 0;
    GLuint f = CompileShader(GL_FRAGMENT_SHADER, prefix, fs, what, error);
    if (f == 0) {
        glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // A shader that is still attached is only marked for deletion, and GL frees it together with
    // the program. Deleting here covers the success and the failure path alike.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (ok == GL_FALSE) {
        char log[2048] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        error = std::string("render: the ") + what + " shader does not link: " + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

}  // namespace

// The flags index the tables as 0 or 1: textured false and edged true picks [0][1], which is the
// EDGED prefix and the name "edged mesh". Each define ends in a newline because the source text
// follows it directly. The caller owns the returned program.
unsigned LinkMeshProgram(bool textured, bool edged, std::string& error) {
    const char* prefixes[2][2] = {{"", "#define EDGED\n"},
                                  {"#define TEXTURED\n", "#define TEXTURED\n#define EDGED\n"}};
    const char* names[2][2] = {{"mesh", "edged mesh"}, {"textured mesh", "edged textured mesh"}};
    return LinkProgram(prefixes[textured][edged], kMeshVertex, kMeshFragment,
                       names[textured][edged], error);
}

unsigned LinkOverlayProgram(std::string& error) {
    return LinkProgram("", kUiVertex, kUiFragment, "overlay", error);
}

// All or nothing: on failure `out` is reset and the programs built so far are deleted. Whatever
// `out` held on entry is overwritten without being deleted, so the caller must still hold or have
// freed those programs.
bool GlRenderer::LinkPrograms(Programs& out, std::string& error) {
    out = {};
    for (int v = 0; v < kMeshVariants; ++v) {
        MeshProgram& p = out.mesh[v];
        // The variant index is a set of flag bits, so code that picks a program for drawing must
        // combine the same two flags to reach the matching entry.
        p.program = LinkMeshProgram((v & kTexturedVariant) != 0, (v & kEdgedVariant) != 0, error);
        if (p.program == 0) {
            DeletePrograms(out);
            out = {};
            return false;
        }
        // A uniform that the variant does not use, such as `uEdge` without EDGED, gets location
        // -1. GL silently ignores uploads to -1, so the same upload code can serve each variant.
        p.viewProj = glGetUniformLocation(p.program, "uViewProj");
        p.cameraPos = glGetUniformLocation(p.program, "uCameraPos");
        p.lightDir = glGetUniformLocation(p.program, "uLightDir");
        p.lightColor = glGetUniformLocation(p.program, "uLightColor");
        p.ambient = glGetUniformLocation(p.program, "uAmbient");
        p.color = glGetUniformLocation(p.program, "uColor");
        p.emission = glGetUniformLocation(p.program, "uEmission");
        p.unlit = glGetUniformLocation(p.program, "uUnlit");
        p.uvTransform = glGetUniformLocation(p.program, "uUvTransform");
        p.tex = glGetUniformLocation(p.program, "uTex");
        p.toneRange = glGetUniformLocation(p.program, "uToneRange");
        p.toneLow = glGetUniformLocation(p.program, "uToneLow");
        p.edge = glGetUniformLocation(p.program, "uEdge");
    }
    out.ui = LinkOverlayProgram(error);
    // The mesh programs all exist by now, so they have to go too.
    if (out.ui == 0) {
        DeletePrograms(out);
        out = {};
        return false;
    }
    out.uu.screen = glGetUniformLocation(out.ui, "uScreen");
    out.uu.tex = glGetUniformLocation(out.ui, "uTex");
    return true;
}

// Skips entries that are 0, which lets it clean up a partly filled set. The struct is const and
// keeps its stale names, so a caller that goes on using it must reset it, as LinkPrograms does.
void GlRenderer::DeletePrograms(const Programs& programs) {
    for (const MeshProgram& p : programs.mesh)
        if (p.program != 0) glDeleteProgram(p.program);
    if (programs.ui != 0) glDeleteProgram(programs.ui);
}

}  // namespace engine::detail
