// The engine's foundations: reference counting, the frame's autorelease pool, weak pointers,
// the hand-over to the main thread and the edges of a rectangle.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace mt {
namespace {

// Records its destruction in a log shared by the test.
struct Probe : Ref {
    Probe(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}
    ~Probe() override { log_.push_back(name_); }
    static Probe* create(std::vector<std::string>& log, std::string name) {
        auto* p = new Probe(log, std::move(name));
        p->autorelease();
        return p;
    }
    std::vector<std::string>& log_;
    std::string name_;
};

class CoreTest : public ::testing::Test {
  protected:
    void TearDown() override {
        AutoreleasePool::current().clear();
        main_thread::runPending();
    }
    std::vector<std::string> freed;
};

TEST_F(CoreTest, LastReleaseFreesAndRefPtrHoldsOneReference) {
    auto* p = new Probe(freed, "p");
    {
        RefPtr<Probe> a(p);
        RefPtr<Probe> b = a;
        EXPECT_EQ(p->getReferenceCount(), 3u);
        RefPtr<Probe> c = std::move(b);
        EXPECT_EQ(p->getReferenceCount(), 3u) << "a move hands its reference over";
        a.reset();
        EXPECT_EQ(p->getReferenceCount(), 2u);
    }
    EXPECT_TRUE(freed.empty());
    p->release();
    EXPECT_EQ(freed, std::vector<std::string>{"p"});
}

TEST_F(CoreTest, PoolFreesAtTheFrameEndWhatNobodyRetained) {
    auto& pool = AutoreleasePool::current();
    Probe* kept = Probe::create(freed, "kept");
    Probe::create(freed, "dropped");
    kept->retain();
    EXPECT_TRUE(pool.contains(kept));
    EXPECT_TRUE(freed.empty()) << "nothing is freed before the frame ends";
    pool.clear();
    EXPECT_EQ(freed, std::vector<std::string>{"dropped"});
    EXPECT_EQ(pool.size(), 0u);
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    kept->release();
    EXPECT_EQ(freed, (std::vector<std::string>{"dropped", "kept"}));
}

// A parent that hands its child to the pool as it dies, as a node does with its children.
struct Holder : Probe {
    using Probe::Probe;
    ~Holder() override { child->autorelease(); }
    Probe* child = nullptr;
};

TEST_F(CoreTest, PoolDrainsWhatIsAutoreleasedWhileDraining) {
    auto* parent = new Holder(freed, "parent");
    parent->child = new Probe(freed, "child");
    parent->autorelease();
    AutoreleasePool::current().clear();
    EXPECT_EQ(freed, (std::vector<std::string>{"parent", "child"}));
    EXPECT_EQ(AutoreleasePool::current().size(), 0u);
}

TEST_F(CoreTest, WeakPtrReadsNullOnceItsObjectIsGone) {
    WeakPtr<Probe> none;
    EXPECT_FALSE(none);
    auto* p = new Probe(freed, "p");
    WeakPtr<Probe> weak(p);
    WeakPtr<Probe> copy = weak;
    EXPECT_EQ(weak.get(), p);
    EXPECT_EQ(p->getReferenceCount(), 1u) << "a weak pointer holds no reference";
    p->release();
    EXPECT_FALSE(weak);
    EXPECT_EQ(copy.get(), nullptr);
    EXPECT_EQ(copy.operator->(), nullptr);
}

TEST_F(CoreTest, MainThreadRunsWhatWorkersPostInOrderAndLaterPostsNextTime) {
    std::vector<int> ran;
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i) main_thread::post([&ran, i] { ran.push_back(i); });
    });
    worker.join();
    EXPECT_EQ(main_thread::pendingCount(), 3u);
    EXPECT_TRUE(ran.empty()) << "nothing runs before the main thread asks";

    // A task that posts another: the new one waits for the next round.
    main_thread::post([&] {
        ran.push_back(3);
        main_thread::post([&] { ran.push_back(4); });
    });
    EXPECT_EQ(main_thread::runPending(), 4);
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(main_thread::pendingCount(), 1u);
    EXPECT_EQ(main_thread::runPending(), 1);
    EXPECT_EQ(ran.back(), 4);
    EXPECT_EQ(main_thread::runPending(), 0);
}

// Calls from Java: at once on the engine's thread; from any other thread queued in arrival order
// for the next frame, within a bound of calls and bytes, the first refusal logged once.
TEST_F(CoreTest, CallsFromOtherThreadsWaitForTheEngineThreadWithinTheirBound) {
    std::vector<std::string> logged;
    setLogSink([&](const std::string& line) { logged.push_back(line); });
    setLogEcho(false);
    main_thread::claimEngineThread();  // what the director does at every frame
    std::vector<size_t> ran;
    EXPECT_TRUE(main_thread::runOnEngineThread([&] { ran.push_back(0); }, 10));
    EXPECT_EQ(ran, std::vector<size_t>{0}) << "on the engine's thread: at once";
    ran.clear();

    // Floods from a thread that is not the engine's; returns how many were taken.
    auto flood = [&](size_t calls, size_t bytes) {
        size_t taken = 0;
        std::thread other([&] {
            EXPECT_FALSE(main_thread::isEngineThread());
            for (size_t i = 0; i < calls; ++i)
                taken += main_thread::runOnEngineThread([&ran, i] { ran.push_back(i); }, bytes);
        });
        other.join();
        return taken;
    };
    EXPECT_EQ(flood(main_thread::kMaxForeignCalls + 5, 1), main_thread::kMaxForeignCalls);
    EXPECT_TRUE(ran.empty()) << "nothing runs before the next frame";
    main_thread::runPending();
    ASSERT_EQ(ran.size(), main_thread::kMaxForeignCalls);
    for (size_t i = 0; i < ran.size(); ++i) ASSERT_EQ(ran[i], i) << "in arrival order";

    // The bytes: one call may hold them all, and then nothing more waits beside it.
    ran.clear();
    EXPECT_EQ(flood(1, main_thread::kMaxForeignBytes), 1u);
    EXPECT_EQ(flood(1, 1), 0u);
    EXPECT_EQ(flood(1, main_thread::kMaxForeignBytes + 1), 0u);
    main_thread::runPending();
    EXPECT_EQ(ran.size(), 1u);
    EXPECT_EQ(flood(2, main_thread::kMaxForeignBytes / 2), 2u) << "the bound is free again once they ran";
    main_thread::runPending();

    size_t lines = 0;
    for (const std::string& line : logged)
        lines += line.find("calls from Java come faster") != std::string::npos;
    EXPECT_EQ(lines, 1u) << "the first refusal is logged, later ones are not";
    setLogSink(nullptr);
    setLogEcho(true);
}

TEST(RectTest, EdgesCountAsInside) {
    const Rect r(10, 20, 30, 40);  // x 10..40, y 20..60
    const float below = std::nextafter(10.f, 0.f), above = std::nextafter(40.f, 100.f);
    struct Case {
        const char* what;
        Vec2 p;
        bool inside;
    } cases[] = {
        {"bottom-left corner", {10, 20}, true},
        {"top-right corner", {40, 60}, true},
        {"left edge", {10, 35}, true},
        {"top edge", {25, 60}, true},
        {"just left of it", {below, 35}, false},
        {"just right of it", {above, 35}, false},
        {"just above it", {25, std::nextafter(60.f, 100.f)}, false},
        {"just below it", {25, std::nextafter(20.f, 0.f)}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(r.containsPoint(c.p), c.inside) << c.what;
    EXPECT_TRUE(Rect(5, 5, 0, 0).containsPoint({5, 5})) << "an empty box still holds its origin";
}

TEST(RectTest, BoxesThatOnlyTouchIntersect) {
    const Rect r(0, 0, 10, 10);
    struct Case {
        const char* what;
        Rect other;
        bool meets;
    } cases[] = {
        {"sharing the right edge", {10, 0, 5, 5}, true},
        {"sharing a corner", {10, 10, 5, 5}, true},
        {"sharing the bottom edge", {2, -5, 5, 5}, true},
        {"inside", {2, 2, 1, 1}, true},
        {"a hair to the right", {std::nextafter(10.f, 20.f), 0, 5, 5}, false},
        {"a hair above", {0, std::nextafter(10.f, 20.f), 5, 5}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(r.intersectsRect(c.other), c.meets) << c.what;
        EXPECT_EQ(c.other.intersectsRect(r), c.meets) << c.what << " (swapped)";
    }
}

}  // namespace
}  // namespace mt
