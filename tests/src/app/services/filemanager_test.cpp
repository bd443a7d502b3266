/*
 * Runs the data file service on a small generated data tree in a temporary folder. The tests load
 * the pack indexes first, then resolve, open or load entries by id. A load runs either inside
 * LoadById or through the reader, whose completions arrive at a queue or a window and go back
 * through CompleteRead, after which the loader is told. RecordingLoader writes down what it is
 * told as text, so one comparison checks the order, the ids and the content. The last test uses no
 * tree and only registers resource creators.
 */
#include "app/services/filemanager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

#include "data/datapath.h"
#include "datagen.h"
#include "test_support.h"
#include "user/backend.h"
#include "win32/fileapi.h"

namespace {

using datagen::Bytes;

std::string Text(const Bytes& b) { return std::string(b.begin(), b.end()); }

struct TextData : CFileData {
    std::string text;
};

// Two ids steer the outcome: the one in loaded is reported as present already, and the one in
// refuse makes Read fail after it has read the data. Read itself is not recorded; its result shows
// in the accept or fail entry that follows.
class RecordingLoader : public IFileLoader {
public:
    void Finish(DWORD id) override { calls.push_back("finish " + Hex(id)); }
    bool Read(DWORD id, IFile* file, CFileDataPtr& result) override
    {
        auto data = std::make_shared<TextData>();
        data->text.resize(file->GetSize());
        file->Read(data->text.data(), file->GetSize());
        result = data;
        return id != refuse;
    }
    void Accept(DWORD id, CFileDataPtr& result) override
    {
        // The cast is valid because the result handed back is the TextData that Read made.
        calls.push_back("accept " + Hex(id) + " " + static_cast<TextData*>(result.get())->text);
    }
    void Fail(DWORD id, int code) override { calls.push_back("fail " + Hex(id) + " " + std::to_string(code)); }
    bool IsLoaded(DWORD id) override { return id == loaded; }
    static std::string Hex(DWORD v)
    {
        char b[12];
        std::snprintf(b, sizeof b, "%08X", v);
        return b;
    }
    std::vector<std::string> calls;
    // No test uses this id, so by default nothing counts as loaded and nothing is refused.
    DWORD loaded = 0xFFFFFFFF;
    DWORD refuse = 0xFFFFFFFF;
};

// Stands in for the main window as the target of completions. It only stores them under a lock,
// and the test takes them out and completes them in its own loop.
class Queue : public IFileReadTarget {
public:
    bool PostCompletion(UINT message, WPARAM code, LPARAM slot) override
    {
        std::lock_guard<std::mutex> lock(m);
        EXPECT_EQ(message, WM_FILE_READ_DONE);
        q.push_back({static_cast<int>(code), reinterpret_cast<SFileReadSlot*>(slot)});
        cv.notify_all();
        return true;
    }
    bool Take(int& code, SFileReadSlot*& slot)
    {
        std::unique_lock<std::mutex> lock(m);
        // Waits 2 ms at most, so that a loop with nothing to take soon gets back to pumping the
        // reader.
        if (!cv.wait_for(lock, std::chrono::milliseconds(2), [&] { return !q.empty(); })) return false;
        code = q.front().first;
        slot = q.front().second;
        q.pop_front();
        return true;
    }
    std::mutex m;
    std::condition_variable cv;
    std::deque<std::pair<int, SFileReadSlot*>> q;
};

class FileManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(datagen::WriteDataTree(dir.path(), error)) << error;
    }
    // The k-th id that the generated tree holds for the class; Content gives the bytes expected
    // under such an id.
    static DWORD Id(int idClass, int k) { return datagen::MinimalTreeIds(static_cast<uint8_t>(idClass))[k]; }
    static std::string Content(DWORD id) { return Text(datagen::TreeEntryContent(id)); }

    testsupport::TempDir dir;
    // Must stay below dir, whose path it is initialised with. Members are destroyed in reverse
    // order, so the service goes first and the folder itself last.
    testsupport::ScopedProgramFolder folder{dir.path()};
    CDataFileService service;
};

TEST_F(FileManagerTest, LoadsIndexesAndResolvesIdsByClass)
{
    DWORD code = 0;
    ASSERT_TRUE(service.LoadPackIndexes(&code));
    for (int idClass : {0, 2, 3, 4, 5}) {
        std::string path;
        LONG position = -1;
        ASSERT_TRUE(service.ResolveFileId(Id(idClass, 2), path, position)) << idClass;
        // The third id of a class, index 2, sits at position 2 of its package.
        EXPECT_EQ(position, 2);
        EXPECT_EQ(path.rfind(GetProgramFolder(), 0), 0u) << "absolute beside the program: " << path;
    }
    std::string path;
    LONG position;
    for (DWORD id : {0x01000001u, 0x06000000u, 0x06000001u, 0xFF000001u, 0x00777777u})
        EXPECT_FALSE(service.ResolveFileId(id, path, position)) << std::hex << id;
    EXPECT_FALSE(service.ResolveFileName(Id(0, 0), path));
}

TEST_F(FileManagerTest, MissingIndexGivesItsStartupCode)
{
    const struct {
        const char* file;
        DWORD code;
    } cases[] = {
        {"0001/0000.tbl", 0x10000001},          {"0001/0001.tbl", 0x10000002},   {"0001/0002.tbl", 0x10000003},
        {"0010/0000/10000000.tbl", 0x10000004}, {"0001/fi0000.tbl", 0x10000008},
    };
    for (const auto& c : cases) {
        const std::filesystem::path f = dir.path() / c.file;
        // The index is kept and written back after the check, so that each case lacks just its own
        // file and gets its own code.
        const Bytes saved = testsupport::ReadFileBytes(f);
        std::filesystem::remove(f);
        DWORD code = 0;
        EXPECT_FALSE(service.LoadPackIndexes(&code)) << c.file;
        EXPECT_EQ(code, c.code) << c.file;
        datagen::WriteFileBytes(f, saved);
    }
}

TEST_F(FileManagerTest, OpenByIdKeepsOnePackageOpenAndFilesValid)
{
    ASSERT_TRUE(service.LoadPackIndexes(nullptr));
    IFile* a = service.OpenById(Id(0, 0));
    ASSERT_NE(a, nullptr);
    auto first = service.GetPackageList().Find(MakeProgramPath("0001\\0000\\00000000.pak"));
    IFile* b = service.OpenById(Id(0, 1));  // same package: reused
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(service.GetPackageList().GetCount(), 1u);
    EXPECT_EQ(service.GetPackageList().Find(MakeProgramPath("0001\\0000\\00000000.pak")), first);
    // Let go here, so that the test itself does not hold the first package when the next open is
    // to close it.
    first.reset();

    IFile* c = service.OpenById(Id(3, 0));  // another package closes the first
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(service.GetPackageList().GetCount(), 1u);
    EXPECT_EQ(service.GetPackageList().Find(MakeProgramPath("0001\\0000\\00000000.pak")), nullptr);
    IFile* d = service.OpenById(Id(3, 0));  // same entry again while c is open

    // Files opened before stay readable although their package was let go.
    for (auto [file, id] : {std::pair{a, Id(0, 0)}, {b, Id(0, 1)}, {c, Id(3, 0)}, {d, Id(3, 0)}}) {
        std::string text(file->GetSize(), '\0');
        EXPECT_EQ(file->Read(text.data(), file->GetSize()), text.size());
        EXPECT_EQ(text, Content(id));
        service.CloseFile(file);
    }
    EXPECT_EQ(service.OpenById(0x01000001), nullptr);
    // The class is a known one here, so this fails for the entry and not for the class, unlike the
    // id above.
    EXPECT_EQ(service.OpenById(Id(0, 0) + 0x100), nullptr) << "unknown id";
}

TEST_F(FileManagerTest, SynchronousLoadById)
{
    ASSERT_TRUE(service.LoadPackIndexes(nullptr));
    service.SetAsyncLoad(false);
    RecordingLoader loader;
    loader.loaded = Id(2, 1);
    loader.refuse = Id(2, 2);
    const DWORD ok = Id(2, 0);
    for (DWORD id : {ok, Id(2, 1), Id(2, 2), 0x01000005u}) service.LoadById(id, &loader);
    // Each load ends with finish, whatever came before it: accept for a good entry, nothing for
    // one already loaded, and fail with code 1 for a refused or unresolved one.
    const std::vector<std::string> expected = {
        "accept " + RecordingLoader::Hex(ok) + " " + Content(ok),
        "finish " + RecordingLoader::Hex(ok),
        "finish " + RecordingLoader::Hex(Id(2, 1)),
        "fail " + RecordingLoader::Hex(Id(2, 2)) + " 1",
        "finish " + RecordingLoader::Hex(Id(2, 2)),
        "fail 01000005 1",
        "finish 01000005",
    };
    EXPECT_EQ(loader.calls, expected);
    EXPECT_EQ(service.GetPackageList().GetCount(), 1u);
}

TEST_F(FileManagerTest, AsynchronousLoadByIdThroughTheReader)
{
    ASSERT_TRUE(service.LoadPackIndexes(nullptr));
    RecordingLoader loader;
    loader.loaded = Id(4, 1);
    // A loader of its own keeps these calls out of the list that is compared at the end.
    RecordingLoader noReader;
    service.LoadById(Id(4, 0), &noReader);  // no reader yet: cannot queue
    EXPECT_EQ(noReader.calls, (std::vector<std::string>{"fail " + RecordingLoader::Hex(Id(4, 0)) + " 1",
                                                        "finish " + RecordingLoader::Hex(Id(4, 0))}));
    Queue queue;
    ASSERT_TRUE(service.StartFileReader(&queue));
    service.LoadById(Id(4, 0), &loader);
    service.LoadById(Id(4, 1), &loader);    // already loaded: nothing at all
    service.LoadById(0x01000009, &loader);  // does not resolve
    CFileReadRequest* reader = service.GetFileReader();
    // Pumping and completing take turns until the reader is idle. Each round waits up to 2 ms in
    // Take, so a stuck reader ends the loop after about ten seconds.
    for (int i = 0; i < 5000 && !reader->IsIdle(); ++i) {
        reader->Pump();
        int code;
        SFileReadSlot* slot;
        while (queue.Take(code, slot)) EXPECT_TRUE(service.CompleteRead(slot, code));
    }
    ASSERT_TRUE(reader->IsIdle());
    // The unresolved id was requested last but comes first, because it fails inside LoadById while
    // the good entry still waits for its read. The entry already loaded leaves no trace.
    const std::vector<std::string> expected = {
        "fail 01000009 1",
        "finish 01000009",
        "accept " + RecordingLoader::Hex(Id(4, 0)) + " " + Content(Id(4, 0)),
        "finish " + RecordingLoader::Hex(Id(4, 0)),
    };
    EXPECT_EQ(loader.calls, expected);
    service.StopFileReader();
    // Once the reader is stopped, there is nothing to complete or cancel, and both calls say so by
    // returning false.
    EXPECT_FALSE(service.CompleteRead(nullptr, 0));
    EXPECT_FALSE(service.CancelAllReads());
}

// A window procedure is a plain function without access to the fixture, so the service reaches it
// through this pointer. While it is null, completions get the default handling.
CDataFileService* g_service = nullptr;

LRESULT FrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_FILE_READ_DONE && g_service) {
        // The code travels in wParam and the slot in lParam, the same split that PostCompletion of
        // the queue above receives.
        EXPECT_TRUE(g_service->CompleteRead(reinterpret_cast<SFileReadSlot*>(lParam), static_cast<int>(wParam)));
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

TEST_F(FileManagerTest, CompletionsArriveThroughTheMainWindow)
{
    ASSERT_TRUE(service.LoadPackIndexes(nullptr));
    WNDCLASSEXA wc;
    wc.lpfnWndProc = FrameProc;
    wc.lpszClassName = "FileManagerFrame";
    ASSERT_NE(RegisterClassExA(&wc), 0);
    HWND frame =
        CreateWindowExA(0, "FileManagerFrame", "f", WS_POPUP, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(frame, nullptr);
    // Set before the reader starts, so that the first completion already finds the service.
    g_service = &service;
    ASSERT_TRUE(service.StartFileReader(frame));
    RecordingLoader loader;
    for (int k = 0; k < 3; ++k) service.LoadById(Id(5, k), &loader);
    CFileReadRequest* reader = service.GetFileReader();
    // Nothing in this loop waits, hence a far higher bound than in the queue test.
    for (int i = 0; i < 100000 && !reader->IsIdle(); ++i) {
        reader->Pump();
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    }
    ASSERT_TRUE(reader->IsIdle());
    std::vector<std::string> expected;
    // The three files are expected in the order they were requested, each finished before the next
    // is accepted.
    for (int k = 0; k < 3; ++k) {
        expected.push_back("accept " + RecordingLoader::Hex(Id(5, k)) + " " + Content(Id(5, k)));
        expected.push_back("finish " + RecordingLoader::Hex(Id(5, k)));
    }
    EXPECT_EQ(loader.calls, expected);
    // The reader goes first because it posts to the window; only then are the pointer cleared and
    // the window destroyed.
    service.StopFileReader();
    g_service = nullptr;
    DestroyWindow(frame);
    platform::ResetWindowManagerForTests();
}

// The creators handed in by type reach the resource manager under their
// types; a type left without one stays empty there.
TEST(ResourceCreators, RegisteredWithTheManagerByType)
{
    // Only the addresses of the creators matter here. Nothing is loaded, so the creation method
    // may return null.
    struct Creator : CResourceCreator {
        C3DResource* CreateFromMemory(void*, DWORD) override { return nullptr; }
    };
    Creator creators[RESOURCE_TYPE_COUNT];
    CDataFileService service;
    // The gap at RESOURCE_MOTION shows that a missing creator neither shifts the others nor makes
    // the registration fail.
    for (DWORD type = 0; type < RESOURCE_TYPE_COUNT; ++type)
        if (type != RESOURCE_MOTION) service.SetResourceCreator(type, &creators[type]);
    service.SetResourceCreator(RESOURCE_TYPE_COUNT, &creators[0]);  // no such type: ignored
    CResourceManager manager;
    ASSERT_EQ(manager.Init(&service, service.GetResourceTypeCount()), 1);
    EXPECT_TRUE(service.RegisterResourceCreators(manager));
    for (DWORD type = 0; type < RESOURCE_TYPE_COUNT; ++type)
        EXPECT_EQ(manager.GetCreator(type), type == RESOURCE_MOTION ? nullptr : &creators[type]) << type;
    EXPECT_EQ(service.GetResourceTypeCount(), 7u);
}

}  // namespace
