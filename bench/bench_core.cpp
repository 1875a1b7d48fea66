// Engine core figures: event raises, subscribing and unsubscribing, and scene reloads.
#include <benchmark/benchmark.h>

#include "engine/events/Event.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Transform.h"

namespace {

struct Handler {
    int sum = 0;
    void OnColor(bool clicked, bool disabled) { sum += clicked ? 1 : (disabled ? 2 : 3); }
};

// One raise of an event with N subscribed handlers. Reported per handler via items/s:
// 1e9 / items_per_second is the cost of one handler call in ns.
void BM_EventRaise(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    std::vector<Handler> handlers(n);
    engine::Event<bool, bool> event;
    for (auto& h : handlers) event.Subscribe<&Handler::OnColor>(&h);
    for (auto _ : state) {
        event.Raise(true, false);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
    state.counters["ns_per_handler"] =
        benchmark::Counter(static_cast<double>(state.iterations() * n),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EventRaise)->Arg(1000)->Arg(4096);

// Subscribing N handlers and unsubscribing them again, as a level's cubes do when it loads and
// unloads: the scene switches its objects off in creation order, so the first handler
// subscribed is the first to go (arg 1 = 0); arg 1 = 1 takes them off in reverse order.
// Target: linear in N (4,096 handlers well under a millisecond).
void BM_EventSubscribeUnsubscribe(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const bool reverse = state.range(1) != 0;
    std::vector<Handler> handlers(n);
    engine::Event<bool, bool> event;
    for (auto _ : state) {
        for (auto& h : handlers) event.Subscribe<&Handler::OnColor>(&h);
        if (reverse) {
            for (auto it = handlers.rbegin(); it != handlers.rend(); ++it)
                event.Unsubscribe<&Handler::OnColor>(&*it);
        } else {
            for (auto& h : handlers) event.Unsubscribe<&Handler::OnColor>(&h);
        }
        benchmark::DoNotOptimize(event.Count());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}
BENCHMARK(BM_EventSubscribeUnsubscribe)
    ->ArgNames({"handlers", "reverse"})
    ->Args({4096, 0})
    ->Args({4096, 1})
    ->Unit(benchmark::kMicrosecond);

class Spin : public engine::Component {
public:
    float angle = 0;
    void Update() override { angle += 1; }
};
class Tagger : public engine::Component {
public:
    engine::Ref<engine::Transform> target;
    void Awake() override { target = transform(); }
};

// LoadScene(0) of a scene of 1,000 objects with two components each: the old scene is
// disabled and destroyed, the new one built and awakened.
void BM_LoadScene(benchmark::State& state) {
    engine::Engine engine;
    const int count = static_cast<int>(state.range(0));
    engine.RegisterScene(0, [count](engine::Scene& s) {
        auto& root = s.CreateObject("levels");
        for (int i = 0; i < count; ++i) {
            auto& o = s.CreateObject("Cube", &root.transform());
            o.transform().SetLocalPosition(
                {static_cast<float>(i % 32), 0, static_cast<float>(i / 32)});
            o.AddComponent<Spin>();
            o.AddComponent<Tagger>();
        }
    });
    engine.LoadSceneNow(0);
    for (auto _ : state) {
        engine.LoadSceneNow(0);
        benchmark::DoNotOptimize(engine.scene().objectCount());
    }
}
BENCHMARK(BM_LoadScene)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
