// The game's own resources as the program registers them at its start: the
// texts the game names, the localisation record, and the maker's encoding
// and hook libraries reached by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/services/gameresources.h"
#include "common/makerlib.h"
#include "test_support.h"
#include "win32/module.h"
#include "win32/msgbox.h"

namespace {

// The test program registers the game's resources at its start, as main does.
const bool g_gameResources = [] {
    RegisterGameResources();
    return true;
}();

TEST(GameResources, EveryTextTheGameNamesExists)
{
    ASSERT_TRUE(g_gameResources);
    HMODULE lib = LoadLibraryA(kResourceLibraryName);
    ASSERT_NE(lib, nullptr);
    // Every entry that the game names exists in the resource library.
    for (UINT id : {128u, 150u, 10001u, 10002u, 30001u, 30002u, 30003u, 30010u, 57344u}) {
        char text[512];
        EXPECT_GT(LoadStringA(lib, id, text, sizeof text), 0) << id;
    }
    // The 300xx entries are formats of one value.
    char text[512];
    LoadStringA(lib, 30001, text, sizeof text);
    EXPECT_NE(std::strstr(text, "%08x"), nullptr);
    LoadStringA(lib, 30010, text, sizeof text);
    EXPECT_NE(std::strstr(text, "%s"), nullptr);
    // The program's own entries, in its own language.
    const WCHAR* raw = nullptr;
    ASSERT_GT(LoadStringW(nullptr, 10002, reinterpret_cast<LPWSTR>(&raw), 0), 0);
    EXPECT_EQ(raw[0], u'\u6B63');
    // The game's cursor.
    EXPECT_NE(FindResourceA(lib, MAKEINTRESOURCEA(160), RT_GROUP_CURSOR), nullptr);
    FreeLibrary(lib);
}

TEST(GameResources, TheProgramCarriesItsLocalisationRecord)
{
    HMODULE program = GetModuleHandleA(nullptr);
    HRSRC r = FindResourceA(program, MAKEINTRESOURCEA(kLocalisationResourceId), RT_RCDATA);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCEA(129), RT_RCDATA), r);  // NULL is the program
    const DWORD size = SizeofResource(program, r);
    const char* text = static_cast<const char*>(LockResource(LoadResource(program, r)));
    ASSERT_GT(size, 1u);
    ASSERT_EQ(text[size - 1], '\0');
    // The localisation record: deciphered, decoded, value and name.
    std::string printable;
    ASSERT_TRUE(maker::Decipher(text, kLocalisationKey, printable));
    std::vector<BYTE> record;
    ASSERT_TRUE(maker::DecodePrintable(printable, record));
    ASSERT_GE(record.size(), 5u);
    const LONG value = record[0] | record[1] << 8 | record[2] << 16 | record[3] << 24;
    EXPECT_EQ(value, kLocalisationCodePage);
    EXPECT_EQ(std::string(record.begin() + 5, record.end()).substr(0, record[4]), kLocalisationText);
}

TEST(MakerLibrary, PrintableCodecRoundTripsThroughTheModule)
{
    HMODULE lib = LoadLibraryA("VUREvoro.dll");
    ASSERT_NE(lib, nullptr);
    auto encode = reinterpret_cast<PFN_Func0101>(GetProcAddress(lib, "Func0101"));
    auto decode = reinterpret_cast<PFN_Func0102>(GetProcAddress(lib, "Func0102"));
    auto encodedSize = reinterpret_cast<PFN_Func0103>(GetProcAddress(lib, "Func0103"));
    auto decodedSize = reinterpret_cast<PFN_Func0104>(GetProcAddress(lib, "Func0104"));
    ASSERT_TRUE(encode && decode && encodedSize && decodedSize);
    const char* inputs[] = {"", "00", "00 61", "00 61 7D", "00 61 7D 5D", "FF FE FD FC FB FA F9 F8 F7 F6 00 01 02"};
    for (const char* hex : inputs) {
        const auto bytes = testsupport::Hex(hex);
        const int n = static_cast<int>(bytes.size());
        std::vector<char> text(static_cast<std::size_t>(encodedSize(n)));
        const int written = encode(bytes.data(), n, text.data(), static_cast<int>(text.size()));
        EXPECT_EQ(written, static_cast<int>(std::strlen(text.data()))) << hex;
        EXPECT_EQ(text.back(), '\0') << hex;  // the size asked for is exact
        EXPECT_EQ(std::string(text.data()).find_first_of(" =;\"'\r\n"), std::string::npos) << hex;
        // Callers size the decode buffer for the text length, or that plus one.
        std::vector<BYTE> back(static_cast<std::size_t>(decodedSize(written + 1)));
        const int got = decode(text.data(), back.data(), static_cast<int>(back.size()));
        back.resize(static_cast<std::size_t>(std::max(got, 0)));
        EXPECT_EQ(back, bytes) << hex;
    }
    // Too little room fails instead of writing past.
    const auto bytes = testsupport::Hex("01 02 03 04");
    char tight[6];
    EXPECT_EQ(encode(bytes.data(), 4, tight, sizeof tight), 0);
    BYTE out[2];
    EXPECT_EQ(decode("AQIDBA", out, sizeof out), 0);
    // Bad texts fail.
    BYTE buf[16];
    for (const char* bad : {"AQI DBA", "AQIDB", "A=", "\xC3\xA9", "AQIDBB" /* stray low bits */})
        EXPECT_EQ(decode(bad, buf, sizeof buf), 0) << bad;
    FreeLibrary(lib);
}

TEST(MakerLibrary, CipherRoundTripsAndRejectsWrongKeys)
{
    HMODULE lib = LoadLibraryA("VUREvoro.dll");
    auto encipher = reinterpret_cast<PFN_Func0201>(GetProcAddress(lib, "Func0201"));
    auto decipher = reinterpret_cast<PFN_Func0202>(GetProcAddress(lib, "Func0202"));
    auto release = reinterpret_cast<PFN_Func0203>(GetProcAddress(lib, "Func0203"));
    ASSERT_TRUE(encipher && decipher && release);
    struct Case {
        const char* plain;
        DWORD key;
    };
    const Case cases[] = {
        {"00001A2B0000000300000007", 47815239},
        {"", 47815239},
        {"1a|2b|", 0},
        {"player name", 0xFFFFFFFFu},
    };
    for (const auto& c : cases) {
        char* enciphered = nullptr;
        ASSERT_TRUE(encipher(c.plain, c.key, &enciphered)) << c.plain;
        EXPECT_EQ(std::string(enciphered).find_first_of(" =;\r\n"), std::string::npos);
        if (*c.plain) {
            EXPECT_EQ(std::string(enciphered).find(c.plain), std::string::npos);
        }
        char* plain = nullptr;
        ASSERT_TRUE(decipher(enciphered, c.key, &plain)) << c.plain;
        EXPECT_STREQ(plain, c.plain);
        release(plain);
        plain = nullptr;
        EXPECT_FALSE(decipher(enciphered, c.key + 1, &plain)) << c.plain;
        EXPECT_EQ(plain, nullptr);
        release(enciphered);
    }
    // A different key gives a different text; garbage does not decipher.
    std::string a = maker::Encipher("same", 1), b = maker::Encipher("same", 2);
    EXPECT_NE(a, b);
    std::string out;
    EXPECT_FALSE(maker::Decipher("not!valid", 1, out));
    EXPECT_FALSE(maker::Decipher("AA", 1, out));  // one byte: too short for the check
    FreeLibrary(lib);
}

TEST(MakerLibrary, HookGivesHandlesItTakesBack)
{
    HMODULE lib = LoadLibraryA("VESKhokm.dll");
    auto install = reinterpret_cast<PFN_HookFunc0101>(GetProcAddress(lib, "_HookFunc0101"));
    auto remove = reinterpret_cast<PFN_HookFunc0102>(GetProcAddress(lib, "_HookFunc0102"));
    ASSERT_TRUE(install && remove);
    HHOOK h1 = install(), h2 = install();
    EXPECT_NE(h1, nullptr);
    EXPECT_NE(h1, h2);
    EXPECT_TRUE(remove(h1));
    EXPECT_FALSE(remove(h1));
    EXPECT_TRUE(remove(h2));
    FreeLibrary(lib);
}

TEST(MessageBoxes, StartupFailureShowsTheResourceTextThenEnds)
{
    // What a failed scene switch does: string 10001 of the resource module in a box, then exit -1.
    testsupport::MessageBoxRecorder recorder;
    HMODULE lib = LoadLibraryA("RyONetRs.dll");
    char text[512];
    ASSERT_GT(LoadStringA(lib, 10001, text, sizeof text), 0);
    try {
        MessageBoxA(nullptr, text, nullptr, MB_ICONHAND | MB_SYSTEMMODAL);
        ExitProcess(static_cast<UINT>(-1));
    } catch (const testsupport::ProcessExit& e) {
        EXPECT_EQ(e.code, 0xFFFFFFFFu);
    }
    ASSERT_EQ(recorder.shown().size(), 1u);
    EXPECT_EQ(recorder.shown()[0].text, text);
    EXPECT_EQ(recorder.shown()[0].type, MB_ICONHAND | MB_SYSTEMMODAL);
    FreeLibrary(lib);
}

}  // namespace
