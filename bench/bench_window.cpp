// The real game in its window against a bare program that draws the same cubes:
//
//   frame rate      the real popfill binary at 1080 × 1920 (SDL's offscreen driver, so swaps
//                   never wait for a display), --fixed-step, a replay that holds a press on the
//                   largest picture, and baseline_cubes (SDL2 + OpenGL, the board's cubes as the
//                   game shows them when the hold starts, with the same camera and shading),
//                   run alternately A B A B; frames per second of the hold frames of each, and
//                   the ratio game / baseline (target >= 0.90); then the same with both pinned
//                   to two cores (as taskset -c 0,1)
//   first frame     process start to the first frame drawn, game / baseline (target <= 1.2)
//   peak memory     peak resident memory of the game during the hold / the baseline's (<= 1.10)
//   idle menu       CPU the game takes at the first level's menu (its hand and hints animate)
//                   in a 540 × 960 window whose swaps do not wait (target <= 15% of one core)
//
//   bench_window [--popfill PATH] [--baseline PATH] [--assets DIR] [--rounds N] [--frames N]
//                [--only fps,pinned,startup,idle] [--keep]
//
// --keep leaves the work folder in /tmp: each run's frame report and standard error, the
// replay and the baseline's cube scene.
// Both programs write a frame report (POPFILL_FRAME_REPORT, see src/app/FrameReport.h): when
// each frame was shown on the clock every process shares, and which frames the hold covered.
// The first 10 counted frames of each run warm the shader caches and are left out. Each figure
// ends with a line "RESULT<tab>figure<tab>median<tab>p99<tab>target<tab>baseline<tab>ratio<tab>
// pass|miss" that scripts/bench collects.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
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
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "BenchPictures.h"
#include "BenchStats.h"
#include "app/GameRuntime.h"
#include "engine/log/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "game/core/EncryptedPlayerPrefs.h"
#include "game/scene/MainScene.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using bench::Summarise;

constexpr int kWarmFrames = 10;
constexpr const char* kResolution = "1080x1920";
// Where the replay holds: the lower left of the board, where the largest picture's enemies
// take longest to reach the growing shape (about nine seconds with --seed 7).
constexpr double kHoldX = 0.12, kHoldY = 0.3;

struct Settings {
    fs::path popfill, baseline, assets, work;
    int rounds = 3;
    int frames = 420;  // per game run; the hold starts about ten frames in
    int level = -1;    // index of the largest picture
    std::vector<std::string> only;
    bool keep = false;  // leave the work folder (reports, the cube scene, stderr of each run)
    bool Wants(const std::string& part) const {
        return only.empty() || std::find(only.begin(), only.end(), part) != only.end();
    }
};

std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

fs::path ExecutableDir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path{} : exe.parent_path();
}

// ---------------------------------------------------------------------------------------
// The baseline's cubes, taken from the game's own scene (headless) once its level is shown.

void PutFloats(std::ostream& out, const char* key, std::initializer_list<float> values) {
    out << key;
    for (float v : values) out << ' ' << v;
    out << '\n';
}

/// Writes the board's cubes (every renderer of the cell mesh), the camera, the light and the
/// cube shading of the level `level` as baseline_cubes reads them.
void WriteCubeScene(const Settings& s, const fs::path& file) {
    game::EncryptedPlayerPrefs::SetKeySource(s.assets / "config" / "store_keys.json");
    game::EncryptedPlayerPrefs::InstallKeys();
    app::RecordingClients clients;
    app::GameRuntime runtime(clients.clients(), [&](engine::Scene& scene) {
        game::BuildMainScene(scene, game::SceneData{s.assets, s.level});
    });
    runtime.LoadFirstScene();
    for (int i = 0; i < 20; ++i) runtime.Frame(1.0f / 60.0f);  // colours read, walls raised

    const engine::Camera* cam = engine::Camera::main();
    const engine::Light* light = engine::Light::main();
    if (cam == nullptr || light == nullptr)
        throw std::runtime_error("the main scene has no camera or no light");
    std::vector<const engine::MeshRenderer*> cubes;
    for (const engine::MeshRenderer* r : engine::MeshRenderer::liveRenderers())
        if (r->mesh() && r->mesh()->name == "Cell" && r->sharedMaterial()) cubes.push_back(r);
    if (cubes.empty()) throw std::runtime_error("the main scene shows no cubes");
    const engine::Vec3 eye = cam->transform().position();
    const engine::Vec3 along = cam->transform().forward();
    auto depth = [&](const engine::MeshRenderer* r) {
        return engine::Dot(r->transform().position() - eye, along);
    };
    std::sort(cubes.begin(), cubes.end(), [&](auto* a, auto* b) { return depth(a) < depth(b); });

    // The cube materials differ in colour only; the tone and the border are the board's.
    const engine::Material& m = *cubes.front()->sharedMaterial();
    const auto& tone = m.heightTone;
    const auto& edge = m.edgeShade;
    std::ofstream out(file);
    out << "popfill-cubes\n";
    const engine::Color bg = cam->backgroundColor;
    PutFloats(out, "background", {bg.r, bg.g, bg.b});
    out << "viewproj";
    for (float v : cam->viewProjectionMatrix().m) out << ' ' << v;
    out << '\n';
    PutFloats(out, "camera", {eye.x, eye.y, eye.z});
    const engine::Vec3 dir = light->direction();
    PutFloats(out, "light", {dir.x, dir.y, dir.z});
    const float li = std::max(light->intensity, 0.0f);
    PutFloats(out, "lightcolor", {light->color.r * li, light->color.g * li, light->color.b * li});
    const engine::Color& amb = engine::RenderSettings::ambientLight;
    PutFloats(out, "ambient", {amb.r, amb.g, amb.b});
    const bool toned = tone.highY > tone.lowY;
    PutFloats(out, "tonerange", {toned ? tone.lowY : 0, toned ? 1 / (tone.highY - tone.lowY) : 0});
    PutFloats(out, "tonelow",
              {toned ? tone.saturation : 1, toned ? tone.darkBrightness : 1,
               toned ? tone.brightness : 1});
    const float amount = std::clamp(edge.amount, -1.0f, 1.0f);
    PutFloats(out, "edge", {edge.width, 2.0f, amount > 0 ? 1.0f : 0.0f, std::fabs(amount)});
    const engine::Mesh& mesh = *cubes.front()->mesh();
    out << "mesh " << mesh.positions.size() << ' ' << mesh.indices.size() << '\n';
    for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
        const auto &p = mesh.positions[i], &n = mesh.normals[i];
        const auto& uv = mesh.uvs[i];
        out << p.x << ' ' << p.y << ' ' << p.z << ' ' << n.x << ' ' << n.y << ' ' << n.z << ' '
            << uv.x << ' ' << uv.y << '\n';
    }
    for (std::uint32_t i : mesh.indices) out << i << ' ';
    out << "\ninstances " << cubes.size() << '\n';
    for (const engine::MeshRenderer* r : cubes) {
        for (float v : r->transform().localToWorldMatrix().m) out << v << ' ';
        const engine::Color c = r->sharedMaterial()->color;
        out << c.r << ' ' << c.g << ' ' << c.b << '\n';
    }
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

// ---------------------------------------------------------------------------------------
// Child processes.

struct Run {
    std::string error;
    std::int64_t spawnNs = 0;
    struct Frame {
        std::int64_t ns;
        bool counted;
    };
    std::vector<Frame> frames;
    long peakRssKb = 0;
    double cpuPercent = 0;  // idle runs only
};

struct Child {
    pid_t pid = 0;
    std::int64_t spawnNs = 0;
    std::string error;
};

Child Start(const std::vector<std::string>& args, const std::vector<std::string>& env,
            const fs::path& errFile) {
    Child c;
    std::vector<std::string> all = args;
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> vars = env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string v = *e;
        const std::string key = v.substr(0, v.find('=') + 1);
        const bool overridden = std::any_of(vars.begin(), vars.end(), [&](const std::string& o) {
            return o.compare(0, key.size(), key) == 0;
        });
        if (!overridden) vars.push_back(v);
    }
    std::vector<char*> envp;
    for (auto& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    c.spawnNs = NowNs();
    const int rc = posix_spawn(&c.pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) c.error = std::string("cannot start ") + argv[0] + ": " + std::strerror(rc);
    return c;
}

/// Waits for the child; its peak memory into `run`, or an error naming what went wrong.
void Finish(const Child& c, const fs::path& errFile, Run& run) {
    int status = 0;
    rusage ru{};
    if (wait4(c.pid, &status, 0, &ru) != c.pid) {
        run.error = std::string("wait4: ") + std::strerror(errno);
        return;
    }
    run.peakRssKb = ru.ru_maxrss;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::ifstream err(errFile);
        std::string text((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
        run.error = "the run failed (status " +
                    std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) +
                    "): " + text.substr(text.size() > 600 ? text.size() - 600 : 0);
    }
}

/// Runs a program that writes a frame report and reads the report back.
Run RunReported(const std::vector<std::string>& args, const fs::path& dir) {
    Run run;
    const fs::path report = dir / "frames.txt", err = dir / "stderr.txt";
    fs::remove(report);
    Child c =
        Start(args, {"SDL_VIDEODRIVER=offscreen", "POPFILL_FRAME_REPORT=" + report.string()}, err);
    if (!c.error.empty()) {
        run.error = c.error;
        return run;
    }
    run.spawnNs = c.spawnNs;
    Finish(c, err, run);
    std::ifstream in(report);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        long long ns = 0;
        int counted = 0;
        if (fields >> ns >> counted) run.frames.push_back({ns, counted != 0});
    }
    if (run.error.empty() && run.frames.empty()) run.error = "no frame report from " + args[0];
    return run;
}

Run RunGame(const Settings& s, const fs::path& dir, int frames) {
    fs::create_directories(dir / "data");
    return RunReported(
        {s.popfill.string(), "--fixed-step", "--seed", "7", "--resolution", kResolution, "--level",
         std::to_string(s.level + 1), "--replay", (s.work / "hold.json").string(), "--frames",
         std::to_string(frames), "--data-dir", (dir / "data").string()},
        dir);
}

Run RunBaseline(const Settings& s, const fs::path& dir, int frames) {
    fs::create_directories(dir);
    return RunReported({s.baseline.string(), "--scene", (s.work / "cubes.txt").string(),
                        "--resolution", kResolution, "--frames", std::to_string(frames)},
                       dir);
}

/// Frame times (ms) of the counted frames, each from the frame shown before it, past the
/// warm-up.
std::vector<double> CountedFrameMs(const Run& run) {
    std::vector<double> ms;
    int seen = 0;
    for (std::size_t k = 1; k < run.frames.size(); ++k) {
        if (!run.frames[k].counted) continue;
        if (++seen <= kWarmFrames) continue;
        ms.push_back(static_cast<double>(run.frames[k].ns - run.frames[k - 1].ns) / 1e6);
    }
    return ms;
}

double Median(std::vector<double> v) {
    return Summarise(std::move(v)).median;
}

std::string Fixed(double v, int digits, const char* unit = "") {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f%s", digits, v, unit);
    return buf;
}

void Result(const std::string& figure, const std::string& median, const std::string& p99,
            const std::string& target, const std::string& baseline, const std::string& ratio,
            bool pass) {
    std::printf("RESULT\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n", figure.c_str(), median.c_str(), p99.c_str(),
                target.c_str(), baseline.c_str(), ratio.c_str(), pass ? "pass" : "miss");
    std::fflush(stdout);
}

void Fail(const std::string& figure, const std::string& target, const std::string& why) {
    std::printf("  %s: %s\n", figure.c_str(), why.c_str());
    Result(figure, "-", "-", target, "-", "-", false);
}

/// Restricts this process (and so every child it starts from now on) to CPUs 0 and 1, or
/// gives the old set back.
class Pin {
public:
    Pin() {
        sched_getaffinity(0, sizeof old_, &old_);
        cpu_set_t two;
        CPU_ZERO(&two);
        CPU_SET(0, &two);
        CPU_SET(1, &two);
        ok_ = sched_setaffinity(0, sizeof two, &two) == 0;
    }
    ~Pin() { sched_setaffinity(0, sizeof old_, &old_); }
    bool ok() const { return ok_; }

private:
    cpu_set_t old_{};
    bool ok_ = false;
};

/// The frame-rate figure: A B A B, then the fps of each from the mean of its hold frames.
void FrameRate(const Settings& s, bool pinned, std::vector<Run>& games, std::vector<Run>& bases) {
    const std::string figure = pinned ? "Game fps / baseline fps, 1080x1920, hold, cores 0-1"
                                      : "Game fps / baseline fps, 1080x1920, hold, all cores";
    std::unique_ptr<Pin> pin;
    if (pinned) {
        pin = std::make_unique<Pin>();
        if (!pin->ok()) return Fail(figure, ">= 0.90", "cannot pin to CPUs 0 and 1");
    }
    std::vector<double> gameFps, baseFps, gameMs, baseMs;
    for (int r = 0; r < s.rounds; ++r) {
        const std::string tag = (pinned ? "pinned" : "all") + std::to_string(r);
        Run g = RunGame(s, s.work / ("game-" + tag), s.frames);
        if (!g.error.empty()) return Fail(figure, ">= 0.90", "game: " + g.error);
        std::vector<double> gm = CountedFrameMs(g);
        if (gm.size() < 100)
            return Fail(figure, ">= 0.90",
                        "the hold lasted " + std::to_string(gm.size()) + " counted frames");
        // As many baseline frames as the game drew in all, so both run about as long.
        Run b = RunBaseline(s, s.work / ("base-" + tag), static_cast<int>(g.frames.size()));
        if (!b.error.empty()) return Fail(figure, ">= 0.90", "baseline: " + b.error);
        std::vector<double> bm = CountedFrameMs(b);
        gameFps.push_back(Summarise(gm).fps());
        baseFps.push_back(Summarise(bm).fps());
        std::printf("  round %d: game %.1f fps (%zu hold frames), baseline %.1f fps\n", r + 1,
                    gameFps.back(), gm.size(), baseFps.back());
        gameMs.insert(gameMs.end(), gm.begin(), gm.end());
        baseMs.insert(baseMs.end(), bm.begin(), bm.end());
        games.push_back(std::move(g));
        bases.push_back(std::move(b));
    }
    const bench::Spread g = Summarise(gameMs), b = Summarise(baseMs);
    const double ratio = Median(gameFps) / Median(baseFps);
    std::printf(
        "%s: game median %.2f ms, p99 %.2f ms, %.1f fps; baseline median %.2f ms, "
        "p99 %.2f ms, %.1f fps; ratio %.3f (target >= 0.90)\n",
        figure.c_str(), g.median, g.p99, Median(gameFps), b.median, b.p99, Median(baseFps), ratio);
    Result(figure, Fixed(g.median, 2, " ms"), Fixed(g.p99, 2, " ms"), ">= 0.90",
           Fixed(Median(baseFps), 1, " fps"), Fixed(ratio, 3), ratio >= 0.90);
}

/// First frame drawn after the process started, game and baseline alternately.
void FirstFrame(const Settings& s) {
    const std::string figure = "First interactive frame / baseline's, 1080x1920";
    std::vector<double> game, base;
    for (int r = -1; r < 7; ++r) {  // run -1 warms the file cache
        const std::string tag = "start" + std::to_string(r + 1);
        Run g = RunGame(s, s.work / ("game-" + tag), 1);
        if (!g.error.empty()) return Fail(figure, "<= 1.20", "game: " + g.error);
        Run b = RunBaseline(s, s.work / ("base-" + tag), 1);
        if (!b.error.empty()) return Fail(figure, "<= 1.20", "baseline: " + b.error);
        if (r < 0) continue;
        game.push_back(static_cast<double>(g.frames.front().ns - g.spawnNs) / 1e6);
        base.push_back(static_cast<double>(b.frames.front().ns - b.spawnNs) / 1e6);
    }
    const bench::Spread g = Summarise(game), b = Summarise(base);
    const double ratio = g.median / b.median;
    std::printf(
        "%s: game median %.1f ms (worst %.1f), baseline median %.1f ms (worst %.1f); "
        "ratio %.3f (target <= 1.2)\n",
        figure.c_str(), g.median, g.worst, b.median, b.worst, ratio);
    Result(figure, Fixed(g.median, 1, " ms"), Fixed(g.p99, 1, " ms"), "<= 1.20",
           Fixed(b.median, 1, " ms"), Fixed(ratio, 3), ratio <= 1.2);
}

void PeakMemory(const std::vector<Run>& games, const std::vector<Run>& bases) {
    const std::string figure = "Peak resident memory in play / baseline's, 1080x1920";
    if (games.empty() || bases.empty())
        return Fail(figure, "<= 1.10", "no frame-rate runs to take it from");
    std::vector<double> g, b;
    for (const Run& r : games) g.push_back(static_cast<double>(r.peakRssKb) / 1024.0);
    for (const Run& r : bases) b.push_back(static_cast<double>(r.peakRssKb) / 1024.0);
    const double ratio = Median(g) / Median(b);
    std::printf("%s: game median %.1f MB, baseline median %.1f MB; ratio %.3f (target <= 1.10)\n",
                figure.c_str(), Median(g), Median(b), ratio);
    Result(figure, Fixed(Median(g), 1, " MB"), Fixed(Summarise(g).worst, 1, " MB"), "<= 1.10",
           Fixed(Median(b), 1, " MB"), Fixed(ratio, 3), ratio <= 1.10);
}

/// utime + stime of `pid` in seconds, or -1.
double CpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {  // fields 14 and 15 (from 1)
        if (i == 14) utime = std::atoll(field.c_str());
        if (i == 15) stime = std::atoll(field.c_str());
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

/// CPU of the game sitting at the first level's menu, over five seconds after it settled.
void IdleMenu(const Settings& s) {
    const std::string figure = "CPU at the idle menu, 540x960, swaps not waiting";
    std::vector<double> percent;
    for (int r = 0; r < 3; ++r) {
        const fs::path dir = s.work / ("idle" + std::to_string(r));
        fs::create_directories(dir / "data");
        Child c = Start({s.popfill.string(), "--data-dir", (dir / "data").string()},
                        {"SDL_VIDEODRIVER=offscreen", "POPFILL_FRAME_REPORT="}, dir / "stderr.txt");
        if (!c.error.empty()) return Fail(figure, "<= 15%", c.error);
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        const double cpu0 = CpuSeconds(c.pid);
        const std::int64_t t0 = NowNs();
        std::this_thread::sleep_for(std::chrono::seconds(5));
        const double cpu1 = CpuSeconds(c.pid);
        const std::int64_t t1 = NowNs();
        kill(c.pid, SIGTERM);
        Run run;
        Finish(c, dir / "stderr.txt", run);
        if (cpu0 < 0 || cpu1 < 0) return Fail(figure, "<= 15%", "the game stopped early");
        if (!run.error.empty()) return Fail(figure, "<= 15%", run.error);
        percent.push_back(100.0 * (cpu1 - cpu0) / (static_cast<double>(t1 - t0) / 1e9));
        std::printf("  run %d: %.1f%% of one core\n", r + 1, percent.back());
    }
    const bench::Spread p = Summarise(percent);
    std::printf("%s: median %.1f%%, worst %.1f%% of one core (target <= 15%%)\n", figure.c_str(),
                p.median, p.worst);
    Result(figure, Fixed(p.median, 1, "%"), Fixed(p.worst, 1, "%"), "<= 15%", "-", "-",
           p.median <= 15.0);
}

void WriteReplay(const fs::path& file) {
    // A fresh data folder shows the level's first-time enemy cards: the first tap puts them
    // away (or, without them, starts the level); the second press is held to the end.
    std::ofstream out(file);
    out << "{\"events\": [{\"t\": 0.1, \"type\": \"down\", \"x\": " << kHoldX
        << ", \"y\": " << kHoldY << "}, {\"t\": 0.15, \"type\": \"up\", \"x\": " << kHoldX
        << ", \"y\": " << kHoldY << "}, {\"t\": 0.2, \"type\": \"down\", \"x\": " << kHoldX
        << ", \"y\": " << kHoldY << "}]}\n";
}

int Main(Settings& s) {
    int side = 0;
    std::string name;
    s.level = bench::LargestPictureLevel(s.assets / "pictures", side, name);
    char tmpl[] = "/tmp/bench_window.XXXXXX";
    if (mkdtemp(tmpl) == nullptr) throw std::runtime_error("cannot make a temporary folder");
    s.work = tmpl;
    WriteReplay(s.work / "hold.json");
    engine::Logger::SetEchoToStderr(false);
    WriteCubeScene(s, s.work / "cubes.txt");
    std::printf("largest picture: level %d; %d rounds of %d game frames; work folder %s\n",
                s.level + 1, s.rounds, s.frames, s.work.c_str());
    std::fflush(stdout);

    std::vector<Run> games, bases, pinnedGames, pinnedBases;
    if (s.Wants("fps")) FrameRate(s, false, games, bases);
    if (s.Wants("pinned")) FrameRate(s, true, pinnedGames, pinnedBases);
    if (s.Wants("startup")) FirstFrame(s);
    if (s.Wants("fps")) PeakMemory(games, bases);
    if (s.Wants("idle")) IdleMenu(s);
    if (!s.keep) {
        std::error_code ec;
        fs::remove_all(s.work, ec);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Settings s;
    if (const char* env = std::getenv("POPFILL_BINARY"); env != nullptr && *env != '\0')
        s.popfill = env;
    if (const char* env = std::getenv("POPFILL_ASSETS"); env != nullptr && *env != '\0')
        s.assets = env;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--popfill" && more) {
            s.popfill = argv[++i];
        } else if (a == "--baseline" && more) {
            s.baseline = argv[++i];
        } else if (a == "--assets" && more) {
            s.assets = argv[++i];
        } else if (a == "--rounds" && more) {
            s.rounds = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--frames" && more) {
            s.frames = std::max(150, std::atoi(argv[++i]));
        } else if (a == "--keep") {
            s.keep = true;
        } else if (a == "--only" && more) {
            std::stringstream parts(argv[++i]);
            for (std::string p; std::getline(parts, p, ',');) s.only.push_back(p);
        } else {
            std::fprintf(stderr,
                         "usage: bench_window [--popfill PATH] [--baseline PATH] [--assets DIR] "
                         "[--rounds N] [--frames N] [--only fps,pinned,startup,idle] [--keep]\n");
            return 2;
        }
    }
    if (s.popfill.empty()) s.popfill = ExecutableDir() / "popfill";
    if (s.baseline.empty()) s.baseline = ExecutableDir() / "baseline_cubes";
    if (s.assets.empty()) s.assets = POPFILL_ASSETS_DIR;
    try {
        return Main(s);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_window: %s\n", e.what());
        return 1;
    }
}
