// Class-wide events: order, duplicates, last-equal removal, snapshot raises.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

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
