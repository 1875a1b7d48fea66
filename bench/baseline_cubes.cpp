// The bare program bench_window sets the game against: SDL2 and OpenGL 3.3 only, no engine.
// It draws the cubes of the game's board as the game shows them when a hold starts (the same
// mesh, instance matrices and colours, the same camera, light and background, read from a
// file bench_window writes from the game's own scene) with the same lighting and face borders
// the game's cube shader works out, in one instanced call. It opens the same window (size,
// flags, vsync request) and throttles frames the way the game's window does (one GL fence
// per frame, never more than one frame in flight), and writes the same frame report.
//
//   baseline_cubes --scene FILE --resolution WxH --frames N [--report FILE] [--screenshot PPM]
//
// --screenshot writes the last frame as a binary PPM picture (to set beside the game's).
// The report (also from $POPFILL_FRAME_REPORT) has one line "<CLOCK_MONOTONIC ns> 1" per
// frame shown, the first one stamped once the GPU has finished it.
#include <epoxy/gl.h>

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Holds all the data one run draws: LoadScene fills it once from the text file, Upload copies the
// mesh, the instances and the uniform values to the GPU, and the frame loop in main then draws,
// swaps and takes a time stamp for each frame. After Upload only `background` is still read from
// it, as the clear colour. Draw relies on the program and vertex array that Upload leaves bound,
// so the order is context, LoadScene, Upload, loop. The stamps stay in memory until the last frame
// and are written to the report after it.
struct Scene {
    float background[3] = {};
    // Column by column, as GL expects: Upload passes it on without transposing.
    float viewProj[16] = {};
    float camera[3] = {}, lightDir[3] = {}, lightColor[3] = {}, ambient[3] = {};
    // toneRange is a start height and a factor: with {2, 0.5} a cube at height 3 is raised (3 - 2)
    // * 0.5 = 0.5 and one at height 4 or more is 1. toneLow gives the saturation and the
    // brightness of dark and of light colours at raised 0. edge is the border's width in uv, its
    // softness in pixels, its grey level and its strength.
    float toneRange[2] = {}, toneLow[3] = {}, edge[4] = {};
    std::vector<float> vertices;  // position 3, normal 3, uv 2
    std::vector<unsigned> indices;
    std::vector<float> instances;  // model matrix 16, colour 3
};
// The sums of the layouts above: 3 + 3 + 2 = 8 and 16 + 3 = 19. LoadScene sizes the arrays with
// them and Upload takes its strides from them, while the attribute offsets and shader locations
// are written out by hand, so a new layout has to change all of these together.
constexpr int kFloatsPerVertex = 8, kFloatsPerInstance = 19;

// Reads one `key` followed by `n` numbers, split by any white space. On false `out` may already be
// partly overwritten, so the caller has to drop the whole scene.
bool ReadFloats(std::istream& in, const char* key, float* out, int n) {
    std::string word;
    if (!(in >> word) || word != key) return false;
    for (int i = 0; i < n; ++i)
        if (!(in >> out[i])) return false;
    return true;
}

/// Reads the file bench_window writes; false with `error` when it is not one.
bool LoadScene(const char* file, Scene& s, std::string& error) {
    // A file that cannot be opened leaves the stream failed, so it ends in the same message as a
    // wrong first word.
    std::ifstream in(file);
    std::string magic;
    if (!(in >> magic) || magic != "popfill-cubes") {
        error = std::string(file) + " is not a cube scene";
        return false;
    }
    // The keys must stand in the file in just this order: && stops at the first one that does not
    // match, and nothing after it is read.
    bool ok =
        ReadFloats(in, "background", s.background, 3) &&
        ReadFloats(in, "viewproj", s.viewProj, 16) && ReadFloats(in, "camera", s.camera, 3) &&
        ReadFloats(in, "light", s.lightDir, 3) && ReadFloats(in, "lightcolor", s.lightColor, 3) &&
        ReadFloats(in, "ambient", s.ambient, 3) && ReadFloats(in, "tonerange", s.toneRange, 2) &&
        ReadFloats(in, "tonelow", s.toneLow, 3) && ReadFloats(in, "edge", s.edge, 4);
    std::string word;
    std::size_t vertexCount = 0, indexCount = 0, instanceCount = 0;
    ok = ok && (in >> word >> vertexCount >> indexCount) && word == "mesh";
    if (ok) {
        s.vertices.resize(vertexCount * kFloatsPerVertex);
        s.indices.resize(indexCount);
        for (float& v : s.vertices) ok = ok && static_cast<bool>(in >> v);
        // An index has to name a vertex that was read; a larger one would make the GPU fetch past
        // the end of the vertex buffer. With 24 vertices the highest index accepted is 23.
        for (unsigned& i : s.indices) ok = ok && static_cast<bool>(in >> i) && i < vertexCount;
    }
    ok = ok && (in >> word >> instanceCount) && word == "instances" && instanceCount > 0;
    if (ok) {
        s.instances.resize(instanceCount * kFloatsPerInstance);
        for (float& v : s.instances) ok = ok && static_cast<bool>(in >> v);
    }
    // An index count of 0 passes the loops above without a failure, so the empty mesh is caught
    // here.
    if (!ok || s.indices.empty()) error = std::string(file) + " is damaged or cut short";
    // The result hangs on `error` alone, so the caller must pass it in empty.
    return error.empty();
}

// The game's cube shading (engine/render/GlShaders.cpp, the edged variant) with the colour
// taken per instance: wrapped Lambert, a faint rim and the height tone per vertex, the face
// border per pixel.
const char* kVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;
layout(location = 7) in vec3 aColor;
uniform mat4 uViewProj;
uniform vec3 uCameraPos, uLightDir, uLightColor, uAmbient;
uniform vec2 uToneRange;
uniform vec3 uToneLow;
out vec3 vLit;
out vec2 vFaceUv;
void main() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    mat3 m = mat3(model);
    mat3 cof = mat3(cross(m[1], m[2]), cross(m[2], m[0]), cross(m[0], m[1]));
    vec3 n = cof * aNormal * (dot(m[0], cof[0]) < 0.0 ? -1.0 : 1.0);
    float len = length(n);
    n = len > 1e-12 ? n / len : vec3(0.0, 1.0, 0.0);
    float diffuse = max((dot(n, -uLightDir) + 0.25) / 1.25, 0.0);
    vec3 toEye = normalize(uCameraPos - world.xyz);
    float edge = 1.0 - max(dot(n, toEye), 0.0);
    edge *= edge;
    vec3 light = uAmbient + uLightColor * diffuse + vec3(edge * edge * 0.12);
    float raised = clamp((aModel3.y - uToneRange.x) * uToneRange.y, 0.0, 1.0);
    vec3 tone = mix(uToneLow, vec3(1.0), raised);
    float luma = dot(aColor, vec3(0.2126, 0.7152, 0.0722));
    vLit = mix(vec3(luma), aColor, tone.x) * mix(tone.y, tone.z, luma) * light;
    vFaceUv = aUv;
    gl_Position = uViewProj * world;
}
)";
// d is the distance to the nearest side of the face in uv, 0 at the side and 0.5 in the middle.
// The border is half mixed in at d = uEdge.x, and fwidth scales the ramp to the screen so that it
// stays equally soft at any distance. With uEdge.x = 0.05 and a ramp of 0.02, d = 0.04 gives about
// 1 and d = 0.06 about 0. The 1e-5 keeps the divisor above zero where d does not change.
const char* kFragment = R"(#version 330 core
in vec3 vLit;
in vec2 vFaceUv;
uniform vec4 uEdge;
out vec4 fragColor;
void main() {
    vec2 e = min(vFaceUv, 1.0 - vFaceUv);
    float d = min(e.x, e.y);
    float border = clamp((uEdge.x - d) / (fwidth(d) * uEdge.y + 1e-5) + 0.5, 0.0, 1.0);
    fragColor = vec4(clamp(mix(vLit, vec3(uEdge.z), border * uEdge.w), 0.0, 1.0), 1.0);
}
)";

// Returns 0 on failure, which GL never uses as a shader's name, and prints the driver's log, cut
// to 1023 characters.
GLuint Compile(GLenum kind, const char* source) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (ok == GL_FALSE) {
        char log[1024] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        std::fprintf(stderr, "baseline_cubes: shader: %s\n", log);
        return 0;
    }
    return s;
}

struct Gl {
    GLuint program = 0, vao = 0, buffers[3] = {};
    GLsizei indexCount = 0, instanceCount = 0;
};

// Needs a current context. Builds the program, sets the uniforms once, since camera and light do
// not change during a run, and records the buffer layout in the vertex array.
bool Upload(const Scene& s, Gl& gl) {
    GLuint vs = Compile(GL_VERTEX_SHADER, kVertex), fs = Compile(GL_FRAGMENT_SHADER, kFragment);
    if (vs == 0 || fs == 0) return false;
    gl.program = glCreateProgram();
    glAttachShader(gl.program, vs);
    glAttachShader(gl.program, fs);
    glLinkProgram(gl.program);
    // The shaders are still attached, so this only marks them; GL frees them together with the
    // program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    // glUniform* writes to the program in use, so this comes before the uniforms. A program that
    // failed to link raises a GL error here, which the check at the end picks up.
    glUseProgram(gl.program);
    // A name the linked program does not use gives -1, and glUniform* ignores that location
    // without an error.
    auto at = [&](const char* name) { return glGetUniformLocation(gl.program, name); };
    glUniformMatrix4fv(at("uViewProj"), 1, GL_FALSE, s.viewProj);
    glUniform3fv(at("uCameraPos"), 1, s.camera);
    glUniform3fv(at("uLightDir"), 1, s.lightDir);
    glUniform3fv(at("uLightColor"), 1, s.lightColor);
    glUniform3fv(at("uAmbient"), 1, s.ambient);
    glUniform2fv(at("uToneRange"), 1, s.toneRange);
    glUniform3fv(at("uToneLow"), 1, s.toneLow);
    glUniform4fv(at("uEdge"), 1, s.edge);

    glGenVertexArrays(1, &gl.vao);
    glBindVertexArray(gl.vao);
    glGenBuffers(3, gl.buffers);
    glBindBuffer(GL_ARRAY_BUFFER, gl.buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(s.vertices.size() * sizeof(float)), s.vertices.data(),
                 GL_STATIC_DRAW);
    // 8 floats make 32 bytes per vertex, with the attributes at bytes 0, 12 and 24. Each pointer
    // call records the buffer bound to GL_ARRAY_BUFFER at that moment, so the vertex buffer must
    // still be bound here.
    const GLsizei stride = kFloatsPerVertex * sizeof(float);
    for (GLuint a = 0; a < 3; ++a) {
        static const GLint sizes[] = {3, 3, 2};
        static const int offsets[] = {0, 3, 6};
        glEnableVertexAttribArray(a);
        glVertexAttribPointer(a, sizes[a], GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offsets[a] * sizeof(float)));
    }
    // This binding is stored in the vertex array, which must stay bound meanwhile; the draw call
    // finds its indices through it.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gl.buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(s.indices.size() * sizeof(unsigned)),
                 s.indices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, gl.buffers[2]);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(s.instances.size() * sizeof(float)),
                 s.instances.data(), GL_STATIC_DRAW);
    // 76 bytes per cube: four matrix columns at 0, 16, 32 and 48, then the colour at 64, whose 12
    // bytes end the record.
    const GLsizei istride = kFloatsPerInstance * sizeof(float);
    for (GLuint a = 0; a < 5; ++a) {
        glEnableVertexAttribArray(3 + a);
        glVertexAttribPointer(3 + a, a < 4 ? 4 : 3, GL_FLOAT, GL_FALSE, istride,
                              reinterpret_cast<const void*>(a * 4 * sizeof(float)));
        // Steps these attributes once per cube instead of once per vertex.
        glVertexAttribDivisor(3 + a, 1);
    }
    gl.indexCount = static_cast<GLsizei>(s.indices.size());
    gl.instanceCount = static_cast<GLsizei>(s.instances.size() / kFloatsPerInstance);
    // GL keeps an error until it is asked for, so one check covers the calls above.
    return glGetError() == GL_NO_ERROR;
}

void Draw(const Scene& s, const Gl& gl, int w, int h) {
    glViewport(0, 0, w, h);
    // glClear obeys the depth mask, so depth writes must be on before it.
    glDepthMask(GL_TRUE);
    glClearColor(s.background[0], s.background[1], s.background[2], 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Clockwise triangles count as front faces, the reverse of GL's default; without this line
    // culling would drop the other side of each cube.
    glFrontFace(GL_CW);
    glDrawElementsInstanced(GL_TRIANGLES, gl.indexCount, GL_UNSIGNED_INT, nullptr,
                            gl.instanceCount);
}

// On Linux steady_clock reads CLOCK_MONOTONIC, so the stamps can be compared with those of other
// processes on the same machine.
std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

/// The back buffer as a binary PPM, rows from the top.
bool SavePpm(const char* file, int w, int h) {
    std::vector<unsigned char> rgb(static_cast<std::size_t>(w) * h * 3);
    // By default GL pads each row to a multiple of 4 bytes. At width 541 a row has 1623 bytes and
    // would take 1624, running past the end of `rgb`.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    std::FILE* out = std::fopen(file, "wb");
    if (out == nullptr) {
        std::fprintf(stderr, "baseline_cubes: cannot write %s\n", file);
        return false;
    }
    std::fprintf(out, "P6\n%d %d\n255\n", w, h);
    // GL's first row is the bottom one and a PPM starts at the top, so the rows go out last to
    // first.
    for (int y = h - 1; y >= 0; --y)
        std::fwrite(&rgb[static_cast<std::size_t>(y) * w * 3], 1, static_cast<std::size_t>(w) * 3,
                    out);
    // Buffered bytes may only reach the disk on closing, so a full disk can show up here.
    return std::fclose(out) == 0;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: baseline_cubes --scene FILE --resolution WxH --frames N "
                 "[--report FILE] [--screenshot PPM]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const char* sceneFile = nullptr;
    // Read before the arguments, so that --report wins over the environment.
    const char* reportFile = std::getenv("POPFILL_FRAME_REPORT");
    const char* screenshot = nullptr;
    int width = 540, height = 960, frames = 300;
    // Options come in pairs. A last one without its value is not visited here, but it makes argc
    // even, which the check below turns into the usage text.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--scene") == 0)
            sceneFile = argv[i + 1];
        else if (std::strcmp(argv[i], "--report") == 0)
            reportFile = argv[i + 1];
        else if (std::strcmp(argv[i], "--screenshot") == 0)
            screenshot = argv[i + 1];
        else if (std::strcmp(argv[i], "--frames") == 0)
            frames = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--resolution") != 0 ||
                 std::sscanf(argv[i + 1], "%dx%d", &width, &height) != 2)
            return Usage();
    }
    // atoi gives 0 for text that is no number, so a bad --frames ends here too.
    if (sceneFile == nullptr || argc % 2 == 0 || frames < 1 || width < 1 || height < 1)
        return Usage();

    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "baseline_cubes: %s\n", SDL_GetError());
        return 1;
    }
    // The game's window: a 3.3 core context, 24-bit depth and 8-bit stencil, no multisampled
    // surface, resizable, HiDPI-aware, vsync asked for.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    // SDL uses the attributes set above when it creates the window and the context, so they have
    // to come first.
    SDL_Window* window = SDL_CreateWindow(
        "baseline", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
        SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_SHOWN);
    SDL_GLContext context = window != nullptr ? SDL_GL_CreateContext(window) : nullptr;
    if (context == nullptr) {
        std::fprintf(stderr, "baseline_cubes: %s\n", SDL_GetError());
        return 1;
    }
    // A driver that refuses vsync gets immediate swaps.
    if (SDL_GL_SetSwapInterval(1) != 0) SDL_GL_SetSwapInterval(0);

    Scene scene;
    std::string error;
    Gl gl;
    // Upload runs only after a good load, so an empty `error` means that the upload failed.
    if (!LoadScene(sceneFile, scene, error) || !Upload(scene, gl)) {
        std::fprintf(stderr, "baseline_cubes: %s\n",
                     error.empty() ? "the cubes could not be uploaded" : error.c_str());
        return 1;
    }
    int w = 0, h = 0;
    // In pixels, which can be more than the requested size on a HiDPI screen; the viewport and the
    // screenshot both need pixels.
    SDL_GL_GetDrawableSize(window, &w, &h);

    std::vector<std::int64_t> shown;
    // Room for all the stamps up front keeps reallocation out of the measured loop.
    shown.reserve(static_cast<std::size_t>(frames));
    GLsync inFlight = nullptr;
    for (int f = 0; f < frames; ++f) {
        SDL_Event e;
        // Events are taken off the queue and dropped, so a request to close the window does not
        // shorten the run.
        while (SDL_PollEvent(&e) != 0) {
        }
        Draw(scene, gl, w, h);
        // Has to come before the swap, after which the back buffer's content is undefined. The
        // read waits for the GPU, so it lengthens the last frame's time.
        if (screenshot != nullptr && f == frames - 1 && !SavePpm(screenshot, w, h)) return 1;
        SDL_GL_SwapWindow(window);
        // As the game's window: a fence per frame, and a wait for the one before.
        GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        // Frame 5 waits here for the fence of frame 4; frame 0 has none to wait for. The flush bit
        // sends pending commands off, as an unsent fence could never signal, and the wait gives up
        // after one second.
        if (inFlight != nullptr) {
            glClientWaitSync(inFlight, GL_SYNC_FLUSH_COMMANDS_BIT, 1'000'000'000);
            glDeleteSync(inFlight);
        }
        inFlight = fence;
        // Later stamps follow only the wait for the frame before, so they can precede the end of
        // their own frame's GPU work.
        if (f == 0) glFinish();
        shown.push_back(NowNs());
    }
    if (inFlight != nullptr) glDeleteSync(inFlight);

    // A variable that is set but empty counts as no report.
    if (reportFile != nullptr && *reportFile != '\0') {
        std::FILE* out = std::fopen(reportFile, "w");
        if (out == nullptr) {
            std::fprintf(stderr, "baseline_cubes: cannot write %s\n", reportFile);
            return 1;
        }
        std::fprintf(out, "# baseline_cubes frame report: CLOCK_MONOTONIC ns per frame shown\n");
        for (std::int64_t t : shown) std::fprintf(out, "%lld 1\n", static_cast<long long>(t));
        std::fclose(out);
    }
    // GL objects can only be deleted while their context is current, so the context goes after
    // them, then the window, then SDL.
    glDeleteProgram(gl.program);
    glDeleteBuffers(3, gl.buffers);
    glDeleteVertexArrays(1, &gl.vao);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
