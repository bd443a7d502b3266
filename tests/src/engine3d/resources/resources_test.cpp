// The resource manager over the real file-read worker: files in a temporary
// folder, read on the worker thread and delivered by the test's main loop.
#include "engine3d/resources/resources.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "data/filereader.h"
#include "engine3d/core/sharedarray.h"
#include "readqueue.h"
#include "test_support.h"

namespace {

// Given to the reader's Start along with the queue. Run never compares it, since it takes only a
// code and a slot from the queue.
constexpr UINT kDoneMessage = 0x8001;

using QueueTarget = testsupport::ReadCompletionQueue;

// Files by id: "<id>.bin" in the folder, loaded through the worker.
class FolderFiles : public IFileManager {
public:
    // Keeps a reference to the folder, so the TempDir must outlive this object.
    explicit FolderFiles(const testsupport::TempDir& dir) : m_dir(dir) {}
    void LoadById(DWORD id, IFileLoader* loader) override
    {
        if (loader->IsLoaded(id)) return;
        const auto path = m_dir / (std::to_string(id) + ".bin");
        // A missing file is caught before anything is queued. A refused request ends the same way,
        // so the load cannot stay pending in either case.
        if (!std::filesystem::exists(path) || !reader.RequestLooseFile(path.string(), id, loader)) {
            // Requesters do not see this 1: FailuresReachEveryWaiter expects code 2 for a missing
            // file. Finish has to follow, because Fail reports the error and Finish ends the load.
            loader->Fail(id, 1);
            loader->Finish(id);
        }
    }
    IFile* OpenById(DWORD id) override
    {
        // The caller owns an opened file and gives it back through CloseFile, which deletes it. A
        // file that fails to open is deleted here.
        auto* file = new CDiskFile;
        if (!file->Open((m_dir / (std::to_string(id) + ".bin")).string())) {
            delete file;
            return nullptr;
        }
        return file;
    }
    void CloseFile(IFile* file) override { delete file; }

    // Public because the fixture itself starts, pumps and stops the reader and delivers its
    // finished slots.
    CFileReadRequest reader;

private:
    const testsupport::TempDir& m_dir;
};

class TextResource : public C3DResource {
public:
    explicit TextResource(std::string text) : text(std::move(text)) {}
    std::string text;
};

// Makes a text resource of the bytes; "bad" makes none.
class TextCreator : public CResourceCreator {
public:
    C3DResource* CreateFromMemory(void* buffer, DWORD size) override
    {
        // Counted before the content is checked, so bytes that yield no resource count as an
        // attempt too.
        ++created;
        // The buffer is raw file data with no terminating zero, so the string is built from the
        // given size.
        std::string text(static_cast<const char*>(buffer), size);
        return text == "bad" ? nullptr : new TextResource(text);
    }
    int ReadFileData(IFile& file, void** buffer, DWORD* size) override
    {
        ++reads;
        return CResourceCreator::ReadFileData(file, buffer, size);
    }
    void Destroy(C3DResource* resource) override
    {
        ++destroyed;
        CResourceCreator::Destroy(resource);
    }
    // Atomic because reading happens on the worker thread while the test looks at the count. The
    // two plain counters below rely on creation and destruction staying on the test's own thread.
    std::atomic<int> reads{0};
    int created = 0;
    int destroyed = 0;
};

// Logs every call; wants the ids it was given until told otherwise.
class LogRequest : public IResourceRequest {
public:
    // Gives back the references collected in OnLoaded. A test that releases one by hand must also
    // clear held, or it would be released twice.
    ~LogRequest() override
    {
        for (C3DResource* r : held) r->Release();
    }
    void OnDone(DWORD id) override { log.push_back("done " + std::to_string(id)); }
    void OnLoaded(C3DResource* resource) override
    {
        // Takes over the reference that comes with the call and adds none. Two requests for one id
        // therefore leave a count of 2.
        held.push_back(resource);
        // The cast holds because TextCreator is the only creator these tests register.
        log.push_back("loaded " + static_cast<TextResource*>(resource)->text);
    }
    void OnFailed(DWORD id, int code) override
    {
        log.push_back("failed " + std::to_string(id) + " " + std::to_string(code));
    }
    int IsObsolete(DWORD id) override { return id == unwanted ? 1 : 0; }

    std::vector<std::string> log;
    std::vector<C3DResource*> held;
    // The default matches no id used in the tests, so a request wants everything until a test sets
    // this.
    DWORD unwanted = 0xFFFFFFFFu;
};

using Log = std::vector<std::string>;

class ResourceManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both counts are taken before anything is loaded, so later checks compare against what
        // was already alive.
        baseline_ = C3DResource::GetLiveCount();
        arrays_ = GetLiveSharedArrayCount();
        dir_.Write("1.bin", "one");
        dir_.Write("2.bin", "two");
        dir_.Write("3.bin", "bad");
        ASSERT_TRUE(files_.reader.Start(&target_, kDoneMessage, 10, 8));
        ASSERT_EQ(manager_.Init(&files_, 7), 1);
        // Only type 0 gets a creator. Type 1 is left without one for the failure test.
        manager_.RegisterCreator(0, &creator_);
    }
    void TearDown() override
    {
        // The worker must stop before the arrays are counted, since a read still under way could
        // hold a buffer.
        files_.reader.Stop();
        EXPECT_EQ(GetLiveSharedArrayCount(), arrays_);
    }
    // The main loop until every load has ended.
    void Run()
    {
        // The limit of 200 turns makes a load that never ends fail the check below instead of
        // hanging the test.
        for (int turns = 0; turns < 200 && manager_.GetPendingCount() > 0; ++turns) {
            // Each turn pumps the reader, then delivers everything that has finished. Deliver runs
            // here, so requests get their callbacks on the test's thread.
            files_.reader.Pump();
            int code = 0;
            SFileReadSlot* slot = nullptr;
            while (target_.Take(code, slot, 10)) files_.reader.Deliver(slot, code);
        }
        EXPECT_EQ(manager_.GetPendingCount(), 0);
    }

    // Members are destroyed in reverse order: the manager goes before the creator and the files it
    // uses, and the folder outlives files_, which refers to it.
    testsupport::TempDir dir_;
    QueueTarget target_;
    FolderFiles files_{dir_};
    TextCreator creator_;
    CResourceManager manager_;
    int baseline_ = 0;
    long arrays_ = 0;
};

TEST_F(ResourceManagerTest, RequestsForOneIdShareOneReadAndEachHoldsAReference)
{
    LogRequest a, b;
    manager_.RequestResource(0, 1, &a);
    manager_.RequestResource(0, 1, &b);
    Run();
    EXPECT_EQ(creator_.reads.load(), 1);
    EXPECT_EQ(a.log, (Log{"loaded one", "done 1"}));
    EXPECT_EQ(b.log, (Log{"loaded one", "done 1"}));
    ASSERT_EQ(a.held.size(), 1u);
    ASSERT_EQ(b.held, a.held);
    C3DResource* r = a.held[0];
    // One reference for each request and none for the cache, which is why the last release further
    // down can empty it.
    EXPECT_EQ(r->GetRefCount(), 2);
    // PeekResource adds no reference. If it did, the releases below would never bring the count to
    // zero.
    EXPECT_EQ(manager_.PeekResource(0, 1), r);

    // A cached id is answered at once.
    LogRequest c;
    manager_.RequestResource(0, 1, &c);
    // Checked without calling Run, so the answer must have come from inside RequestResource.
    EXPECT_EQ(c.log, (Log{"loaded one", "done 1"}));
    c.held.back()->Release();
    c.held.clear();

    // The last release empties the cache; the next request reads again.
    a.held.back()->Release();
    a.held.clear();
    EXPECT_EQ(manager_.PeekResource(0, 1), r);
    b.held.back()->Release();
    b.held.clear();
    EXPECT_EQ(manager_.PeekResource(0, 1), nullptr);
    EXPECT_EQ(creator_.destroyed, 1);
    EXPECT_EQ(C3DResource::GetLiveCount(), baseline_);
    LogRequest d;
    manager_.RequestResource(0, 1, &d);
    Run();
    EXPECT_EQ(creator_.reads.load(), 2);
    EXPECT_EQ(d.log, (Log{"loaded one", "done 1"}));
}

TEST_F(ResourceManagerTest, ObsoleteAndRepeatedRequests)
{
    // b stops wanting the id before the data arrives: no resource, but the
    // wait ends. c asks twice: the second ask ends that wait, the load runs.
    LogRequest a, b, c;
    manager_.RequestResource(0, 2, &a);
    manager_.RequestResource(0, 2, &b);
    manager_.RequestResource(0, 2, &c);
    manager_.RequestResource(0, 2, &c);
    EXPECT_EQ(c.log, (Log{"done 2"}));
    // Three requesters wait, but the count is of loads and not of requests.
    EXPECT_EQ(manager_.GetPendingCount(), 1);
    // Set after the request was accepted, so the manager has to ask IsObsolete again before it
    // hands out the resource.
    b.unwanted = 2;
    Run();
    EXPECT_EQ(a.log, (Log{"loaded two", "done 2"}));
    EXPECT_EQ(b.log, (Log{"done 2"}));
    EXPECT_EQ(c.log, (Log{"done 2", "loaded two", "done 2"}));
    EXPECT_EQ(creator_.reads.load(), 1);

    // Every request gone before the read is queued: nothing is read.
    LogRequest e;
    manager_.RequestResource(0, 1, &e);
    manager_.CancelRequestAll(&e);
    // The wait ends inside the cancel call; Run has not been called since the request.
    EXPECT_EQ(e.log, (Log{"done 1"}));
    LogRequest f;
    manager_.RequestResource(0, 1, &f);
    f.unwanted = 1;
    Run();
    EXPECT_EQ(f.log, (Log{"done 1"}));
    // Still the single read of id 2 from above, so neither e nor f caused one.
    EXPECT_EQ(creator_.reads.load(), 1);

    // A request that does not want the id when it asks: the load ends at
    // once (the reader would neither read it nor end it).
    LogRequest g;
    g.unwanted = 1;
    manager_.RequestResource(0, 1, &g);
    EXPECT_EQ(g.log, (Log{"done 1"}));
    EXPECT_EQ(manager_.GetPendingCount(), 0);
    EXPECT_EQ(manager_.PeekResource(0, 1), nullptr);
}

TEST_F(ResourceManagerTest, LoadAtOnceWhileALoadIsPending)
{
    LogRequest a;
    manager_.RequestResource(0, 1, &a);
    // Does not wait for the pending load: the resource is there before Run has pumped the reader
    // once.
    C3DResource* now = manager_.GetResource(0, 1);
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(static_cast<TextResource*>(now)->text, "one");
    Run();
    ASSERT_EQ(a.held.size(), 1u);
    EXPECT_EQ(a.held[0], now) << "the cached resource is handed out";
    EXPECT_EQ(creator_.created, 1) << "the worker's bytes are dropped";
    // One reference came from GetResource and one from a's request. The first is released here,
    // the second by a's destructor.
    EXPECT_EQ(now->GetRefCount(), 2);
    now->Release();
}

TEST_F(ResourceManagerTest, FailuresReachEveryWaiter)
{
    // Two waiters share a file whose bytes make no resource, one asks for a file that does not
    // exist and one for a type without a creator.
    LogRequest a, b, missing, noCreator;
    manager_.RequestResource(0, 3, &a);
    manager_.RequestResource(0, 3, &b);
    manager_.RequestResource(0, 9, &missing);
    manager_.RequestResource(1, 1, &noCreator);
    Run();
    EXPECT_EQ(a.log, (Log{"failed 3 3", "done 3"}));
    EXPECT_EQ(b.log, (Log{"failed 3 3", "done 3"}));
    EXPECT_EQ(missing.log, (Log{"failed 9 2", "done 9"}));
    EXPECT_EQ(noCreator.log, (Log{"failed 1 3", "done 1"}));
    // The direct path has no callback, so the same failures come back as null. The type 7 below
    // equals the number given to Init.
    EXPECT_EQ(manager_.GetResource(1, 1), nullptr);
    EXPECT_EQ(manager_.GetResource(0, 3), nullptr);
    EXPECT_EQ(manager_.GetResource(0, 9), nullptr);
    EXPECT_EQ(manager_.GetResource(7, 1), nullptr);
    EXPECT_EQ(manager_.PeekResource(0, 3), nullptr);
    EXPECT_EQ(C3DResource::GetLiveCount(), baseline_);
}

// Resources still held when the manager goes delete themselves later.
TEST(ResourceManagerEnd, HeldResourcesOutliveTheManager)
{
    testsupport::TempDir dir;
    dir.Write("1.bin", "one");
    // The reader is never started here, so GetResource has to read the file on the calling thread.
    FolderFiles files(dir);
    TextCreator creator;
    C3DResource* kept = nullptr;
    {
        CResourceManager manager;
        ASSERT_EQ(manager.Init(&files, 2), 1);
        manager.RegisterCreator(0, &creator);
        kept = manager.GetResource(0, 1);
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(kept->GetOwner() != nullptr, true);
    }
    // The manager's end clears the owner but leaves the resource alive, because kept still holds a
    // reference.
    EXPECT_EQ(kept->GetOwner(), nullptr);
    kept->Release();
    EXPECT_EQ(creator.destroyed, 0) << "no longer the cache's: it deleted itself";
}

}  // namespace
