#include "app/services/gameresources.h"

#include "app/services/shaderresources.h"

#include <mutex>
#include <string>
#include <vector>

#include "common/makerlib.h"
#include "win32/codepage.h"
#include "win32/module.h"

namespace {

std::u16string Utf16(const char* utf8)
{
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    std::u16string out(n > 0 ? static_cast<std::size_t>(n) : 0, u'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8, -1, out.data(), n);
    if (!out.empty()) out.pop_back();
    return out;
}

FARPROC Fn(auto f) { return reinterpret_cast<FARPROC>(f); }

platform::ModuleResource Resource(LPCSTR type, LPCSTR name, std::vector<std::uint8_t> bytes)
{
    return platform::ModuleResource{platform::ResourceKey::From(type), platform::ResourceKey::From(name),
                                    std::move(bytes)};
}

// The localisation record as the program carries it: value and name, turned
// into printable text and enciphered with the localisation key. The bytes
// end with a zero so the record can be read as a text.
std::vector<std::uint8_t> LocalisationRecord()
{
    std::vector<BYTE> record;
    const auto value = static_cast<DWORD>(kLocalisationCodePage);
    for (int i = 0; i < 4; ++i) record.push_back(static_cast<BYTE>(value >> (8 * i)));
    const std::string_view text = kLocalisationText;
    record.push_back(static_cast<BYTE>(text.size()));
    record.insert(record.end(), text.begin(), text.end());
    const std::string enciphered = maker::Encipher(maker::EncodePrintable(record), kLocalisationKey);
    std::vector<std::uint8_t> bytes(enciphered.begin(), enciphered.end());
    bytes.push_back(0);
    return bytes;
}

void Register()
{
    // The program itself: the texts it carries before the resource library
    // takes over, and the localisation record.
    HMODULE program = GetModuleHandleA(nullptr);
    platform::AddModuleString(program, 128, Utf16("Ryvalt Online"));
    platform::AddModuleString(program, 57344, Utf16("Ryvalt Online"));
    platform::AddModuleString(program, 10001, Utf16("发生致命错误，启动失败，请重新启动系统，再试一次"));
    platform::AddModuleString(program, 10002, Utf16("正在启动文件修复工具，工具结束后，请再试一次"));
    platform::AddModuleResource(program,
                                Resource(RT_RCDATA, MAKEINTRESOURCEA(kLocalisationResourceId), LocalisationRecord()));

    // The resource library of the game's texts. Each 300xx text is a format
    // that takes one value.
    platform::ModuleDefinition resources;
    resources.fileName = kResourceLibraryName;
    resources.strings = {
        {128, Utf16("Ryvalt Online")},
        {150, Utf16("Unifont")},
        {151, Utf16("No program to open web pages was found. Please set up a web browser.")},
        {57344, Utf16("Ryvalt Online")},
        {10001, Utf16("A fatal error occurred and the game could not start. Please restart the system and try again.")},
        {10002, Utf16("The file repair tool is running. Please try again after it has finished.")},
        {30001, Utf16("The game could not start. (error %08x)")},
        {30002, Utf16("The game's graphics could not be prepared. (error %08x)")},
        {30003, Utf16("The 3D device could not be created. Please check the graphics driver and the display "
                      "settings. (error %08x)")},
        {30010, Utf16("The sound device \"%s\" could not be opened. The default sound device is used instead.")},
    };
    // The game's cursor (160): a cursor group header without images; the
    // display draws its own pointer.
    resources.resources.push_back(Resource(RT_GROUP_CURSOR, MAKEINTRESOURCEA(160), {0, 0, 2, 0, 0, 0}));
    // The shaders of the sea and sky (type "SHADER"), by numeric id.
    std::size_t shaderCount = 0;
    const SShaderResource* shaders = GetShaderResources(&shaderCount);
    for (std::size_t i = 0; i < shaderCount; ++i)
        resources.resources.push_back(Resource(kShaderResourceType, MAKEINTRESOURCEA(shaders[i].id),
                                               {shaders[i].bytes, shaders[i].bytes + shaders[i].size}));
    platform::RegisterModule(std::move(resources));

    platform::ModuleDefinition codec;
    codec.fileName = "VUREvoro.dll";
    codec.exports = {
        {"Func0101", Fn(&maker::Func0101)}, {"Func0102", Fn(&maker::Func0102)}, {"Func0103", Fn(&maker::Func0103)},
        {"Func0104", Fn(&maker::Func0104)}, {"Func0201", Fn(&maker::Func0201)}, {"Func0202", Fn(&maker::Func0202)},
        {"Func0203", Fn(&maker::Func0203)},
    };
    platform::RegisterModule(std::move(codec));

    platform::ModuleDefinition hook;
    hook.fileName = "VESKhokm.dll";
    hook.exports = {
        {"_HookFunc0101", Fn(&maker::HookFunc0101)},
        {"_HookFunc0102", Fn(&maker::HookFunc0102)},
    };
    platform::RegisterModule(std::move(hook));
}

}  // namespace

void RegisterGameResources()
{
    static std::once_flag once;
    std::call_once(once, Register);
}
