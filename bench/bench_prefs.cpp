// Cost of the progress store on the hot path. A verified read runs before every game sound
// and haptic (every cube pop), so it has to stay well under a microsecond.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "engine/log/Log.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/prefs/SqlitePrefsStore.h"
#include "game/core/EncryptedPlayerPrefs.h"

namespace {

namespace fs = std::filesystem;
using game::EncryptedPlayerPrefs;

// A store on disk holding what a player's file holds after a while of play.
class PopulatedStore {
public:
    PopulatedStore() {
        dir_ = fs::temp_directory_path() / ("popfill-bench-prefs-" + std::to_string(::getpid()) +
                                            "-" + std::to_string(std::random_device{}()));
        store_ = std::make_unique<engine::SqlitePrefsStore>(dir_ / "prefs.sqlite3");
        engine::PlayerPrefs::Install(store_.get());
        EncryptedPlayerPrefs::InstallKeys();
        EncryptedPlayerPrefs::WriteFirstRunDefaults();
        EncryptedPlayerPrefs::SetInt("level", 57);
        store_->Flush();
    }
    ~PopulatedStore() {
        store_.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    engine::SqlitePrefsStore& store() { return *store_; }

private:
    fs::path dir_;
    std::unique_ptr<engine::SqlitePrefsStore> store_;
};

PopulatedStore& Shared() {
    static PopulatedStore populated;
    return populated;
}

// The "sound" check before a pop: raw read, key index, check text, digest, compare.
void BM_VerifiedGetString(benchmark::State& state) {
    Shared();
    for (auto _ : state) {
        std::string sound = EncryptedPlayerPrefs::GetString("sound");
        benchmark::DoNotOptimize(sound);
    }
}
BENCHMARK(BM_VerifiedGetString);

// The same read through a name too long for the small-string buffer.
void BM_VerifiedGetStringLongName(benchmark::State& state) {
    Shared();
    for (auto _ : state) {
        std::string vibration = EncryptedPlayerPrefs::GetString("vibration");
        benchmark::DoNotOptimize(vibration);
    }
}
BENCHMARK(BM_VerifiedGetStringLongName);

// The raw store read on its own, for comparison.
void BM_RawGetString(benchmark::State& state) {
    engine::SqlitePrefsStore& store = Shared().store();
    for (auto _ : state) {
        std::string sound = store.GetString("sound");
        benchmark::DoNotOptimize(sound);
    }
}
BENCHMARK(BM_RawGetString);

// One digest of a check-text-sized input.
void BM_Md5(benchmark::State& state) {
    const std::string input = "string_0123456789abcdef_AbCdEf1_on";
    for (auto _ : state) benchmark::DoNotOptimize(EncryptedPlayerPrefs::Md5(input));
}
BENCHMARK(BM_Md5);

// A frame's flush after a level is won: one verified write (three entries), one transaction.
void BM_FlushSmallChange(benchmark::State& state) {
    engine::SqlitePrefsStore& store = Shared().store();
    int level = 0;
    for (auto _ : state) {
        EncryptedPlayerPrefs::SetInt("level", ++level);
        store.Flush();
    }
}
BENCHMARK(BM_FlushSmallChange)->Unit(benchmark::kMicrosecond);

// A frame in which nothing changed.
void BM_FlushNothing(benchmark::State& state) {
    engine::SqlitePrefsStore& store = Shared().store();
    store.Flush();
    for (auto _ : state) store.Flush();
}
BENCHMARK(BM_FlushNothing);

}  // namespace

BENCHMARK_MAIN();
