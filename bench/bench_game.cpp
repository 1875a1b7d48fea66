// Game figures on the real main scene, frame by frame:
//
//   hold frame, no enemies    one simulated frame as the game runs it (input, UI, physics,
//                             game logic, haptics, the headless renderer's camera work, the
//                             store commit; nothing drawn) while a press is held and the
//                             cylinder grows, on the largest picture with its enemies taken
//                             off the field
//   hold frame, three enemies the same with a firing enemy (a salvo in flight), a caterpillar
//                             and a following enemy on the field
//   restart                   from the restart request to the end of the first frame of the
//                             reloaded level
//   64x64 hold frame, restart the hold frame without enemies and the restart on the 64x64
//                             benchmark picture (bench/fixtures/pictures, not a level: the
//                             largest size the game loads), the main scene built from that
//                             folder instead of the shipped pictures
//   start-up                  the real popfill binary in a window (offscreen driver): process
//                             start to the end of its first frame, and its peak resident
//                             memory while a level is being played
//
//   bench_game [--popfill PATH] [--assets DIR] [--fixtures DIR] [--frames N] [benchmark flags]
//
// --popfill (or $POPFILL_BINARY) names the game binary; by default the popfill next to this
// executable. --assets (or $POPFILL_ASSETS) names the data folder; by default the source
// tree's assets/. --fixtures names the folder of the 64x64 picture (index.json and its PNG);
// by default the source tree's bench/fixtures/pictures. --frames sets how many frames each
// frame-time figure measures (default 3000). Every frame of the frame figures advances 1/60 s of
// game time; each one is timed on its own with a steady clock, and the median and the 99th
// percentile are reported both as benchmark counters (median_ms, p99_ms) and on standard output
// with their targets. BENCH_GAME_DEBUG=1 prints how each hold ended (state, fill ratio, cubes
// filled / counted).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "BenchPictures.h"
#include "BenchStats.h"
#include "app/GameRuntime.h"
#include "engine/input/ScriptedInputBackend.h"
#include "engine/log/Log.h"
#include "engine/render/Camera.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "game/core/EncryptedPlayerPrefs.h"
#include "game/core/EventManager.h"
#include "game/core/GameManager.h"
#include "game/enemies/EnemyFireScript.h"
#include "game/enemies/EnemyTirtilScript.h"
#include "game/playfield/InputController.h"
#include "game/scene/MainScene.h"
#include "game/ui/FirstTimeHints.h"
#include "game/ui/UserInterface.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr float kFrameDt = 1.0f / 60.0f;
// Safety cap on one hold: a hold normally ends well before (the picture fills or an enemy
// wins); the cap only keeps a broken scene from looping for ever.
constexpr int kMaxHoldFrames = 20000;
// Frames after a level load before the first press: past the cubes' colour read (0.1 s).
constexpr int kSettleFrames = 12;

fs::path gAssets;    // --assets
fs::path gPopfill;   // --popfill
int gFrames = 3000;  // --frames

/// A folder of level pictures and the level of its largest picture.
struct Board {
    fs::path pictures;  // holds index.json
    int level = -1;     // picture index, found from index.json
    int side = 0;
    std::string name;
};
Board gShipped;  // the largest of the shipped level pictures
Board gLarge;    // the 64x64 benchmark picture (--fixtures)

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

using bench::Summarise;
using Summary = bench::Spread;

const char* Verdict(bool ok) {
    return ok ? "ok" : "MISSED";
}

fs::path ExecutableDir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path{} : exe.parent_path();
}

// ---------------------------------------------------------------------------------------
// The game as the scene tests run it (app::GameRuntime, the game's own set-up): the real main
// scene with every engine system of the game, the headless renderer (the cameras and the
// virtual-camera blends run; nothing is drawn), scripted input, the recording ad, analytics
// and rumble clients and an in-memory store.

class Game {
public:
    Game(const fs::path& assets, const fs::path& pictures)
        : runtime_(clients_.clients(), [this, assets, pictures](engine::Scene& s) {
              game::BuildMainScene(s, game::SceneData{assets, level_}, pictures, &decoded_);
          }) {
        game::EncryptedPlayerPrefs::SetKeySource(assets / "config" / "store_keys.json");
        game::EncryptedPlayerPrefs::InstallKeys();
    }
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    engine::Engine& engine() { return runtime_.engine(); }
    engine::Scene& scene() { return runtime_.scene(); }
    engine::ScriptedInputBackend& input() { return clients_.input; }

    /// Stores `level` as the saved one (after the first start) and builds the scene.
    void Load(int level) {
        level_ = level;
        game::EncryptedPlayerPrefs::SetInt("game_count", 1);
        game::EncryptedPlayerPrefs::SetInt("level", level);
        // A returning player: no first-time enemy card takes the first press.
        game::FirstTimeHints::MarkEnemyCardsSeen();
        runtime_.LoadFirstScene();
    }
    void Frame() { runtime_.Frame(kFrameDt); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }

    /// Presses at the screen point over `world` (as the main camera shows it now).
    void PressOver(const engine::Vec3& world) {
        engine::Camera* cam = engine::Camera::main();
        if (cam == nullptr) throw std::runtime_error("the main scene has no camera");
        const engine::Vec3 p = cam->WorldToScreenPoint(world);
        pressAt_ = {p.x, p.y};
        clients_.input.DownAt(pressAt_);
    }
    void Release() { clients_.input.UpAt(pressAt_); }

    /// A press is held in play and the cylinder grows.
    static bool Holding() {
        const game::InputController* ic = game::InputController::ins;
        return game::EventManager::ins != nullptr &&
               game::EventManager::ins->currentState == game::GameState::game && ic != nullptr &&
               ic->isClicked && ic->canDie;
    }

private:
    std::optional<int> level_;
    game::PictureCache decoded_;  // kept between builds, as the game's own scene builder does
    app::RecordingClients clients_;
    app::GameRuntime runtime_;
    engine::Vec2 pressAt_{};
};

/// Root objects whose name contains "Ammo" (projectiles are roots; a fresh clone is
/// "EnemyAmmo(Clone)" until its first frame names it "Ammo").
int CountAmmo(const engine::Scene& scene) {
    int n = 0;
    for (const engine::Transform* t : scene.roots())
        if (t->gameObject().name.find("Ammo") != std::string::npos &&
            !t->gameObject().destroyQueued())
            ++n;
    return n;
}

/// Takes the level table's enemies off the field (they go at the end of the next frame).
void RemoveTableEnemies(engine::Scene& scene) {
    game::GameManager* gm = game::GameManager::instance;
    if (gm == nullptr || !gm->enemyParent)
        throw std::runtime_error("the main scene has no enemy parent");
    for (int i = 0; i < gm->enemyParent->childCount(); ++i)
        engine::Destroy(gm->enemyParent->GetChild(i).gameObject());
    for (engine::Transform* t : scene.roots())
        if (t->gameObject().name.find("Ammo") != std::string::npos)
            engine::Destroy(t->gameObject());
}

engine::GameObject& Place(const engine::Ref<engine::GameObject>& tmpl, const engine::Vec3& at,
                          const char* kind) {
    game::GameManager* gm = game::GameManager::instance;
    if (!tmpl || !gm->enemyParent)
        throw std::runtime_error(std::string("the main scene has no ") + kind + " enemy template");
    engine::GameObject& e =
        engine::Instantiate(*tmpl, at, engine::Quat::Identity(), gm->enemyParent.get());
    e.SetActive(true);
    return e;
}

/// The three heaviest enemies, placed the way the level manager places them: a firing enemy
/// (a salvo every 1.5 s), a caterpillar (head, body, tail) and a following enemy.
void PlaceHeavyEnemies() {
    game::GameManager* gm = game::GameManager::instance;
    engine::GameObject& fire = Place(gm->enemy_fire, {8.5f, 0.8f, 8.5f}, "firing");
    if (auto* f = fire.GetComponent<game::EnemyFireScript>()) f->fireTime = 1.0f;
    const engine::Vec3 snakeAt{10.5f, 0.8f, -6.5f};
    engine::GameObject& head = Place(gm->enemy_snake_0, snakeAt, "caterpillar");
    engine::GameObject& body = Place(gm->enemy_snake_1, snakeAt, "caterpillar");
    engine::GameObject& tail = Place(gm->enemy_snake_2, snakeAt, "caterpillar");
    if (auto* s = head.GetComponent<game::EnemyTirtilScript>())
        s->Init(body.transform(), tail.transform(), 1.5f);
    Place(gm->enemy_follow, {-6.5f, 0.8f, 11.5f}, "following");
}

struct HoldRun {
    std::vector<double> ms;         // frames counted in the figure
    std::vector<double> allHoldMs;  // every hold frame (with enemies: also those without ammo)
    int holds = 0, lostHolds = 0, wonHolds = 0;
    long ammoFrames = 0, ammoSum = 0;
    int ammoMax = 0;
};

/// Plays holds on the largest picture of `board` until `frames` frames are counted. Each cycle
/// builds the level, lets it start, swaps the enemies, presses over `pressAt` and times every frame
/// that begins with the press held and the cylinder growing. With `needAmmo`, only frames that
/// begin with a projectile in flight count (the others are kept in allHoldMs).
HoldRun RunHolds(Game& g, const Board& board, bool withEnemies, const engine::Vec3& pressAt,
                 int frames) {
    HoldRun run;
    while (static_cast<int>(run.ms.size()) < frames) {
        g.Load(board.level);
        // Start places the picture and the table's enemies; the cubes read their colours
        // 0.1 s in, and the walls leave the grid then. A press before that would count the
        // walls as cells to fill (the level could not be won), so the press waits for it.
        g.Frames(2);
        RemoveTableEnemies(g.scene());
        g.Frames(kSettleFrames);
        if (withEnemies) {
            PlaceHeavyEnemies();
            g.Frames(2);  // the first salvo leaves
        }
        g.PressOver(pressAt);
        g.Frame();  // the press starts the level and the cylinder at once
        if (!Game::Holding())
            throw std::runtime_error("the press over the picture did not start a hold (level " +
                                     std::to_string(board.level) + ")");
        ++run.holds;
        for (int i = 0;
             i < kMaxHoldFrames && Game::Holding() && static_cast<int>(run.ms.size()) < frames;
             ++i) {
            const int ammo = withEnemies ? CountAmmo(g.scene()) : 0;
            const auto t0 = Clock::now();
            g.Frame();
            const double ms = Ms(Clock::now() - t0);
            run.allHoldMs.push_back(ms);
            if (!withEnemies || ammo > 0) run.ms.push_back(ms);
            if (ammo > 0) {
                ++run.ammoFrames;
                run.ammoSum += ammo;
                run.ammoMax = std::max(run.ammoMax, ammo);
            }
        }
        const game::GameState st =
            game::EventManager::ins ? game::EventManager::ins->currentState : game::GameState::menu;
        if (std::getenv("BENCH_GAME_DEBUG"))
            std::printf("hold end: state %d ratio %.4f modifier %.2f cubes %.0f/%.0f\n",
                        static_cast<int>(st), game::GameManager::instance->screenFillRatio,
                        game::InputController::ins->increaseModifier,
                        game::GameManager::instance->levelCurrentCubeCounter,
                        game::GameManager::instance->levelTotalCubeCounter);
        if (st == game::GameState::fail) ++run.lostHolds;
        if (st == game::GameState::done) ++run.wonHolds;
        g.Release();
        g.Frames(2);
    }
    return run;
}

void ReportFrames(benchmark::State& state, const char* title, const HoldRun& run,
                  double medianTarget, double p99Target, bool withEnemies) {
    const Summary s = Summarise(run.ms);
    state.counters["median_ms"] = s.median;
    state.counters["p99_ms"] = s.p99;
    state.counters["worst_ms"] = s.worst;
    state.counters["frames"] = static_cast<double>(run.ms.size());
    state.counters["holds"] = run.holds;
    std::printf("%s: %zu frames of %d holds (%d won, %d lost), 1/60 s each\n", title, run.ms.size(),
                run.holds, run.wonHolds, run.lostHolds);
    std::printf(
        "  median %.3f ms (target <= %.2f: %s)   p99 %.3f ms (target <= %.2f: %s)   worst %.3f "
        "ms\n",
        s.median, medianTarget, Verdict(s.median <= medianTarget), s.p99, p99Target,
        Verdict(s.p99 <= p99Target), s.worst);
    if (withEnemies) {
        const Summary all = Summarise(run.allHoldMs);
        const double meanAmmo =
            run.ammoFrames ? static_cast<double>(run.ammoSum) / run.ammoFrames : 0;
        state.counters["ammo_in_flight"] = meanAmmo;
        std::printf(
            "  projectiles in flight in the counted frames: %.1f on average, at most %d; "
            "all %zu hold frames: median %.3f ms, p99 %.3f ms\n",
            meanAmmo, run.ammoMax, run.allHoldMs.size(), all.median, all.p99);
    }
    std::fflush(stdout);
}

/// A frame during a hold on the largest picture of `board` without enemies.
void HoldFrameNoEnemies(benchmark::State& state, const Board& board, const char* title,
                        double medianTarget, double p99Target) {
    for (auto _ : state) {
        Game g(gAssets, board.pictures);
        const HoldRun run = RunHolds(g, board, false, {0.5f, 0.5f, 0.5f}, gFrames);
        ReportFrames(state, title, run, medianTarget, p99Target, false);
        state.SetIterationTime(std::accumulate(run.ms.begin(), run.ms.end(), 0.0) / 1000.0);
    }
}

// 1. A frame during a hold on the largest shipped picture without enemies.
void BM_HoldFrameNoEnemies(benchmark::State& state) {
    HoldFrameNoEnemies(state, gShipped, "hold frame, no enemies", 0.25, 0.5);
}

// 1b. The same on the 64x64 picture.
void BM_HoldFrame64(benchmark::State& state) {
    HoldFrameNoEnemies(state, gLarge, "hold frame on the 64x64 picture, no enemies", 0.5, 1.0);
}

// 2. The same with a firing enemy, a caterpillar and a following enemy; the press far from them.
void BM_HoldFrameThreeEnemies(benchmark::State& state) {
    for (auto _ : state) {
        Game g(gAssets, gShipped.pictures);
        const HoldRun run = RunHolds(g, gShipped, true, {-9.5f, 0.5f, -9.5f}, gFrames);
        ReportFrames(state, "hold frame, firing + caterpillar + following enemy, salvo in flight",
                     run, 0.3, 0.6, true);
        state.SetIterationTime(std::accumulate(run.ms.begin(), run.ms.end(), 0.0) / 1000.0);
    }
}

/// Restart: UserInterface::Restart (what the restart button does: the interstitial pacing and
/// SceneManager::LoadScene(0)) during a hold, to the end of the first frame of the new level.
/// The request is made between frames, so the figure holds the rest of the frame it was made in
/// (one ordinary frame), the reload at its end and the first frame of the reloaded level.
void Restart(benchmark::State& state, const Board& board) {
    constexpr int kRuns = 40;
    for (auto _ : state) {
        Game g(gAssets, board.pictures);
        std::vector<double> ms;
        for (int r = 0; r < kRuns; ++r) {
            g.Load(board.level);
            g.Frames(kSettleFrames);
            g.PressOver({0.5f, 0.5f, 0.5f});
            g.Frames(40);  // popped cubes and a cylinder on the field
            if (game::UserInterface::ins == nullptr)
                throw std::runtime_error("the main scene has no user interface");
            const auto t0 = Clock::now();
            game::UserInterface::ins->Restart();
            g.Frame();  // the reload happens at the end of this frame
            g.Frame();  // the first frame of the reloaded level
            ms.push_back(Ms(Clock::now() - t0));
            if (game::EventManager::ins == nullptr ||
                game::EventManager::ins->currentState != game::GameState::menu)
                throw std::runtime_error(
                    "the restart did not bring the level back to its start screen");
            g.Release();
            g.Frame();
        }
        const Summary s = Summarise(ms);
        state.counters["median_ms"] = s.median;
        state.counters["worst_ms"] = s.worst;
        std::printf(
            "restart to the end of the first frame of the reloaded level (%s, %dx%d), %d runs:\n",
            board.name.c_str(), board.side, board.side, kRuns);
        std::printf("  median %.2f ms, worst %.2f ms (target <= 30: %s)\n", s.median, s.worst,
                    Verdict(s.worst <= 30.0));
        std::fflush(stdout);
        state.SetIterationTime(s.median / 1000.0);
    }
}

// 3. Restart on the largest shipped picture.
void BM_Restart(benchmark::State& state) {
    Restart(state, gShipped);
}

// 3b. Restart on the 64x64 picture.
void BM_Restart64(benchmark::State& state) {
    Restart(state, gLarge);
}

// ---------------------------------------------------------------------------------------
// 4. The real binary.

struct ChildRun {
    bool ok = false;
    double firstFrameMs = -1;  // spawn to the scene dump's creation (right after the last frame)
    double exitMs = -1;        // spawn to exit
    long peakRssKb = 0;        // ru_maxrss
    std::string error;
};

/// Runs `popfill args...` with the scene dump in `dir`, watching `dir` for the dump to be
/// created: the game opens it right after its last frame, before tearing anything down.
ChildRun RunPopfill(const std::vector<std::string>& args, const fs::path& dir,
                    const std::string& dumpName) {
    ChildRun out;
    int fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (fd < 0) {
        out.error = std::string("inotify: ") + std::strerror(errno);
        return out;
    }
    if (inotify_add_watch(fd, dir.c_str(), IN_CREATE) < 0) {
        out.error = "cannot watch " + dir.string() + ": " + std::strerror(errno);
        close(fd);
        return out;
    }
    std::vector<std::string> all{gPopfill.string()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (dir / "stderr.txt").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const auto t0 = Clock::now();
    int rc = posix_spawn(&pid, gPopfill.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        out.error = "cannot start " + gPopfill.string() + ": " + std::strerror(rc);
        close(fd);
        return out;
    }
    int status = 0;
    rusage ru{};
    bool exited = false;
    alignas(inotify_event) char buf[4096];
    while (!exited) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 2) > 0) {
            const auto now = Clock::now();
            ssize_t n = read(fd, buf, sizeof buf);
            for (ssize_t off = 0; off < n;) {
                const auto* ev = reinterpret_cast<const inotify_event*>(buf + off);
                if (ev->len > 0 && dumpName == ev->name && out.firstFrameMs < 0)
                    out.firstFrameMs = Ms(now - t0);
                off += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
            }
        }
        pid_t w = wait4(pid, &status, WNOHANG, &ru);
        if (w == pid) {
            exited = true;
            out.exitMs = Ms(Clock::now() - t0);
        } else if (w < 0) {
            out.error = std::string("wait4: ") + std::strerror(errno);
            close(fd);
            return out;
        }
        if (Ms(Clock::now() - t0) > 120000) {
            kill(pid, SIGKILL);
            wait4(pid, &status, 0, &ru);
            out.error = "popfill did not stop within 120 s";
            close(fd);
            return out;
        }
    }
    close(fd);
    out.peakRssKb = ru.ru_maxrss;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::ifstream err(dir / "stderr.txt");
        std::string text((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
        out.error = "popfill failed (status " +
                    std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) +
                    "): " + text.substr(0, 400);
        return out;
    }
    if (out.firstFrameMs < 0) {
        out.error = "popfill wrote no scene dump";
        return out;
    }
    out.ok = true;
    return out;
}

bool DumpHasTag(const nlohmann::json& objects, const std::string& tag) {
    if (!objects.is_array()) return false;
    for (const auto& o : objects) {
        if (o.value("tag", std::string{}) == tag && o.value("active", false)) return true;
        if (o.contains("children") && DumpHasTag(o["children"], tag)) return true;
    }
    return false;
}

void BM_Startup(benchmark::State& state) {
    constexpr int kRuns = 7;
    for (auto _ : state) {
        if (!fs::exists(gPopfill)) {
            state.SkipWithError(
                ("no game binary at " + gPopfill.string() + " (--popfill PATH)").c_str());
            return;
        }
        char tmpl[] = "/tmp/bench_game.XXXXXX";
        if (mkdtemp(tmpl) == nullptr) {
            state.SkipWithError("cannot make a temporary folder");
            return;
        }
        const fs::path tmp = tmpl;
        std::vector<double> first, exits;
        std::string error;
        // Run -1 warms the file cache and the GL driver's caches; it is not counted.
        for (int r = -1; r < kRuns && error.empty(); ++r) {
            const fs::path data = tmp / ("run" + std::to_string(r + 1));
            fs::create_directories(data);
            ChildRun c = RunPopfill({"--frames", "1", "--nosound", "--ads", "off", "--data-dir",
                                     data.string(), "--dump-scene", (data / "dump.json").string()},
                                    data, "dump.json");
            if (!c.ok) error = c.error;
            if (r < 0) continue;
            first.push_back(c.firstFrameMs);
            exits.push_back(c.exitMs);
        }
        // Memory while playing: a press held over the picture for two seconds of game time,
        // then a release; the dump confirms the level was running with its cylinder.
        ChildRun level;
        bool inLevel = false;
        if (error.empty()) {
            const fs::path data = tmp / "level";
            fs::create_directories(data);
            {
                std::ofstream rep(data / "hold.json");
                // A fresh data folder meets the level's enemies for the first time: the
                // first tap dismisses their card (or, without one, starts the level).
                rep << R"({"events": [{"t": 0.1, "type": "down", "x": 0.5, "y": 0.5},)"
                    << R"( {"t": 0.15, "type": "up", "x": 0.5, "y": 0.5},)"
                    << R"( {"t": 0.2, "type": "down", "x": 0.5, "y": 0.5},)"
                    << R"( {"t": 30.0, "type": "up", "x": 0.5, "y": 0.5}]})" << '\n';
            }
            level = RunPopfill(
                {"--frames", "900", "--nosound", "--ads", "off", "--level",
                 std::to_string(gShipped.level + 1), "--replay", (data / "hold.json").string(),
                 "--data-dir", data.string(), "--dump-scene", (data / "dump.json").string()},
                data, "dump.json");
            if (!level.ok) error = level.error;
            std::ifstream d(data / "dump.json");
            nlohmann::json dump = nlohmann::json::parse(d, nullptr, false);
            inLevel = !dump.is_discarded() &&
                      DumpHasTag(dump.value("objects", nlohmann::json::array()), "cylinder");
        }
        std::error_code ec;
        fs::remove_all(tmp, ec);
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
        const Summary f = Summarise(first), e = Summarise(exits);
        const double rssMb = static_cast<double>(level.peakRssKb) / 1024.0;
        state.counters["first_frame_ms"] = f.median;
        state.counters["first_frame_worst_ms"] = f.worst;
        state.counters["exit_ms"] = e.median;
        state.counters["peak_rss_mb"] = rssMb;
        const char* driver = std::getenv("SDL_VIDEODRIVER");
        std::printf(
            "popfill process start to the end of its first frame (%s video driver), %d runs:\n",
            driver ? driver : "default", kRuns);
        std::printf(
            "  median %.1f ms, worst %.1f ms (target <= 300: %s); to exit after that frame: median "
            "%.1f ms\n",
            f.median, f.worst, Verdict(f.worst <= 300.0), e.median);
        std::printf(
            "  peak resident memory playing level %d (900 frames, %s): %.1f MB (target <= 150: "
            "%s)\n",
            gShipped.level + 1,
            inLevel ? "a hold under way at the end" : "NO cylinder in the final scene", rssMb,
            Verdict(rssMb <= 150.0));
        std::fflush(stdout);
        state.SetIterationTime(f.median / 1000.0);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("SDL_VIDEODRIVER") == nullptr && std::getenv("DISPLAY") == nullptr &&
        std::getenv("WAYLAND_DISPLAY") == nullptr)
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (const char* env = std::getenv("POPFILL_BINARY"); env != nullptr && *env != '\0')
        gPopfill = env;
    if (const char* env = std::getenv("POPFILL_ASSETS"); env != nullptr && *env != '\0')
        gAssets = env;
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--popfill" && i + 1 < argc) {
            gPopfill = argv[++i];
        } else if (a == "--assets" && i + 1 < argc) {
            gAssets = argv[++i];
        } else if (a == "--fixtures" && i + 1 < argc) {
            gLarge.pictures = argv[++i];
        } else if (a == "--frames" && i + 1 < argc) {
            gFrames = std::max(100, std::atoi(argv[++i]));
        } else if (a == "--help") {
            std::printf(
                "usage: bench_game [--popfill PATH] [--assets DIR] [--fixtures DIR] [--frames N] "
                "[benchmark flags]\n");
            return 0;
        } else {
            rest.push_back(argv[i]);
        }
    }
    if (gPopfill.empty()) gPopfill = ExecutableDir() / "popfill";
    if (gAssets.empty()) gAssets = POPFILL_ASSETS_DIR;
    if (gLarge.pictures.empty())
        gLarge.pictures = fs::path(POPFILL_BENCH_FIXTURES_DIR) / "pictures";
    gShipped.pictures = gAssets / "pictures";

    for (Board* board : {&gShipped, &gLarge}) {
        try {
            board->level = bench::LargestPictureLevel(board->pictures, board->side, board->name);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "bench_game: %s\n", e.what());
            return 1;
        }
    }
    std::printf("largest picture: %s, %dx%d cells, level index %d; game log lines are hidden\n",
                gShipped.name.c_str(), gShipped.side, gShipped.side, gShipped.level);
    std::printf("64x64 figures: %s, %dx%d cells, from %s\n", gLarge.name.c_str(), gLarge.side,
                gLarge.side, gLarge.pictures.c_str());
    engine::Logger::SetEchoToStderr(false);

    int rc = static_cast<int>(rest.size());
    benchmark::Initialize(&rc, rest.data());
    if (benchmark::ReportUnrecognizedArguments(rc, rest.data())) return 2;
    for (auto* b :
         {benchmark::RegisterBenchmark("BM_HoldFrameNoEnemies", BM_HoldFrameNoEnemies),
          benchmark::RegisterBenchmark("BM_HoldFrameThreeEnemies", BM_HoldFrameThreeEnemies),
          benchmark::RegisterBenchmark("BM_Restart", BM_Restart),
          benchmark::RegisterBenchmark("BM_HoldFrame64", BM_HoldFrame64),
          benchmark::RegisterBenchmark("BM_Restart64", BM_Restart64),
          benchmark::RegisterBenchmark("BM_Startup", BM_Startup)})
        b->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
