// Class-wide events: order, duplicates, last-equal removal, snapshot raises.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <thread>

#include "engine/events/Event.h"

using namespace engine;
using ::testing::ElementsAre;

namespace {

struct Listener {
    std::vector<std::string>* log;
    std::string name;
    Event<int>* event = nullptr;
    void A(int v) { log->push_back(name + ".A" + std::to_string(v)); }
    void B(int v) { log->push_back(name + ".B" + std::to_string(v)); }
    void SubscribeB(int v) {
        A(v);
        event->Subscribe<&Listener::B>(this);
    }
    void UnsubscribeOther(int v);
    Listener* other = nullptr;
};

void Listener::UnsubscribeOther(int v) {
    A(v);
    event->Unsubscribe<&Listener::A>(other);
}

TEST(EventTest, SubscribeAppendsAndUnsubscribeRemovesTheLastEqualEntry) {
    std::vector<std::string> log;
    Event<int> e;
    Listener x{&log, "x"}, y{&log, "y"};
    e.Raise(0);  // no subscribers: nothing happens
    e.Subscribe<&Listener::A>(&x);
    e.Subscribe<&Listener::A>(&y);
    e.Subscribe<&Listener::A>(&x);  // twice: called twice
    e.Subscribe<&Listener::B>(&x);
    e.Raise(1);
    EXPECT_THAT(log, ElementsAre("x.A1", "y.A1", "x.A1", "x.B1"));

    log.clear();
    e.Unsubscribe<&Listener::A>(&x);  // the last x.A goes, the first stays
    e.Raise(2);
    EXPECT_THAT(log, ElementsAre("x.A2", "y.A2", "x.B2"));

    log.clear();
    auto before = e.Snapshot();
    e.Unsubscribe<&Listener::B>(&y);  // not subscribed: the list stays the same
    EXPECT_EQ(e.Snapshot(), before) << "an unsubscribe that removes nothing keeps the list";
    e.Unsubscribe<&Listener::B>(&x);
    e.Unsubscribe<&Listener::A>(&x);
    e.Unsubscribe<&Listener::A>(&y);
    EXPECT_FALSE(e.HasSubscribers());
    e.Raise(3);
    EXPECT_TRUE(log.empty());
}

TEST(EventTest, ChangesDuringARaiseOnlyAffectLaterRaises) {
    std::vector<std::string> log;
    Event<int> e;
    Listener x{&log, "x", &e}, y{&log, "y", &e};
    x.other = &y;
    e.Subscribe<&Listener::SubscribeB>(&x);
    e.Subscribe<&Listener::UnsubscribeOther>(&x);
    e.Subscribe<&Listener::A>(&y);
    e.Raise(1);
    // x subscribed B and removed y.A during the raise; the raise still calls y.A and not x.B.
    EXPECT_THAT(log, ElementsAre("x.A1", "x.A1", "y.A1"));
    log.clear();
    e.Clear();
    e.Subscribe<&Listener::B>(&x);
    e.Raise(2);
    EXPECT_THAT(log, ElementsAre("x.B2"));
}

// Raises record "id:value"; a step of a raise may change the list or raise again first.
struct Recorder {
    std::vector<std::string>* log;
    int id = 0;
    std::function<void(int)> step;
    void On(int v) {
        log->push_back(std::to_string(id) + ":" + std::to_string(v));
        if (step) step(v);
    }
};

TEST(EventTest, ARaiseCallsItsOwnListWhateverItsHandlersChange) {
    std::vector<std::string> log;
    Event<int> e;
    std::vector<Recorder> r(40);
    for (int i = 0; i < 40; ++i) {
        r[i].log = &log;
        r[i].id = i;
    }
    auto on = [&](int i) { return Event<int>::Handler::Bind<&Recorder::On>(&r[i]); };
    for (int i = 0; i < 20; ++i) e.Subscribe(on(i));
    // 0 takes itself and every later handler off, and puts 20..39 on; enough removals for the
    // list to be compacted while the raise still walks the old one.
    r[0].step = [&](int v) {
        if (v != 1) return;
        for (int i = 0; i < 20; ++i) e.Unsubscribe(on(i));
        for (int i = 20; i < 40; ++i) e.Subscribe(on(i));
    };
    // 5 raises again inside the raise: that one began after 0's changes, so it sees them.
    r[5].step = [&](int v) {
        if (v == 1) e.Raise(2);
    };
    e.Raise(1);
    std::vector<std::string> expected;
    for (int i = 0; i < 20; ++i) {
        expected.push_back(std::to_string(i) + ":1");
        if (i == 5)
            for (int k = 20; k < 40; ++k) expected.push_back(std::to_string(k) + ":2");
    }
    EXPECT_EQ(log, expected);

    log.clear();
    e.Raise(3);
    expected.clear();
    for (int k = 20; k < 40; ++k) expected.push_back(std::to_string(k) + ":3");
    EXPECT_EQ(log, expected);
    EXPECT_EQ(e.Count(), 20u);
}

TEST(EventTest, ManyHandlersFollowAppendAndRemoveTheLastEqual) {
    // Thousands of random subscribes and unsubscribes, with repeats of the same handler
    // (200 targets, two methods each), against a plain list with the same rules; both the
    // list and a raise must agree after every batch, across many compactions.
    std::vector<std::string> log;
    std::vector<Listener> targets(200, Listener{&log, ""});
    for (std::size_t i = 0; i < targets.size(); ++i) targets[i].name = std::to_string(i);
    using H = Event<int>::Handler;
    struct Entry {
        H handler;
        std::string call;  // what the raise logs for it, before the value
    };
    std::vector<Entry> model;
    Event<int> e;
    std::mt19937 random(7);
    for (int batch = 0; batch < 60; ++batch) {
        // Batches lean towards growing, then towards shrinking, so the list both fills and
        // empties, and removals come from everywhere in it.
        const bool growing = (batch / 10) % 2 == 0;
        for (int op = 0; op < 200; ++op) {
            Listener& t = targets[random() % targets.size()];
            const bool a = random() % 2 == 0;
            const Entry entry{a ? H::Bind<&Listener::A>(&t) : H::Bind<&Listener::B>(&t),
                              t.name + (a ? ".A" : ".B")};
            if (random() % 10 < (growing ? 7u : 3u)) {
                e.Subscribe(entry.handler);
                model.push_back(entry);
                continue;
            }
            e.Unsubscribe(entry.handler);
            for (auto it = model.rbegin(); it != model.rend(); ++it) {
                if (it->handler == entry.handler) {
                    model.erase(std::next(it).base());
                    break;
                }
            }
        }
        SCOPED_TRACE("batch " + std::to_string(batch) + ", " + std::to_string(model.size()) +
                     " handlers");
        std::vector<H> handlers;
        std::vector<std::string> expected;
        for (const Entry& m : model) {
            handlers.push_back(m.handler);
            expected.push_back(m.call + std::to_string(batch));
        }
        ASSERT_EQ(e.Count(), model.size());
        ASSERT_TRUE(e.Snapshot() == handlers) << "the list differs from append/remove-last-equal";
        log.clear();
        e.Raise(batch);
        ASSERT_EQ(log, expected);
    }
}

TEST(EventTest, ALevelsWorthOfHandlersComesAndGoes) {
    // As a 64 x 64 level's cubes: thousands of distinct targets join, a scattered part of them
    // leaves, some join again with a second handler, and then all of them leave, first to
    // last. The list keeps its order throughout and is empty at the end.
    std::vector<std::string> log;
    std::vector<Listener> targets(5000, Listener{&log, ""});
    for (std::size_t i = 0; i < targets.size(); ++i) targets[i].name = std::to_string(i);
    Event<int> e;
    for (Listener& t : targets) e.Subscribe<&Listener::A>(&t);
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        if (i % 3 == 1) {
            e.Unsubscribe<&Listener::A>(&targets[i]);
        } else {
            expected.push_back(targets[i].name + ".A1");
        }
    }
    for (std::size_t i = 0; i < targets.size(); i += 7) {
        e.Subscribe<&Listener::B>(&targets[i]);
        expected.push_back(targets[i].name + ".B1");
    }
    e.Raise(1);
    ASSERT_EQ(log, expected);
    for (Listener& t : targets) {
        e.Unsubscribe<&Listener::A>(&t);
        e.Unsubscribe<&Listener::B>(&t);
    }
    EXPECT_EQ(e.Count(), 0u);
    log.clear();
    e.Raise(2);
    EXPECT_TRUE(log.empty());
    e.Subscribe<&Listener::B>(&targets[42]);
    e.Raise(3);
    EXPECT_THAT(log, ElementsAre("42.B3"));
}

TEST(EventTest, ConcurrentSubscribersAreNeverLost) {
    // The list is swapped with compare-and-swap; racing subscribers must all land.
    Event<int> e;
    std::vector<std::string> log;
    std::vector<Listener> listeners(400, Listener{&log, "l"});
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = t * 100; i < (t + 1) * 100; ++i) e.Subscribe<&Listener::A>(&listeners[i]);
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(e.Count(), 400u);
}

}  // namespace
