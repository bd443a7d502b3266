/*
 * Runs the asynchronous file reader against real files, with a recording loader and a queue that
 * plays the main window. A request waits until Pump hands it to the worker thread, which calls the
 * loader's Read and posts a completion. The test thread takes that completion and passes it to
 * Deliver, after which the loader sees Accept or Fail. Finish must come exactly once for each
 * request, whether it was read, failed, was already loaded, was cancelled or was ended by Stop.
 */
#include "data/filereader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "data/datapath.h"
#include "win32/fileapi.h"
#include "win32/timeapi.h"
#include "datagen.h"
#include "readqueue.h"
#include "test_support.h"

namespace {

using datagen::Bytes;
constexpr UINT kDoneMessage = 0x8001;

// The main window's queue: the worker posts, the test thread takes.
class TestTarget : public testsupport::ReadCompletionQueue {
public:
    // Wraps the base Take to check that the completion was posted under the message number given
    // to Start.
    bool Take(int& code, SFileReadSlot*& slot, int waitMs)
    {
        if (!ReadCompletionQueue::Take(code, slot, waitMs)) return false;
        EXPECT_EQ(lastMessage.load(), kDoneMessage);
        return true;
    }
};

struct TextData : CFileData {
    std::string text;
};

// Records every call; Read keeps the file's bytes as text.
class RecordingLoader : public IFileLoader {
public:
    // Counts calls instead of setting a flag, so that a second Finish for the same id shows up.
    void Finish(DWORD id) override { ++finish[id]; }
    bool Read(DWORD id, IFile* file, CFileDataPtr& result) override
    {
        reads.fetch_add(1);
        // Runs on the worker before the file is touched, which lets a test hold a read open.
        if (onRead) onRead();
        auto data = std::make_shared<TextData>();
        data->text.resize(file->GetSize());
        file->Read(data->text.data(), file->GetSize());
        result = data;
        // The data is handed out even when failure is simulated, so a test can show that the
        // result of a failed read does not reach Accept.
        return !(failRead && id == failId);
    }
    // The cast holds because Read above creates nothing but TextData.
    void Accept(DWORD id, CFileDataPtr& result) override { accepted[id] = static_cast<TextData*>(result.get())->text; }
    void Fail(DWORD id, int code) override { failed[id] = code; }
    bool IsLoaded(DWORD id) override { return loaded.count(id) > 0; }

    std::map<DWORD, int> finish;
    std::map<DWORD, std::string> accepted;
    std::map<DWORD, int> failed;
    std::map<DWORD, bool> loaded;
    // Atomic because the worker increments it while the test thread may read it. The settings
    // below are plain members and have to be set before Pump starts a read.
    std::atomic<int> reads{0};
    bool failRead = false;
    DWORD failId = 0;
    std::function<void()> onRead;
};

class FileReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        datagen::WriteFileBytes(datagen::ClientPath(dir.path(), "0003\\loose.bin"), Bytes{'s', 'e', 'a'});
        std::vector<Bytes> entries;
        for (int j = 0; j < 200; ++j) entries.push_back(Text(j));
        // Entry 5 keeps its place in the package, so the later indexes still match their texts.
        entries[5].clear();  // an empty entry
        datagen::WriteFileBytes(datagen::ClientPath(dir.path(), "0001\\pack.pak"), datagen::MakePackageFile(entries));
        // Comes after both files are written, so the worker never meets a half-built folder.
        ASSERT_TRUE(reader.Start(&target, kDoneMessage, 10, 100, 0x40));
    }
    // Must happen before the members are destroyed: loader is declared after reader and goes
    // first, while requests still point to it. Stop also has to accept a second call, as one test
    // has already stopped the reader.
    void TearDown() override { reader.Stop(); }
    static Bytes Text(int j)
    {
        const std::string s = "entry " + std::to_string(j);
        return Bytes(s.begin(), s.end());
    }
    std::string Pack() const { return MakeProgramPath("0001\\pack.pak"); }

    // The main loop: pump and deliver until every request is done.
    void RunUntilIdle()
    {
        // The bound turns a request that never ends into a failed assertion instead of a hang;
        // each round waits up to 2 ms for a completion.
        for (int rounds = 0; rounds < 10000 && !reader.IsIdle(); ++rounds) {
            reader.Pump();
            int code;
            SFileReadSlot* slot;
            while (target.Take(code, slot, 2)) EXPECT_TRUE(reader.Deliver(slot, code));
        }
        ASSERT_TRUE(reader.IsIdle());
    }

    testsupport::TempDir dir;
    testsupport::ScopedProgramFolder folder{dir.path()};
    TestTarget target;
    CFileReadRequest reader;
    RecordingLoader loader;
};

TEST_F(FileReaderTest, ReadsLooseFilesAndPackageEntries)
{
    ASSERT_TRUE(reader.RequestLooseFile(MakeProgramPath("0003\\LOOSE.bin"), 1, &loader));
    ASSERT_TRUE(reader.RequestPackedFile(Pack(), 7, 2, &loader));
    ASSERT_TRUE(reader.RequestPackedFile(Pack(), 199, 3, &loader));
    ASSERT_TRUE(reader.RequestLooseFile(MakeProgramPath("0003\\missing.bin"), 4, &loader));
    ASSERT_TRUE(reader.RequestPackedFile(MakeProgramPath("0001\\missing.pak"), 0, 5, &loader));
    ASSERT_TRUE(reader.RequestPackedFile(Pack(), 5, 6, &loader));    // empty entry
    ASSERT_TRUE(reader.RequestPackedFile(Pack(), 200, 7, &loader));  // no such entry
    ASSERT_TRUE(reader.RequestPackedFile(Pack(), 8, 8, &loader));
    // Can be set after the requests are made, because no read starts before the first Pump inside
    // RunUntilIdle.
    loader.failRead = true;
    loader.failId = 8;
    RunUntilIdle();

    // Comparing whole maps also catches an unexpected call for any other id.
    EXPECT_EQ(loader.accepted, (std::map<DWORD, std::string>{{1, "sea"}, {2, "entry 7"}, {3, "entry 199"}}));
    EXPECT_EQ(loader.failed, (std::map<DWORD, int>{{4, FILEREAD_CANNOT_OPEN},
                                                   {5, FILEREAD_CANNOT_OPEN},
                                                   {6, FILEREAD_READ_FAILED},
                                                   {7, FILEREAD_READ_FAILED},
                                                   {8, FILEREAD_READ_FAILED}}));
    // Failed requests finish exactly once as well.
    for (DWORD id = 1; id <= 8; ++id) EXPECT_EQ(loader.finish[id], 1) << id;
}

TEST_F(FileReaderTest, AlreadyLoadedRequestOnlyFinishes)
{
    // The loader reports id 1 as present, so that request must end without a read and without
    // Accept or Fail.
    loader.loaded[1] = true;
    ASSERT_TRUE(reader.RequestPackedFile(Pack(), 1, 1, &loader));
    ASSERT_TRUE(reader.RequestPackedFile(Pack(), 2, 2, &loader));
    RunUntilIdle();
    EXPECT_EQ(loader.finish[1], 1);
    EXPECT_EQ(loader.accepted.count(1), 0u);
    EXPECT_EQ(loader.failed.count(1), 0u);
    EXPECT_EQ(loader.reads.load(), 1) << "only the second request is read";
    EXPECT_EQ(loader.accepted[2], "entry 2");
}

// The clock of the cancelling thread: its first wait for the busy worker
// opens the latch that lets the worker's read finish, so the cancel always
// runs into a read in progress and waits it out. Other threads sleep as usual.
class CancelWaitClock : public platform::IClockSource {
public:
    explicit CancelWaitClock(std::thread::id canceller) : canceller_(canceller) {}
    DWORD NowMs() override
    {
        return static_cast<DWORD>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count());
    }
    void SleepMs(DWORD ms) override
    {
        if (std::this_thread::get_id() == canceller_) {
            ++cancelWaits;
            // The exchange lets only the first wait open the latch; setting a promise twice would
            // throw.
            if (!released.exchange(true)) readMayEnd.set_value();
            // Yields instead of sleeping, so the cancelling thread keeps polling while the worker
            // completes.
            std::this_thread::yield();
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }

    std::atomic<int> cancelWaits{0};
    std::atomic<bool> released{false};
    std::promise<void> readMayEnd;

private:
    std::thread::id canceller_;
};

TEST_F(FileReaderTest, CancelledDuringReadNeverReachesLoader)
{
    CancelWaitClock clock(std::this_thread::get_id());
    platform::IClockSource* const previous = platform::GetClockSource();
    // The clock source is shared by the whole process, so the previous one is put back once the
    // cancel returns.
    platform::SetClockSource(&clock);
    std::promise<void> readStarted;
    std::shared_future<void> mayEnd = clock.readMayEnd.get_future().share();
    loader.onRead = [&] {
        readStarted.set_value();
        // Bounded: a cancel that never waits lets the read end after 5 s,
        // and the expectations below fail.
        mayEnd.wait_for(std::chrono::seconds(5));
    };
    ASSERT_TRUE(reader.RequestPackedFile(Pack(), 3, 3, &loader));
    reader.Pump();
    // Waiting for the read to begin makes the order certain; otherwise the cancel could find the
    // request still queued and have nothing to wait for.
    ASSERT_EQ(readStarted.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready)
        << "the worker never started the read";
    EXPECT_TRUE(reader.CancelById(3));
    platform::SetClockSource(previous);
    EXPECT_TRUE(clock.released.load()) << "the cancel must wait for the worker's read";
    EXPECT_GE(clock.cancelWaits.load(), 1);
    EXPECT_EQ(loader.finish[3], 1) << "cancelling ends the request";
    int code = -1;
    SFileReadSlot* slot = nullptr;
    ASSERT_TRUE(target.Take(code, slot, 5000)) << "the completion still arrives";
    // The read itself succeeded, so the code is OK although the request was cancelled meanwhile.
    EXPECT_EQ(code, FILEREAD_OK);
    // Deliver still accepts the slot, since the reader must get it back, but the loader hears
    // nothing more.
    EXPECT_TRUE(reader.Deliver(slot, code));
    EXPECT_TRUE(loader.accepted.empty());
    EXPECT_TRUE(loader.failed.empty());
    EXPECT_EQ(loader.finish[3], 1);
    EXPECT_FALSE(reader.Deliver(slot, code)) << "a slot is delivered once";
    RunUntilIdle();
}

TEST_F(FileReaderTest, ManyRequestsGrowTheSlotTable)
{
    for (DWORD id = 0; id < 150; ++id)
        ASSERT_TRUE(reader.RequestPackedFile(Pack(), static_cast<LONG>(id), 1000 + id, &loader));
    // The fixture starts the reader with 100, and 150 outstanding requests need two blocks of that
    // size.
    EXPECT_EQ(reader.GetBlockCount(), 2u);
    reader.Pump();  // hands over at most the move limit
    RunUntilIdle();
    // All 150 requests except the one for the empty entry.
    EXPECT_EQ(loader.accepted.size(), 149u);
    EXPECT_EQ(loader.failed, (std::map<DWORD, int>{{1005, FILEREAD_READ_FAILED}})) << "entry 5 is empty";
    EXPECT_EQ(loader.finish.size(), 150u);
    EXPECT_EQ(loader.accepted[1149], "entry 149");
    EXPECT_EQ(reader.GetBlockCount(), 2u) << "blocks stay until Stop";
}

TEST_F(FileReaderTest, CancelAllReleasesQueuedRequestsOnce)
{
    RecordingLoader other;
    for (DWORD id = 0; id < 5; ++id) ASSERT_TRUE(reader.RequestPackedFile(Pack(), 1, id, &loader));
    ASSERT_TRUE(reader.RequestPackedFile(Pack(), 1, 9, &other));
    // Ends only the request of this loader; the five others stay queued for CancelAll.
    EXPECT_TRUE(reader.CancelByLoader(&other));
    EXPECT_EQ(other.finish[9], 1);
    EXPECT_TRUE(reader.CancelAll());
    EXPECT_TRUE(reader.IsIdle());
    RunUntilIdle();
    for (DWORD id = 0; id < 5; ++id) EXPECT_EQ(loader.finish[id], 1) << id;
    // Pump was not called before the cancels, so no request ever reached the worker.
    EXPECT_EQ(loader.reads.load() + other.reads.load(), 0);
}

TEST_F(FileReaderTest, StopEndsOutstandingRequests)
{
    ASSERT_TRUE(reader.RequestPackedFile(Pack(), 1, 1, &loader));
    ASSERT_TRUE(reader.RequestPackedFile(Pack(), 2, 2, &loader));
    // Both requests are still queued, and Stop itself has to finish them.
    reader.Stop();
    EXPECT_EQ(loader.finish[1], 1);
    EXPECT_EQ(loader.finish[2], 1);
    EXPECT_FALSE(reader.IsRunning());
    EXPECT_FALSE(reader.RequestPackedFile(Pack(), 1, 3, &loader)) << "a stopped reader takes no requests";
}

TEST_F(FileReaderTest, RequestsEndEvenWhenTheWindowIsGone)
{
    target.alive = false;
    ASSERT_TRUE(reader.RequestPackedFile(Pack(), 4, 4, &loader));
    ASSERT_TRUE(reader.RequestLooseFile(MakeProgramPath("0003\\missing.bin"), 5, &loader));
    // If no completion can be taken from the target, the Pump calls in this loop are all that is
    // left to end the requests.
    RunUntilIdle();
    EXPECT_EQ(loader.accepted, (std::map<DWORD, std::string>{{4, "entry 4"}}));
    EXPECT_EQ(loader.failed, (std::map<DWORD, int>{{5, FILEREAD_CANNOT_OPEN}}));
    EXPECT_EQ(loader.finish[4], 1);
    EXPECT_EQ(loader.finish[5], 1);
}

TEST(FileReaderPriority, FollowsVertexProcessing)
{
    EXPECT_EQ(FileReaderThreadPriority(0x40), THREAD_PRIORITY_BELOW_NORMAL);
    // 0xC0 contains both 0x40 and 0x80, and the result follows 0x40, so that bit takes precedence.
    EXPECT_EQ(FileReaderThreadPriority(0xC0), THREAD_PRIORITY_BELOW_NORMAL);
    EXPECT_EQ(FileReaderThreadPriority(0x80), THREAD_PRIORITY_NORMAL);
    EXPECT_EQ(FileReaderThreadPriority(0x20), THREAD_PRIORITY_ABOVE_NORMAL);
}

}  // namespace
