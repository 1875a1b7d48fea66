// Browser smoke test of the libraries scripts/web-deps builds: one check per library the game
// links, each using it the way the game does. Every check prints a line to the page's console
// ("web-smoke: <name> ok ..." or "web-smoke: <name> FAILED ..."), and the last line is
// "web-smoke: ok" only when all of them passed.
#include <AL/al.h>
#include <AL/alc.h>
#include <GLES3/gl3.h>
#include <SDL.h>
#include <SDL_ttf.h>
#include <btBulletDynamicsCommon.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <spng.h>
#include <sqlite3.h>
#include <zlib.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// Whether a check passed, and what it found or what went wrong.
struct Outcome {
    // Decides the word printed and the failure count in main.
    bool passed;
    // Printed in parentheses after the verdict, for a pass as well as a failure.
    std::string detail;
};

Outcome Pass(std::string detail) {
    return {true, std::move(detail)};
}
Outcome Fail(std::string detail) {
    return {false, std::move(detail)};
}

// A GLES 3.0 context through SDL on WebGL 2, cleared to a colour that is read back.
Outcome CheckGl() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return Fail(std::string("SDL_Init: ") + SDL_GetError());
    // The attributes have to be set before the window is created, because SDL uses them when it
    // chooses the window's GL configuration.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_Window* window = SDL_CreateWindow("web-smoke", SDL_WINDOWPOS_UNDEFINED,
                                          SDL_WINDOWPOS_UNDEFINED, 64, 64, SDL_WINDOW_OPENGL);
    if (window == nullptr) return Fail(std::string("SDL_CreateWindow: ") + SDL_GetError());
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context == nullptr) return Fail(std::string("SDL_GL_CreateContext: ") + SDL_GetError());
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // glGetString returns null when it fails, and building a std::string from null is undefined,
    // so a placeholder stands in and then fails the prefix test.
    std::string text = version != nullptr ? version : "(none)";
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    // It accepts any 3.x version and rejects ES 2.
    if (text.rfind("OpenGL ES 3.", 0) != 0) return Fail("not a GLES 3 context: " + text);
    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    std::array<unsigned char, 4> pixel{};
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    // The clear colour times 255: 0.2 gives 51, 0.4 gives 102, 0.6 gives 153, and alpha 1.0 gives
    // 255.
    const std::array<int, 4> want{51, 102, 153, 255};
    for (std::size_t i = 0; i < 4; ++i) {
        // Both operands are ints by the time they are subtracted, so a pixel darker than wanted
        // gives a negative difference instead of wrapping. A rounding error of up to 2 per channel
        // is accepted.
        if (std::abs(pixel[i] - want[i]) > 2) {
            return Fail("cleared pixel reads back as " + std::to_string(pixel[0]) + "," +
                        std::to_string(pixel[1]) + "," + std::to_string(pixel[2]) + "," +
                        std::to_string(pixel[3]));
        }
    }
    // The swap comes after the read-back because the back buffer's contents are not guaranteed
    // once it has been presented.
    SDL_GL_SwapWindow(window);
    return Pass(text + ", SDL " + std::to_string(SDL_MAJOR_VERSION) + "." +
                std::to_string(SDL_MINOR_VERSION) + "." + std::to_string(SDL_PATCHLEVEL));
}

// Runs SQL and collects the first column of each row.
bool Query(sqlite3* db, const char* sql, std::vector<std::string>& rows, std::string& error) {
    // The lambda captures nothing, so it converts to the C callback SQLite expects, and the vector
    // travels through the void pointer. It runs once per result row; SQL nulls arrive as null
    // pointers and are stored as the text "NULL". Returning 0 lets the query go on.
    auto collect = [](void* out, int, char** values, char**) {
        static_cast<std::vector<std::string>*>(out)->push_back(values[0] ? values[0] : "NULL");
        return 0;
    };
    char* message = nullptr;
    // Rows are appended, never cleared, so a caller reusing the vector has to empty it first.
    // Several statements in one string run in order, and their rows land in the same vector.
    if (sqlite3_exec(db, sql, collect, &rows, &message) == SQLITE_OK) return true;
    error = std::string(sql) + ": " + (message ? message : "?");
    // SQLite allocated the message, so it must be released with SQLite's own function, after its
    // text has been copied into error.
    sqlite3_free(message);
    return false;
}

// The save file's table in an in-memory database.
Outcome CheckSqliteMemory() {
    sqlite3* db = nullptr;
    if (sqlite3_open(":memory:", &db) != SQLITE_OK) return Fail("cannot open :memory:");
    // Closes the database on every return below.
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> guard(db, sqlite3_close);
    std::vector<std::string> rows;
    std::string error;
    // The value column has no declared type, so 42 stays an integer and value + 1 gives 43, which
    // the callback receives as the text "43". The CREATE and INSERT yield no rows, leaving exactly
    // one.
    const char* sql =
        "CREATE TABLE prefs(name TEXT PRIMARY KEY, type TEXT NOT NULL, value NOT NULL);"
        "INSERT INTO prefs VALUES ('level', 'int', 42);"
        "SELECT value + 1 FROM prefs WHERE name = 'level';";
    if (!Query(db, sql, rows, error)) return Fail(error);
    if (rows != std::vector<std::string>{"43"}) return Fail("unexpected query result");
    return Pass(std::string("SQLite ") + sqlite3_libversion());
}

// The game keeps its database in WAL mode; in the browser the file lives in Emscripten's
// in-memory file system.
Outcome CheckSqliteWal() {
    // A file left by an earlier run would already hold table t and make the CREATE TABLE below
    // fail.
    std::remove("/tmp/smoke.sqlite3");
    sqlite3* db = nullptr;
    if (sqlite3_open("/tmp/smoke.sqlite3", &db) != SQLITE_OK) return Fail("cannot open file");
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> guard(db, sqlite3_close);
    std::vector<std::string> rows;
    std::string error;
    if (!Query(db, "PRAGMA journal_mode=WAL;", rows, error)) return Fail(error);
    // SQLite does not raise an error when it cannot switch to WAL; it returns the mode actually in
    // force as a row, so the row has to be compared. If there were no row, at(0) would throw, and
    // main reports that as a failure.
    if (rows != std::vector<std::string>{"wal"}) return Fail("journal mode is " + rows.at(0));
    // Query appends, so without this "wal" would stay in front of the next results.
    rows.clear();
    // Two of these statements return rows: the sum gives "7" and the integrity check gives "ok"
    // for a sound database, in that order.
    const char* sql =
        "CREATE TABLE t(v); BEGIN; INSERT INTO t VALUES (7); COMMIT;"
        "SELECT sum(v) FROM t; PRAGMA integrity_check;";
    if (!Query(db, sql, rows, error)) return Fail(error);
    if (rows != std::vector<std::string>{"7", "ok"}) return Fail("unexpected query result");
    return Pass("journal_mode=wal on MEMFS");
}

// A sphere falling for one second under gravity (no contact yet with the ground below).
Outcome CheckBullet() {
    // Locals are destroyed in reverse order, so the world goes before the solver, broadphase,
    // dispatcher and configuration it points to. Keep them declared ahead of it.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
    world.setGravity(btVector3(0, -9.81f, 0));
    btSphereShape shape(0.5f);
    btVector3 inertia(0, 0, 0);
    // Fills in the inertia the body needs to rotate: for a solid sphere 0.4 * mass * radius
    // squared, here 0.4 * 1 * 0.25 = 0.1 on each axis.
    shape.calculateLocalInertia(1.0f, inertia);
    btDefaultMotionState motion(btTransform(btQuaternion::getIdentity(), btVector3(0, 10, 0)));
    btRigidBody body(btRigidBody::btRigidBodyConstructionInfo(1.0f, &motion, &shape, inertia));
    world.addRigidBody(&body);
    // The frame time equals the fixed step and at most one substep is allowed, so each call
    // advances the world by one step, and 60 calls make one second.
    for (int i = 0; i < 60; ++i) world.stepSimulation(1.0f / 60.0f, 1, 1.0f / 60.0f);
    // Read from the body itself, not from the motion state, which Bullet may interpolate between
    // steps. The start height of 10 less a drop of 4.99 gives about 5.01, inside the accepted 4.9
    // to 5.1.
    const float y = body.getWorldTransform().getOrigin().getY();
    // The world holds a plain pointer to the body, and the body is destroyed first because it was
    // declared later, so it has to be taken out before the function ends.
    world.removeRigidBody(&body);
    // Semi-implicit Euler over 60 steps drops 9.81 * (60 * 61 / 2) / 3600 = 4.99 m.
    if (y < 4.9f || y > 5.1f) return Fail("sphere at y=" + std::to_string(y) + ", expected ~5.0");
    return Pass("sphere fell to y=" + std::to_string(y));
}

// MD5 the way the store computes its check texts: through an explicitly fetched EVP_MD.
Outcome CheckMd5() {
    EVP_MD* md = EVP_MD_fetch(nullptr, "MD5", nullptr);
    // The fetch returns null when no loaded provider offers MD5, as can happen in a build without
    // the older digests.
    if (md == nullptr) return Fail("EVP_MD_fetch(MD5) failed");
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    const int done = EVP_Digest("abc", 3, digest.data(), &length, md, nullptr);
    // A fetched digest is owned by the caller. Freeing it before the result is examined covers
    // both the failing and the passing return.
    EVP_MD_free(md);
    // The buffer has room for the largest digest, so length tells how much of it was filled: 16
    // bytes for MD5, which become 32 hex digits.
    if (done != 1 || length != 16) return Fail("EVP_Digest failed");
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        static const char* kDigits = "0123456789abcdef";
        // The high half of the byte goes first: 0x90 gives '9' from the shift and '0' from the
        // mask.
        hex += kDigits[digest[i] >> 4];
        hex += kDigits[digest[i] & 15];
    }
    if (hex != "900150983cd24fb0d6963f7d28e17f72") return Fail("MD5(abc) = " + hex);
    return Pass("MD5(abc) = " + hex + ", " + OpenSSL_version(OPENSSL_VERSION));
}

// A 2x1 RGBA picture: one opaque red pixel, one half-transparent blue one.
constexpr unsigned char kTinyPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
    0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0xf4,
    0x22, 0x7f, 0x8a, 0x00, 0x00, 0x00, 0x0e, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8,
    0xcf, 0xc0, 0x00, 0x42, 0x0d, 0x00, 0x0f, 0x7a, 0x03, 0x7e, 0x77, 0xe9, 0x7f, 0x97, 0x00,
    0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

Outcome CheckPng() {
    // Ties the decoder context to this scope, so every early return below frees it.
    std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> ctx(spng_ctx_new(0), spng_ctx_free);
    if (!ctx) return Fail("spng_ctx_new failed");
    int error = spng_set_png_buffer(ctx.get(), kTinyPng, sizeof kTinyPng);
    std::size_t size = 0;
    // Asked only if setting the buffer worked, so the single test below reports whichever call
    // failed first. For 2x1 pixels at 4 bytes each the size is 8.
    if (error == 0) error = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size);
    if (error != 0) return Fail(spng_strerror(error));
    std::vector<unsigned char> pixels(size);
    error = spng_decode_image(ctx.get(), pixels.data(), size, SPNG_FMT_RGBA8, 0);
    if (error != 0) return Fail(spng_strerror(error));
    // The blue pixel keeps its full 255 beside an alpha of 128, so the decoder must return
    // straight, not premultiplied, colour. Comparing vectors checks the length as well.
    if (pixels != std::vector<unsigned char>{255, 0, 0, 255, 0, 0, 255, 128}) {
        return Fail("decoded pixels differ");
    }
    return Pass("2x1 RGBA decoded, zlib " + std::string(zlibVersion()));
}

// A glyph of the packed font, rendered by SDL2_ttf through FreeType.
Outcome CheckTtf() {
    if (TTF_Init() != 0) return Fail(std::string("TTF_Init: ") + TTF_GetError());
    TTF_Font* font = TTF_OpenFont("/font.ttf", 32);
    if (font == nullptr) return Fail(std::string("TTF_OpenFont: ") + TTF_GetError());
    SDL_Surface* glyph = TTF_RenderGlyph32_Blended(font, 'A', SDL_Color{255, 255, 255, 255});
    // The rendered surface owns its pixels, so the font can be closed now, ahead of the null test,
    // and both outcomes release it.
    TTF_CloseFont(font);
    if (glyph == nullptr) return Fail(std::string("TTF_RenderGlyph32: ") + TTF_GetError());
    int inked = 0;
    SDL_LockSurface(glyph);
    for (int y = 0; y < glyph->h; ++y) {
        // The pitch is the row length in bytes and may include padding, so rows are found through
        // it and not through the width. Dividing by 4 turns bytes into 32-bit pixels.
        const auto* row = static_cast<const Uint32*>(glyph->pixels) + y * glyph->pitch / 4;
        for (int x = 0; x < glyph->w; ++x) {
            // Blended text keeps the glyph's coverage in the alpha channel, which the mask and
            // shift bring down to 0 to 255. Only pixels covered by more than about half count: 200
            // does, 128 does not.
            if ((row[x] & glyph->format->Amask) >> glyph->format->Ashift > 128) ++inked;
        }
    }
    SDL_UnlockSurface(glyph);
    // Taken before the surface is freed, since the message below still needs the dimensions.
    const std::string size = std::to_string(glyph->w) + "x" + std::to_string(glyph->h);
    SDL_FreeSurface(glyph);
    // A blank or nearly blank surface is still a successful render to SDL_ttf, so the ink is
    // counted to show that a shape was really drawn.
    if (inked < 50) return Fail("glyph 'A' has only " + std::to_string(inked) + " inked pixels");
    return Pass("glyph 'A' " + size + " with " + std::to_string(inked) + " inked pixels");
}

// The game reads its data files with nlohmann-json and relies on C++ exceptions for errors.
Outcome CheckJsonAndExceptions() {
    const auto doc = nlohmann::json::parse(R"({"events": [{"t": 0.5, "type": "down"}]})");
    // at() throws on a missing key or index instead of inserting one, so a wrongly parsed document
    // ends up as a failure in main.
    if (doc.at("events").at(0).at("type") != "down") return Fail("parsed the wrong value");
    try {
        (void)nlohmann::json::parse("{broken");
    } catch (const nlohmann::json::parse_error&) {
        // Getting here takes both the parser's rejection of the text and working exception
        // unwinding in the build. Any other exception type passes this handler and is caught in
        // main.
        return Pass("parse error caught");
    }
    return Fail("a parse error was not thrown");
}

// Emscripten's own OpenAL (Web Audio): a device, a context and a source.
Outcome CheckOpenAl() {
    ALCdevice* device = alcOpenDevice(nullptr);
    if (device == nullptr) return Fail("alcOpenDevice failed");
    ALCcontext* context = alcCreateContext(device, nullptr);
    // The null test comes first, so only a real context is ever made current.
    if (context == nullptr || alcMakeContextCurrent(context) != ALC_TRUE) {
        alcCloseDevice(device);
        return Fail("no OpenAL context");
    }
    ALuint source = 0;
    alGenSources(1, &source);
    // AL calls act on the current context, so this has to run before the teardown below. The
    // verdict is kept in a flag and reported only after everything is released.
    const bool made = alGetError() == AL_NO_ERROR && alIsSource(source) == AL_TRUE;
    // Copied into a string here, because the text belongs to the library and is used after the
    // context is gone.
    std::string vendor = reinterpret_cast<const char*>(alGetString(AL_VERSION));
    alDeleteSources(1, &source);
    // The order matters: a context should not be destroyed while current, and a device cannot be
    // closed while it still has contexts.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
    if (!made) return Fail("alGenSources failed");
    return Pass("OpenAL " + vendor);
}

}  // namespace

int main() {
    // The checks run and print in this order, and each name is the label in its console line.
    const std::vector<std::pair<const char*, std::function<Outcome()>>> checks = {
        {"gl", CheckGl},
        {"sqlite", CheckSqliteMemory},
        {"sqlite-wal", CheckSqliteWal},
        {"bullet", CheckBullet},
        {"md5", CheckMd5},
        {"png", CheckPng},
        {"ttf", CheckTtf},
        {"json", CheckJsonAndExceptions},
        {"openal", CheckOpenAl},
    };
    int failed = 0;
    for (const auto& [name, check] : checks) {
        // Holds no usable verdict until either the check or the handler below assigns it, which
        // happens before it is read.
        Outcome outcome;
        try {
            // An exception counts as a failure of this one check only, so the remaining checks
            // still run and print their lines.
            outcome = check();
        } catch (const std::exception& e) {
            outcome = Fail(std::string("threw: ") + e.what());
        }
        if (!outcome.passed) ++failed;
        std::printf("web-smoke: %s %s (%s)\n", name, outcome.passed ? "ok" : "FAILED",
                    outcome.detail.c_str());
    }
    if (failed == 0) {
        std::printf("web-smoke: ok\n");
    } else {
        std::printf("web-smoke: FAILED (%d of %zu checks)\n", failed, checks.size());
    }
    // Pushes out buffered text so that the final verdict line reaches the console.
    std::fflush(stdout);
    // The exit status is 0 even when checks fail; the verdict is carried by the last printed line.
    return 0;
}
