// SPDX-License-Identifier: MIT
// Reading many files at once: what the pool does with a batch of items, and a preview read through it giving
// exactly what the same preview gives one file at a time. Nothing here depends on timing: where threads must meet,
// they wait with a deadline, and a pool that loses a wake-up fails the test instead of hanging it.
#include "engine/preview.h"
#include "engine/readpool.h"
#include "engine/scan.h"
#include "engine/session.h"
#include "tests/engine/faultyfs.h"
#include "tests/engine/printers.h"
#include "tests/support/id3v2tag.h"
#include "tests/support/mp3file.h"
#include "tests/support/tempdir.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <pthread.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace kelvaro::engine;
using namespace kelvaro::testing;
using namespace std::chrono_literals;

namespace {

constexpr auto kDeadline = 60s;
constexpr auto kMeetingDeadline = 20s; // within kDeadline, so that a meeting that fails fails the test
constexpr std::int64_t kMinute = 60'000'000'000;

// Runs `body` on a thread of its own; when it has not returned by the deadline the test fails and the process
// ends, since the threads still waiting cannot be taken back.
template <typename Body> void within(Body body)
{
    std::packaged_task<void()> task(std::move(body));
    std::future<void> done = task.get_future();
    std::thread thread(std::move(task));
    if (done.wait_for(kDeadline) == std::future_status::timeout) {
        std::fprintf(stderr, "FAILED: still waiting after %lld s; a wake-up was lost\n",
                     static_cast<long long>(kDeadline.count()));
        std::abort();
    }
    thread.join();
    done.get();
}

// Lets the threads that reach it go on once `count` have, or once the deadline passes.
class Meeting
{
public:
    explicit Meeting(int count) : m_count(count) {}

    void reach()
    {
        std::unique_lock lock(m_mutex);
        if (++m_here >= m_count)
            m_all.notify_all();
        m_all.wait_for(lock, kMeetingDeadline, [&] { return m_here >= m_count; });
    }
    bool met() const
    {
        const std::lock_guard lock(m_mutex);
        return m_here >= m_count;
    }

private:
    const int m_count;
    mutable std::mutex m_mutex;
    std::condition_variable m_all;
    int m_here = 0;
};

struct BatchCase
{
    const char *what;
    std::size_t count;
    std::size_t window;
    unsigned slots;
    unsigned processors;
    bool slowDevice;
};

} // namespace

// However a batch spreads, each item is done exactly once, on a slot below the file system's count that no other
// thread uses meanwhile, never further ahead of the awaited item than the window, and what it leaves in its ring
// entry is still there when the caller takes it.
TEST(ReadBatch, EveryItemIsDoneOnceOnASlotOfItsOwnWithinTheWindow)
{
    const BatchCase cases[] = {
        {"nothing to do", 0, 8, 4, 1, true},
        {"one item", 1, 8, 4, 1, true},
        {"a window smaller than the helpers", 1000, 7, 64, 1, true},
        {"a window of one", 200, 1, 8, 1, true},
        {"a window as large as the batch", 1000, 1000, 64, 1, true},
        {"one slot: the caller alone", 300, 16, 1, 1, true},
        {"few slots", 500, 32, 3, 1, true},
        {"spread over two processors", 600, 32, 8, 2, false},
        {"alone until something waits", 100, 8, 8, 1, false},
    };
    for (const BatchCase &c : cases) {
        SCOPED_TRACE(c.what);
        within([&] {
            ReadPool pool(kReadsInFlight - 1, c.slowDevice);
            std::vector<std::atomic<int>> done(c.count);
            std::array<std::atomic<bool>, kReadsInFlight + 1> inUse{};
            std::vector<std::size_t> ring(std::max<std::size_t>(1, std::min(c.window, c.count)));
            std::atomic<std::size_t> awaited = 0;
            std::atomic<int> wrongSlots = 0;
            std::atomic<int> sharedSlots = 0;
            std::atomic<int> aheadOfWindow = 0;
            {
                ReadBatch batch(pool, c.count, {.slots = c.slots, .processors = c.processors, .window = c.window},
                                [&](std::size_t item, unsigned slot) {
                                    if (slot >= c.slots) {
                                        ++wrongSlots;
                                        return;
                                    }
                                    if (inUse[slot].exchange(true))
                                        ++sharedSlots;
                                    if (item >= awaited.load() + ring.size())
                                        ++aheadOfWindow;
                                    ring[item % ring.size()] = item;
                                    if (item % 7 == 0)
                                        std::this_thread::yield();
                                    ++done[item];
                                    inUse[slot] = false;
                                });
                for (std::size_t item = 0; item < c.count; ++item) {
                    awaited = item;
                    batch.await(item);
                    ASSERT_EQ(ring[item % ring.size()], item) << "an entry taken before the caller was done with it";
                }
            }
            EXPECT_EQ(wrongSlots, 0);
            EXPECT_EQ(sharedSlots, 0) << "two threads on one slot";
            EXPECT_EQ(aheadOfWindow, 0);
            for (std::size_t item = 0; item < c.count; ++item)
                ASSERT_EQ(done[item], 1) << "item " << item;
        });
    }
}

// A caller that awaits only some items, as a preview skips the rows out of its scope, or that stops part-way, still
// finds those it awaits done, and the batch ends without doing any item twice.
TEST(ReadBatch, ACallerMayAwaitSomeItemsOrStopPartWay)
{
    for (const bool slowDevice : {false, true}) {
        SCOPED_TRACE(slowDevice ? "wide" : "alone");
        within([&] {
            ReadPool pool(kReadsInFlight - 1, slowDevice);
            std::vector<std::atomic<int>> done(900);
            {
                ReadBatch batch(pool, done.size(), {.slots = 16, .window = 10},
                                [&](std::size_t item, unsigned) { ++done[item]; });
                for (std::size_t item = 0; item < 600; item += 3) {
                    batch.await(item);
                    ASSERT_EQ(done[item], 1);
                }
            }
            for (std::size_t item = 0; item < done.size(); ++item)
                ASSERT_LE(done[item], 1) << "item " << item;
            EXPECT_EQ(done[899], 0) << "an item beyond the window of the last one awaited was begun";
        });
    }
}

// An item the caller skips is still awaited before those after it: a later item sharing its ring entry is not begun
// while it is in hand, as a row out of the selection is in hand when the rows after it are read ahead.
TEST(ReadBatch, NoItemBeginsWhileOneSharingItsEntryIsInHand)
{
    within([] {
        ReadPool pool(kReadsInFlight - 1, true);
        constexpr std::size_t kWindow = 4;
        std::mutex mutex;
        std::condition_variable changed;
        bool sharerBegun = false;
        bool sawSharer = false;
        std::vector<std::atomic<int>> done(20);
        {
            ReadBatch batch(pool, done.size(), {.slots = 8, .window = kWindow}, [&](std::size_t item, unsigned) {
                if (item == 1) {
                    // Held until the item after it in its entry begins, which it must not: the wait runs out.
                    std::unique_lock lock(mutex);
                    sawSharer = changed.wait_for(lock, 300ms, [&] { return sharerBegun; });
                } else if (item == 1 + kWindow) {
                    const std::lock_guard lock(mutex);
                    sharerBegun = true;
                    changed.notify_all();
                }
                ++done[item];
            });
            batch.await(0);
            for (std::size_t item = 2; item < done.size(); ++item)
                batch.await(item);
        }
        EXPECT_FALSE(sawSharer);
        for (std::size_t item = 0; item < done.size(); ++item)
            EXPECT_EQ(done[item], 1) << "item " << item;
    });
}

// Items that sleep waited on their device: the batch asks for helpers and the next batch of the pool starts with
// them; a single item that sleeps is not enough. Items that never sleep start no thread, and a batch after them starts
// alone again; a large batch with two processors to use takes one helper from the start.
TEST(ReadBatch, WaitingWidensTheBatchAndTheNextOne)
{
    within([] {
        ReadPool pool;
        {
            ReadBatch quick(pool, 100, {.slots = kReadsInFlight}, [](std::size_t, unsigned) {});
            quick.finish();
            EXPECT_FALSE(quick.wide());
        }
        EXPECT_EQ(pool.started(), 0u) << "nothing waited";
        {
            ReadBatch once(pool, 100, {.slots = kReadsInFlight}, [](std::size_t item, unsigned) {
                if (item == 3)
                    std::this_thread::sleep_for(1ms);
            });
            once.finish();
            EXPECT_FALSE(once.wide()) << "one wait, as for a lock another thread held, tells no slow device";
        }
        EXPECT_EQ(pool.started(), 0u);
        {
            ReadBatch slow(pool, 20, {.slots = kReadsInFlight},
                           [](std::size_t, unsigned) { std::this_thread::sleep_for(1ms); });
            slow.finish();
            EXPECT_TRUE(slow.wide());
        }
        EXPECT_GT(pool.started(), 0u);
        {
            ReadBatch next(pool, 20, {.slots = kReadsInFlight}, [](std::size_t, unsigned) {});
            EXPECT_TRUE(next.wide()) << "the batch before it waited";
            next.finish();
        }
        ReadBatch afterQuick(pool, 20, {.slots = kReadsInFlight}, [](std::size_t, unsigned) {});
        EXPECT_FALSE(afterQuick.wide()) << "the batch before it did not wait";
        afterQuick.finish();
    });
    within([] {
        ReadPool pool;
        ReadBatch large(pool, 1000, {.slots = kReadsInFlight, .processors = 2}, [](std::size_t, unsigned) {});
        EXPECT_EQ(pool.started(), 1u) << "one helper beside the caller";
        EXPECT_FALSE(large.wide());
        large.finish();
        ReadBatch small(pool, 20, {.slots = kReadsInFlight, .processors = 2}, [](std::size_t, unsigned) {});
        small.finish();
        EXPECT_EQ(pool.started(), 1u) << "a small batch is not worth a helper";
    });
}

// On a slow device many items are in flight at once: one on each helper the slots allow (the caller then only takes
// the item it awaits, when no helper has), and never more than the slots.
TEST(ReadBatch, ManyItemsWaitAtOnceButNoMoreThanTheSlots)
{
    for (const unsigned slots : {3u, 5u, kReadsInFlight}) {
        SCOPED_TRACE(slots);
        within([&] {
            ReadPool pool(kReadsInFlight - 1, true);
            Meeting meeting{int(slots) - 1};
            std::atomic<int> inFlight = 0;
            std::atomic<int> most = 0;
            ReadBatch batch(pool, 4 * std::size_t(slots), {.slots = slots}, [&](std::size_t, unsigned) {
                const int now = ++inFlight;
                for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
                }
                meeting.reach();
                --inFlight;
            });
            batch.finish();
            EXPECT_TRUE(meeting.met()) << "fewer items at once than helpers";
            EXPECT_GE(most, int(slots) - 1);
            EXPECT_LE(most, int(slots));
        });
    }
}

// The folders of a tree share one pool: many small batches from two callers at once, each starting wide after the one
// before waited, its helpers joining and leaving while its caller takes the last items, do every item of each once.
TEST(ReadPool, ServesManySmallBatchesFromSeveralCallers)
{
    within([] {
        ReadPool pool(kReadsInFlight - 1, true);
        const auto caller = [&](std::size_t seed) {
            for (std::size_t batchNo = 0; batchNo < 1500; ++batchNo) {
                const std::size_t count = 1 + (batchNo + seed) % 4;
                std::vector<std::atomic<int>> done(count);
                ReadBatch batch(pool, count, {.slots = kReadsInFlight}, [&](std::size_t item, unsigned) {
                    if (item < 2)
                        std::this_thread::sleep_for(1us);
                    ++done[item];
                });
                batch.finish();
                for (std::size_t item = 0; item < count; ++item)
                    ASSERT_EQ(done[item], 1) << "batch " << batchNo << ", item " << item;
            }
        };
        std::thread other(caller, 1);
        caller(0);
        other.join();
    });
}

// Ctrl-C goes to the threads that run the work: a helper waiting on a network share would have its read cut short.
TEST(ReadPool, HelpersLeaveProcessSignalsToTheCallers)
{
    within([] {
        ReadPool pool(kReadsInFlight - 1, true);
        Meeting meeting{3}; // the caller and both helpers, each with an item
        std::atomic<int> helped = 0;
        std::atomic<int> open = 0;
        ReadBatch batch(pool, 6, {.slots = 3}, [&](std::size_t, unsigned slot) {
            meeting.reach();
            if (slot == 0)
                return;
            sigset_t blocked;
            pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
            ++helped;
            if (!sigismember(&blocked, SIGINT) || !sigismember(&blocked, SIGTERM) || sigismember(&blocked, SIGSEGV))
                ++open;
        });
        batch.finish();
        EXPECT_GE(helped, 2);
        EXPECT_EQ(open, 0);
    });
}

// A pool ends its threads when it ends, parked or just woken.
TEST(ReadPool, EndsItsThreads)
{
    within([] {
        ReadPool pool(8);
        ReadBatch batch(pool, 40, {.slots = 9}, [](std::size_t, unsigned) { std::this_thread::sleep_for(1ms); });
        batch.finish();
        EXPECT_GT(pool.started(), 0u);
    });
}

namespace {

// The kinds of file of the folder below, one after another in its listing.
enum class Kind {
    Titled,       // an ID3v1 title
    SameTitle,    // the title of the first file: an earlier file takes the name
    NoTag,        // neither tag
    OnlyInId3v2,  // a title only in the ID3v2 tag
    Refused,      // opening fails: EACCES
    ReadFails,    // the first read fails: EIO
    FailsPartWay, // a read after the first fails: EIO with the ID3v2 setting, nothing without it
    Gone,         // removed after the listing: ENOENT
    Fifo,         // a FIFO in its place after the listing: no wait, EINVAL
    Folder,       // a folder in its place after the listing: EISDIR
    Kinds,
};

const std::vector<std::string> kWords = {"晴天", "七里香", "稻香", "夜曲", "青花瓷", "告白气球", "东风破"};

std::string numbered(std::size_t i)
{
    std::string name = std::to_string(i);
    return std::string(5 - name.size(), '0') + name + ".mp3";
}

// What a preview left, everything compared.
struct Previewed
{
    std::vector<std::string> shown;
    std::vector<RowFact> facts;
    std::vector<FileState> states;
    std::int64_t serials = 0;
    std::vector<std::string> kept; // the title kept for each row, or "-"
};

bool operator==(const RowFact &a, const RowFact &b)
{
    return a.inScope == b.inScope && a.status == b.status && a.error == b.error && a.stateKnown == b.stateKnown &&
           a.numberAlone == b.numberAlone;
}

// A folder of `rows` files of every kind, listed once; each preview runs on the same listing, so the files taken
// away after it are missing for every one of them alike.
class PooledPreview : public ::testing::Test
{
protected:
    void make(std::size_t rows)
    {
        const std::string bigFrame(5000, 'p');
        const std::string partWay =
            id3v2Tag({.frames = {{.id = "PRIV", .data = bigFrame}, textFrame("TIT2", 3, "After a big frame")}}) +
            mp3WithoutTag();
        for (std::size_t i = 0; i < rows; ++i) {
            const std::string name = numbered(i);
            const std::string path = dir.file(name);
            switch (static_cast<Kind>(i % static_cast<std::size_t>(Kind::Kinds))) {
            case Kind::Titled:
                dir.write(name, mp3WithTag(titleField(gbk(kWords[i % kWords.size()] + std::to_string(i)))));
                break;
            case Kind::SameTitle:
                dir.write(name, mp3WithTag(titleField("Song 0")));
                break;
            case Kind::NoTag:
                dir.write(name, mp3WithoutTag());
                break;
            case Kind::OnlyInId3v2:
                dir.write(name,
                          id3v2Tag({.frames = {textFrame("TIT2", 3, "V2 " + std::to_string(i))}}) + mp3WithoutTag());
                break;
            case Kind::Refused:
                dir.write(name, mp3WithTag(titleField("Refused")));
                fs.refuseOpen.insert(path);
                break;
            case Kind::ReadFails:
                dir.write(name, mp3WithTag(titleField("Unread")));
                fs.failRead.insert(path);
                break;
            case Kind::FailsPartWay:
                dir.write(name, partWay);
                fs.failReadFrom[path] = 2;
                break;
            case Kind::Gone:
            case Kind::Fifo:
            case Kind::Folder:
                dir.write(name, mp3WithTag(titleField("Taken away")));
                takenAway.push_back(path);
                break;
            case Kind::Kinds:
                break;
            }
        }
        session.workPath = dir.path();
        ASSERT_EQ(listFiles(session, fs).status, ScanStatus::Complete);
        ASSERT_EQ(session.table.rowCount(), rows);
        for (const std::string &path : takenAway) {
            const auto kind =
                static_cast<Kind>(std::stoul(path.substr(path.size() - 9, 5)) % static_cast<std::size_t>(Kind::Kinds));
            ASSERT_EQ(::unlink(path.c_str()), 0);
            if (kind == Kind::Fifo) {
                ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
            } else if (kind == Kind::Folder) {
                ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
            }
        }
    }

    Previewed previewWith(ReadPool &pool, unsigned processors = 1)
    {
        preview(session, fs, pool, processors);
        Previewed done{session.table.List2, session.table.facts, session.table.states, session.serials, {}};
        for (std::size_t row = 0; row < session.table.rowCount(); ++row) {
            FileTitle kept;
            const bool found = session.titles.find(session.table.List1[row], session.table.states[row], kept);
            done.kept.push_back(found ? kept.title.text : "-");
        }
        return done;
    }

    // One file at a time, as before the pool: it has no helpers to give.
    Previewed alone()
    {
        ReadPool none(0);
        return previewWith(none);
    }

    static void expectSame(const Previewed &got, const Previewed &want)
    {
        ASSERT_EQ(got.shown.size(), want.shown.size());
        for (std::size_t row = 0; row < want.shown.size(); ++row) {
            SCOPED_TRACE("row " + std::to_string(row));
            EXPECT_EQ(got.shown[row], want.shown[row]);
            EXPECT_TRUE(got.facts[row] == want.facts[row]);
            EXPECT_EQ(got.facts[row].error, want.facts[row].error);
            EXPECT_EQ(got.facts[row].status, want.facts[row].status);
            EXPECT_TRUE(got.states[row] == want.states[row]);
            EXPECT_EQ(got.kept[row], want.kept[row]);
        }
        EXPECT_EQ(got.serials, want.serials);
    }

    TempDir dir;
    FaultyFileSystem fs;
    Session session;
    std::vector<std::string> takenAway;
};

} // namespace

// More rows than a batch's window, of every kind: read many at a time, the preview shows what it shows one file at a
// time, row by row, with each failing file failing alone with its own errno, under either setting, every numbering
// and a selection.
TEST_F(PooledPreview, ShowsWhatReadingOneFileAtATimeShows)
{
    make(1500);
    const struct
    {
        bool preferId3v2;
        Numbering numbering;
        Scope scope;
    } settings[] = {
        {false, Numbering::None, Scope::All},
        {true, Numbering::Sequence, Scope::All},
        {false, Numbering::FromOldName, Scope::Selected},
    };
    for (const auto &setting : settings) {
        SCOPED_TRACE(std::string(setting.preferId3v2 ? "ID3v2 first, " : "ID3v1, ") + "numbering " +
                     std::to_string(int(setting.numbering)) +
                     (setting.scope == Scope::Selected ? ", a selection" : ", all"));
        session.preferId3v2 = setting.preferId3v2;
        session.numbering = setting.numbering;
        session.scope = setting.scope;
        session.rememberTitles = false;
        for (std::size_t row = 0; row < session.table.rowCount(); ++row)
            session.table.selected[row] = row % 3 != 1;
        within([&] {
            const Previewed want = alone();
            for (const unsigned processors : {1u, 2u}) {
                ReadPool pool(kReadsInFlight - 1, true);
                expectSame(previewWith(pool, processors), want);
            }
        });
    }
    // What each kind gives, so that the two ways agreeing is not both being wrong alike.
    const struct
    {
        Kind kind;
        RowStatus status;
        int error;
    } kinds[] = {
        {Kind::Refused, RowStatus::Unreadable, EACCES}, {Kind::ReadFails, RowStatus::Unreadable, EIO},
        {Kind::Gone, RowStatus::Gone, ENOENT},          {Kind::Fifo, RowStatus::Unreadable, EINVAL},
        {Kind::Folder, RowStatus::Unreadable, EISDIR},
    };
    session.scope = Scope::All;
    session.numbering = Numbering::None;
    session.preferId3v2 = true;
    within([&] {
        ReadPool pool(kReadsInFlight - 1, true);
        const Previewed got = previewWith(pool);
        for (const auto &kind : kinds) {
            const std::size_t row = static_cast<std::size_t>(kind.kind);
            SCOPED_TRACE("row " + std::to_string(row));
            EXPECT_EQ(got.shown[row], "转换失败");
            EXPECT_EQ(got.facts[row].status, kind.status);
            EXPECT_EQ(got.facts[row].error, kind.error);
            EXPECT_FALSE(got.facts[row].stateKnown);
        }
        const std::size_t partWay = static_cast<std::size_t>(Kind::FailsPartWay);
        EXPECT_EQ(got.facts[partWay].error, EIO) << "the read after the first failed";
        const std::size_t next = static_cast<std::size_t>(Kind::Kinds);
        EXPECT_EQ(got.shown[next], kWords[next % kWords.size()] + std::to_string(next) + ".mp3")
            << "the files after them are read as ever";
    });
    EXPECT_EQ(fs.opens, fs.closes) << "every file opened was closed";
}

// Kept titles are handed out again only while their files stand as they did, whether the states are taken many at
// a time or one by one: a file changed since is read again.
TEST_F(PooledPreview, KeptTitlesHoldOnlyWhileTheirFilesStand)
{
    make(1200);
    fs.clockOffsetNs = kMinute; // files this young are otherwise never trusted
    session.rememberTitles = true;
    within([&] {
        ReadPool pool(kReadsInFlight - 1, true);
        previewWith(pool);
        ASSERT_GT(session.titles.size(), 0u);
        for (std::size_t row = 0; row < session.table.rowCount(); row += 50)
            dir.write(numbered(row), mp3WithTag(titleField("Changed " + std::to_string(row))));
        const TitleCache kept = session.titles;
        const int readsBefore = fs.reads;
        const Previewed many = previewWith(pool, 2);
        const int readsMany = fs.reads - readsBefore;
        session.titles = kept;
        const Previewed one = alone();
        expectSame(many, one);
        EXPECT_EQ(many.shown[50], "Changed 50.mp3");
        EXPECT_EQ(fs.reads - readsBefore - readsMany, readsMany) << "both read the same files again";
        EXPECT_LT(readsMany, int(session.table.rowCount()) / 2) << "the unchanged files were not read";
    });
}

// However many threads read, no more files are open at once than the file system has read slots, more than one is
// once the device is slow, and every file opened is closed.
TEST_F(PooledPreview, NoMoreFilesOpenAtOnceThanReadSlots)
{
    make(300);
    for (const unsigned slots : {1u, 4u}) {
        SCOPED_TRACE(std::to_string(slots) + " slots");
        fs.slots = slots;
        Meeting meeting{int(std::min(slots, 2u))};
        within([&] {
            const Previewed want = alone();
            fs.mostOpen = 0;
            fs.afterOpen = [&](const std::string &) { meeting.reach(); };
            ReadPool pool(kReadsInFlight - 1, true);
            expectSame(previewWith(pool), want);
            fs.afterOpen = nullptr;
        });
        EXPECT_LE(fs.mostOpen, int(slots));
        EXPECT_GE(fs.mostOpen, int(std::min(slots, 2u)));
        EXPECT_EQ(fs.opens, fs.closes);
    }
}
