/*
 * Drives the registry calls against a file in a temporary folder, first the life of keys and
 * handles, then that of values. Each test opens or creates a key, works through its handle and
 * closes it, and later uses a closed handle to see it refused. Sizes passed to queries are both
 * input and output, so they are set again before a buffer is filled.
 */
#include "win32/winreg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"
#include "win32/winbase.h"

namespace {

// The fixture is built anew for each test, so no keys carry over between them. TearDown runs
// before dir_ is destroyed, so the registry stops using the path while the folder object still
// exists.
class Registry : public ::testing::Test {
protected:
    void SetUp() override { platform::SetRegistryFile((dir_ / "registry.ini").string()); }
    void TearDown() override { platform::SetRegistryFile(""); }
    testsupport::TempDir dir_;
};

}  // namespace

TEST_F(Registry, KeysAreCreatedWithTheirParentsAndOpenedCaseBlind)
{
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\VESK", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, nullptr);
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\VESK\\RyOnline", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // A closed handle is no longer known, so closing it twice is an error and not a silent
    // success.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);

    HKEY parent = nullptr, child = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software\\vesk", 0, KEY_READ, &parent), ERROR_SUCCESS);
    // The subkey is looked up relative to the parent's handle, in another case than it was created
    // with.
    EXPECT_EQ(RegOpenKeyExA(parent, "RYONLINE", 0, KEY_READ, &child), ERROR_SUCCESS);
    // The roots are separate: the same path under the other root was never created.
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\VESK", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    // Creating a key that exists opens it, and only the disposition tells the two outcomes apart.
    ASSERT_EQ(RegCreateKeyExA(parent, "RyOnline", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    RegCloseKey(key);
    RegCloseKey(child);
    RegCloseKey(parent);
}

TEST_F(Registry, ValuesKeepTypeAndBytes)
{
    HKEY key = nullptr;
    ASSERT_EQ(
        RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Test", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    // A zero byte and bytes above 0x7F would be cut short or altered if the value were stored as
    // plain text.
    const BYTE binary[5] = {0, 1, 0xFE, 0xFF, 0x80};
    ASSERT_EQ(RegSetValueExA(key, "Bin", 0, REG_BINARY, binary, 5), ERROR_SUCCESS);
    // Five characters and the terminating zero make 6 bytes. The equals sign and semicolon have a
    // meaning of their own in ini files, so they must come back as data.
    ASSERT_EQ(RegSetValueExA(key, "Text", 0, REG_SZ, reinterpret_cast<const BYTE*>("a=b;c"), 6), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, "Empty", 0, REG_BINARY, nullptr, 0), ERROR_SUCCESS);

    DWORD type = 0, size = 0;
    // With no buffer the query reports only type and size; the name is matched case-blind too.
    EXPECT_EQ(RegQueryValueExA(key, "bin", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(size, 5u);
    BYTE small[4] = {};
    size = 4;
    // Four bytes cannot hold five: the call fails but sets size to the 5 needed, so a caller can
    // retry.
    EXPECT_EQ(RegQueryValueExA(key, "Bin", nullptr, &type, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 5u);
    BYTE out[8] = {};
    size = 8;
    ASSERT_EQ(RegQueryValueExA(key, "Bin", nullptr, &type, out, &size), ERROR_SUCCESS);
    EXPECT_EQ(std::vector<BYTE>(out, out + size), std::vector<BYTE>(binary, binary + 5));

    char text[16] = {};
    size = sizeof text;
    ASSERT_EQ(RegQueryValueExA(key, "Text", nullptr, &type, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(size, 6u);
    EXPECT_STREQ(text, "a=b;c");

    // A value of no bytes is found with size 0, which differs from a missing name.
    size = 8;
    EXPECT_EQ(RegQueryValueExA(key, "Empty", nullptr, &type, out, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(RegQueryValueExA(key, "Missing", nullptr, &type, out, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValueA(key, "Bin"), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExA(key, "Bin", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValueA(key, "Bin"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);

    // Values survive in the file: a fresh open reads them.
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Test", 0, KEY_READ, &key), ERROR_SUCCESS);
    size = sizeof text;
    EXPECT_EQ(RegQueryValueExA(key, "Text", nullptr, &type, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
    RegCloseKey(key);

    // The variable still holds the number of the handle just closed.
    EXPECT_EQ(RegQueryValueExA(key, "Text", nullptr, &type, nullptr, &size), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegSetValueExA(reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x1234)), "x", 0, REG_SZ, nullptr, 0),
              ERROR_INVALID_HANDLE);
}
