/*
 * Exercises loaded modules with their exports, texts and resources, and also message boxes and the
 * end of the process. A test describes a library in a ModuleDefinition and registers it, or adds
 * entries to the program module, and then reaches them through the Win32 calls alone. Registered
 * modules, the active code page and the message box and exit handlers are shared by the whole
 * process, so the tests reset the code page and the handlers after use.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "test_support.h"
#include "win32/codepage.h"
#include "win32/module.h"
#include "win32/msgbox.h"

namespace {

// A library of texts as a program registers it, and texts of the program
// module in its own language.
const char* RegisterTextLibrary()
{
    // More than one test calls this, so registering the same file name again in one process has to
    // work. The name is returned for passing straight to LoadLibraryA.
    platform::ModuleDefinition def;
    def.fileName = "RyONetRs.dll";
    def.strings = {{30001, u"The game could not start. (error %08x)"}};
    platform::RegisterModule(def);
    return "RyONetRs.dll";
}

void RegisterProgramTexts()
{
    // A null name stands for the program itself. Both texts are six characters long, more than the
    // small buffers in StringTables can hold, which is what makes the cuts there visible.
    HMODULE program = GetModuleHandleA(nullptr);
    platform::AddModuleString(program, 10001, u"\u53D1\u751F\u81F4\u547D\u9519\u8BEF");
    platform::AddModuleString(program, 10002, u"\u6B63\u5728\u542F\u52A8\u6587\u4EF6");
}

TEST(Modules, LoadFindAndFree)
{
    // The file name decides, in any case and behind any folder.
    RegisterTextLibrary();
    HMODULE a = LoadLibraryA("RyONetRs.dll");
    ASSERT_NE(a, nullptr);
    // The second load gives the same handle and counts as another load. GetModuleHandleA below
    // adds none, so exactly two calls of FreeLibrary are due before the module is gone.
    EXPECT_EQ(LoadLibraryA("c:\\game\\ryonetrs.DLL"), a);
    EXPECT_EQ(GetModuleHandleA("RYONETRS.DLL"), a);
    EXPECT_TRUE(FreeLibrary(a));
    EXPECT_TRUE(FreeLibrary(a));
    EXPECT_EQ(GetModuleHandleA("RyONetRs.dll"), nullptr);  // last load freed
    EXPECT_FALSE(FreeLibrary(a));

    EXPECT_EQ(LoadLibraryA("nosuch.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_NE(GetModuleHandleA(nullptr), nullptr);

    // Another family registers its own library.
    platform::ModuleDefinition def;
    def.fileName = "wsock32.dll";
    // The function must convert to a plain function pointer, so it cannot capture and counts in a
    // static instead. The reset keeps the count right if the test is repeated in one process.
    static int calls;
    calls = 0;
    // The unary plus turns the lambda into a function pointer, which reinterpret_cast can then
    // convert; the lambda object itself could not be.
    def.exports = {{"WSAStartup", reinterpret_cast<FARPROC>(+[] { ++calls; })}};
    const HMODULE registered = platform::RegisterModule(def);
    HMODULE w = LoadLibraryA("WSOCK32.DLL");
    EXPECT_EQ(w, registered);
    FARPROC f = GetProcAddress(w, "WSAStartup");
    ASSERT_NE(f, nullptr);
    f();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(GetProcAddress(w, "wsastartup"), nullptr);  // export names keep their case
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    // The answer is the name as registered, not the upper-case spelling used to load it.
    EXPECT_EQ(platform::ModuleName(w), "wsock32.dll");
    FreeLibrary(w);
}

TEST(Modules, ExportsByOrdinal)
{
    static int which;
    which = 0;
    platform::ModuleDefinition def;
    def.fileName = "ordinals.dll";
    // The last value is the ordinal. The first export has no name and can be reached by its
    // ordinal only; the second answers to both.
    def.exports = {{"", reinterpret_cast<FARPROC>(+[] { which = 1; }), 1},
                   {"Named", reinterpret_cast<FARPROC>(+[] { which = 2; }), 2}};
    HMODULE lib = platform::RegisterModule(def);
    ASSERT_EQ(LoadLibraryA("ordinals.dll"), lib);
    struct Case {
        // Either a name or an ordinal packed into the pointer by MAKEINTRESOURCEA. An ordinal must
        // never be read as text, so the checks below do not print this field.
        LPCSTR proc;
        int calls;  // 0: not found
    };
    // Ordinal 2 and "Named" lead to the same function, which sets which to 2. The empty name must
    // find nothing, although an export with an empty name is registered.
    const Case cases[] = {
        {MAKEINTRESOURCEA(1), 1}, {MAKEINTRESOURCEA(2), 2}, {"Named", 2}, {MAKEINTRESOURCEA(3), 0}, {"", 0},
    };
    for (const Case& c : cases) {
        which = 0;
        FARPROC f = GetProcAddress(lib, c.proc);
        if (c.calls == 0) {
            EXPECT_EQ(f, nullptr);
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
            continue;
        }
        ASSERT_NE(f, nullptr);
        f();
        EXPECT_EQ(which, c.calls);
    }
    FreeLibrary(lib);
}

TEST(Modules, StringTables)
{
    HMODULE lib = LoadLibraryA(RegisterTextLibrary());
    ASSERT_NE(lib, nullptr);
    char text[512];
    EXPECT_GT(LoadStringA(lib, 30001, text, sizeof text), 0);
    // An unknown id answers 0 and still writes a closing zero, so the text of the previous call
    // does not linger in the buffer.
    EXPECT_EQ(LoadStringA(lib, 4242, text, sizeof text), 0);
    EXPECT_EQ(text[0], '\0');

    // Entries of the program module, in its own language: read whole as UTF-16 ...
    RegisterProgramTexts();
    const WCHAR* raw = nullptr;
    // With a size of 0 the buffer argument is taken as the address of a pointer, which receives
    // the place of the stored text. Nothing is copied, and the length comes from the return value,
    // not from a closing zero.
    const int len = LoadStringW(nullptr, 10002, reinterpret_cast<LPWSTR>(&raw), 0);
    ASSERT_GT(len, 0);
    EXPECT_EQ(raw[0], u'\u6B63');
    // ... cut to a small buffer, always terminated ...
    WCHAR small[4];
    // The size counts the closing zero: 4 places hold 3 of the six characters.
    EXPECT_EQ(LoadStringW(nullptr, 10002, small, 4), 3);
    EXPECT_EQ(small[3], 0);
    // ... and in the active code page, never splitting a double-byte character.
    platform::SetActiveCodePage(936);
    // Six bytes leave five for text beside the zero. Two characters take four, and a third would
    // need six, so the fifth byte stays unused rather than holding half a character.
    char narrow[6];
    EXPECT_EQ(LoadStringA(nullptr, 10001, narrow, sizeof narrow), 4);  // two characters of two bytes
    std::u16string back(2, u'\0');
    MultiByteToWideChar(936, 0, narrow, 4, back.data(), 2);
    EXPECT_EQ(back, u"\u53D1\u751F");
    platform::SetActiveCodePage(0);
    FreeLibrary(lib);
}

TEST(Modules, Resources)
{
    HMODULE program = GetModuleHandleA(nullptr);
    // A resource of the program module; NULL stands for the program.
    platform::AddModuleResource(
        program,
        {platform::ResourceKey::From(RT_RCDATA), platform::ResourceKey::From(MAKEINTRESOURCEA(129)), {'a', 'b', 0}});
    // The name comes before the type here, the reverse of the order in the entry added above.
    HRSRC r = FindResourceA(program, MAKEINTRESOURCEA(129), RT_RCDATA);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCEA(129), RT_RCDATA), r);
    // The size covers the stored zero, which is what lets the next line compare the data as a C
    // string.
    EXPECT_EQ(SizeofResource(program, r), 3u);
    EXPECT_STREQ(static_cast<const char*>(LockResource(LoadResource(program, r))), "ab");

    // Text types are found in any case; misses say what was missing.
    platform::AddModuleResource(
        program,
        {platform::ResourceKey::From("SHADER"), platform::ResourceKey::From(MAKEINTRESOURCEA(862)), {1, 2, 3}});
    HRSRC s = FindResourceA(nullptr, MAKEINTRESOURCEA(862), "shader");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SizeofResource(nullptr, s), 3u);
    // Type "SHADER" exists but has no entry 863, so the name is reported missing. For "NOTYPE" the
    // type itself is reported.
    EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCEA(863), "SHADER"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCEA(1), "NOTYPE"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
}

// Thrown by the test's exit handler to leave ExitProcess without ending the process; it carries
// the exit code out.
struct ExitCalled {
    UINT code;
};

TEST(MessageBoxes, HandlerSeesTextsAndExitIsIntercepted)
{
    std::vector<platform::MessageBoxRequest> shown;
    platform::SetMessageBoxHandler([&](const platform::MessageBoxRequest& r) {
        shown.push_back(r);
        return IDNO;
    });
    platform::SetActiveCodePage(936);
    EXPECT_EQ(MessageBoxA(nullptr, "\xB0\xA1 failed", nullptr, MB_YESNO | MB_ICONHAND), IDNO);
    platform::SetActiveCodePage(0);
    // The handler's answer is passed on as it is: IDNO comes back even though this box has only an
    // OK button.
    EXPECT_EQ(MessageBoxW(nullptr, u"text", u"caption", MB_OK), IDNO);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "\xE5\x95\x8A failed");  // converted from the active code page to UTF-8
    EXPECT_EQ(shown[0].type, MB_YESNO | MB_ICONHAND);
    EXPECT_EQ(shown[1].caption, "caption");
    // The handler refers to the local vector shown, so it must not stay installed beyond this
    // test. Removing it also brings back the default, which writes to stderr and answers IDYES
    // here.
    platform::SetMessageBoxHandler(nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxA(nullptr, "boom", "Title", MB_YESNO), IDYES);  // the default never waits
    EXPECT_NE(testing::internal::GetCapturedStderr().find("boom"), std::string::npos);

    platform::SetExitHandler([](UINT code) { throw ExitCalled{code}; });
    try {
        ExitProcess(static_cast<UINT>(-1));
        // Reached only if ExitProcess comes back, which would otherwise pass unnoticed.
        ADD_FAILURE() << "ExitProcess returned";
    } catch (const ExitCalled& e) {
        EXPECT_EQ(e.code, 0xFFFFFFFFu);
    }
    platform::SetExitHandler(nullptr);
    // With the handler removed the process really ends, so the call runs in a death test, whose
    // child process exits with 3 while the test goes on.
    EXPECT_EXIT(ExitProcess(3), ::testing::ExitedWithCode(3), "");
}

}  // namespace
