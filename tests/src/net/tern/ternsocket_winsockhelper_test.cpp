// Start-up of the socket library at application start: use count, load and
// resolve failures, version check.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "net/tern/winsockhelper.h"

namespace {

// A socket library whose load, functions and start-up answer can be chosen.
class ScriptedLibrary : public IWinSockLibrary {
public:
    bool loadOk = true;
    std::string missing;  // name of a function the library lacks
    // The scripted answers are static because Startup and Cleanup are handed out as plain function
    // addresses and have no object to read from. They outlive a test, which is why SetUp puts them
    // back.
    static int startupResult;
    static WORD grantedVersion;
    static int cleanups;
    int loads = 0;
    int frees = 0;

    bool Load(const char* fileName) override
    {
        ++loads;
        lastFile = fileName;
        return loadOk;
    }
    // Only the start-up and clean-up entries can really be called. Every other name gets the
    // address of Other, which is enough to count as found but does not have the signature of the
    // function asked for.
    void* Resolve(const char* name) override
    {
        if (missing == name) return nullptr;
        if (std::strcmp(name, "WSAStartup") == 0) return reinterpret_cast<void*>(&Startup);
        if (std::strcmp(name, "WSACleanup") == 0) return reinterpret_cast<void*>(&Cleanup);
        return reinterpret_cast<void*>(&Other);
    }
    void Free() override { ++frees; }
    std::string lastFile;

private:
    // Fills the record even when the scripted result is an error, so the result and the granted
    // version can be varied separately.
    static int Startup(WORD, WSADATA* data)
    {
        std::memset(data, 0, sizeof *data);
        data->wVersion = grantedVersion;
        return startupResult;
    }
    static int Cleanup() { return ++cleanups, 0; }
    static void Other() {}
};
int ScriptedLibrary::startupResult = 0;
WORD ScriptedLibrary::grantedVersion = MAKEWORD(1, 1);
int ScriptedLibrary::cleanups = 0;

// The helper keeps its state outside the fixture, so it is reset both before and after each test.
class WinSockHelperTest : public testing::Test {
protected:
    ScriptedLibrary lib;
    void SetUp() override
    {
        WinSockHelperReset();
        ScriptedLibrary::startupResult = 0;
        ScriptedLibrary::grantedVersion = MAKEWORD(1, 1);
        ScriptedLibrary::cleanups = 0;
        WinSockHelperSetLibrary(&lib);
    }
    void TearDown() override
    {
        // lib is destroyed with the fixture, so the helper must let go of it here.
        WinSockHelperSetLibrary(nullptr);
        WinSockHelperReset();
    }
};

TEST_F(WinSockHelperTest, BuiltinLibraryStartsVersionOneOne)
{
    // Null replaces the fixture's library with the helper's built-in one.
    WinSockHelperSetLibrary(nullptr);
    WSADATA data;
    ASSERT_EQ(WinSockStartup(&data), 0);
    EXPECT_EQ(data.wVersion, MAKEWORD(1, 1));
    EXPECT_TRUE(WinSockHelperLoaded());
    for (const char* name : kWinSockHelperFunctionNames) EXPECT_NE(WinSockHelperFunction(name), nullptr) << name;
    // Without a record the helper uses its own.
    EXPECT_EQ(WinSockStartup(), 0);
    EXPECT_EQ(WinSockHelperUseCount(), 2);
}

TEST_F(WinSockHelperTest, SecondStartupOnlyRaisesTheUseCount)
{
    ASSERT_EQ(WinSockStartup(), 0);
    EXPECT_EQ(lib.lastFile, "wsock32.dll");
    ScriptedLibrary::startupResult = 10091;  // would fail if called again
    EXPECT_EQ(WinSockStartup(), 0);
    EXPECT_EQ(lib.loads, 1);
    EXPECT_EQ(WinSockHelperUseCount(), 2);
}

// A failed load leaves the use count at 1, unlike the later failures below, which bring it back to
// 0. The second call therefore does not load again and repeats the error, even though the load
// would now succeed.
TEST_F(WinSockHelperTest, FailedLoadIsNotRetried)
{
    lib.loadOk = false;
    EXPECT_EQ(WinSockStartup(), WINSOCK_HELPER_EOPNOTSUPP);
    EXPECT_EQ(WinSockHelperUseCount(), 1);
    lib.loadOk = true;
    EXPECT_EQ(WinSockStartup(), WINSOCK_HELPER_EOPNOTSUPP);
    EXPECT_EQ(lib.loads, 1);
    EXPECT_FALSE(WinSockHelperLoaded());
}

TEST_F(WinSockHelperTest, FailuresUnloadAndLowerTheUseCount)
{
    struct Case {
        const char* missing;
        int startupResult;
        WORD granted;
        int expected;
        // Expected clean-up calls: 1 only where start-up succeeded and the version was then
        // refused, as a start-up that failed has nothing to undo.
        int cleanups;
    };
    // The rows follow the order of the start-up steps: resolving, starting, then checking the
    // version. Both 2.2 and 1.0 are refused, so a higher version is no better than a lower one.
    const Case cases[] = {
        {"socket", 0, MAKEWORD(1, 1), WINSOCK_HELPER_EOPNOTSUPP, 0},
        {"__WSAFDIsSet", 0, MAKEWORD(1, 1), WINSOCK_HELPER_EOPNOTSUPP, 0},
        {"WSAStartup", 0, MAKEWORD(1, 1), WINSOCK_HELPER_EOPNOTSUPP, 0},
        {"", 10091, MAKEWORD(1, 1), 10091, 0},
        {"", 0, MAKEWORD(2, 2), WINSOCK_HELPER_VERNOTSUPPORTED, 1},
        {"", 0, MAKEWORD(1, 0), WINSOCK_HELPER_VERNOTSUPPORTED, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "'" << c.missing << "' " << c.startupResult << " " << c.granted);
        // Brings the use count back to zero, so that each row does a full start-up of its own.
        WinSockHelperReset();
        lib.missing = c.missing;
        lib.frees = 0;
        ScriptedLibrary::startupResult = c.startupResult;
        ScriptedLibrary::grantedVersion = c.granted;
        ScriptedLibrary::cleanups = 0;
        EXPECT_EQ(WinSockStartup(), c.expected);
        EXPECT_FALSE(WinSockHelperLoaded());
        EXPECT_EQ(lib.frees, 1);
        EXPECT_EQ(WinSockHelperUseCount(), 0);
        EXPECT_EQ(ScriptedLibrary::cleanups, c.cleanups);
        // Functions that did resolve are forgotten as well: in the rows that fail after resolving,
        // "socket" had been found.
        EXPECT_EQ(WinSockHelperFunction("socket"), nullptr);
    }
    // After a failure a later start-up tries again and can succeed.
    lib.missing.clear();
    ScriptedLibrary::startupResult = 0;
    ScriptedLibrary::grantedVersion = MAKEWORD(1, 1);
    EXPECT_EQ(WinSockStartup(), 0);
}

}  // namespace
