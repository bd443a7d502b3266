// Text as the player sees it, on the OpenGL backend (llvmpipe, headless):
//   Glyph cache hit: a character already in the text cache acquired, its
//   texture coordinates read and released again, against FreeType loading
//   and rasterising the same character from the same font file at the same
//   pixel size (what a miss costs at least). Goal: the hit at least 20 times
//   faster.
//   Chat page: a page of 2,000 characters broken into lines of the chat
//   window's width, laid out as a text of the draw list and drawn in a frame.
// Prints the means of the run and the ratio hit / rasterise.
#include <benchmark/benchmark.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <string>
#include <vector>

#include "backend/backend.h"
#include "bench_report.h"
#include "d3d9/d3d9_sim.h"
#include "draw2d/drawprimitive.h"
#include "draw2d/fontcache.h"
#include "draw2d/fontmanager.h"
#include "draw2d/rydrawlink.h"
#include "engine3d/device/device.h"
#include "mfc/resource.h"
#include "user/backend.h"
#include "user/winuser.h"
#include "win32/module.h"

namespace {

constexpr int kPageCharacters = 2000;
constexpr int kChatWidth = 320;
constexpr int kCachedCharacters = 64;  // cycled through by the hit benchmark
constexpr const char16_t* kFace = u"Unifont";

// The interface font, the glyph caches and a device on the OpenGL backend.
struct TextScene {
    CFontManager fonts;
    CGlyphCaches glyphs;
    CDX3DDeviceRequirement requirement;
    C3DDevice device;
    CRestoreManager restore;
    HWND window = nullptr;
    HMODULE texts = nullptr;
    std::string error;

    TextScene()
    {
        platform::Backend backend = platform::Backend::Null();
        backend.deviceProfile.backend = "gl";
        platform::InstallBackend(backend);
        d3d9sim::SetDeviceProfile(backend.deviceProfile);
        platform::SetDesktop(RECT{0, 0, 1280, 1024}, RECT{0, 0, 1280, 984});
        platform::ModuleDefinition strings;
        strings.fileName = "bench_texts.dll";
        strings.strings = {{CFontManager::kFaceNameString, kFace}};
        platform::RegisterModule(std::move(strings));
        texts = LoadLibraryA("bench_texts.dll");
        AfxSetResourceHandle(reinterpret_cast<HINSTANCE>(texts));
        WNDCLASSEXA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "Text Bench";
        RegisterClassExA(&wc);
        window = CreateWindowExA(0, "Text Bench", "text", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600, nullptr,
                                 nullptr, nullptr, nullptr);
        DWORD code = 0;
        if (!window || device.Create(window, window, &requirement, &code) != 1) {
            error = "no device";
            return;
        }
        if (d3d9sim::BackendDescription(device.GetDevice()) == "null") {
            error = "no OpenGL context";
            return;
        }
        d3d9sim::GetRecorder(device.GetDevice())->SetCommandsEnabled(false);
        if (!fonts.Create() || !CreateFontCachePages(&device)) {
            error = "no interface font";
            return;
        }
        device.AddDeviceMemory(&restore);
    }

    ~TextScene()
    {
        DestroyFontCachePages();
        fonts.Destroy();
        device.Shutdown();
        if (window) DestroyWindow(window);
        if (texts) FreeLibrary(texts);
    }
};

TextScene& Scene()
{
    static TextScene scene;
    return scene;
}

WCHAR CachedCharacter(int i) { return static_cast<WCHAR>(u'A' + i % kCachedCharacters); }

void BM_GlyphCacheHit(benchmark::State& state)
{
    TextScene& s = Scene();
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    // Every character in use once and rasterised, so each acquire below is
    // a hit on a drawn cell.
    int held[kCachedCharacters];
    for (int i = 0; i < kCachedCharacters; ++i) held[i] = AcquireGlyph(CachedCharacter(i));
    StepFontCache();
    int i = 0;
    float uv[4];
    for (auto _ : state) {
        const int handle = AcquireGlyph(CachedCharacter(i++));
        GetGlyphUV(handle >> 16, handle & 0xFFFF, uv);
        benchmark::DoNotOptimize(uv);
        ReleaseGlyph(handle >> 16, handle & 0xFFFF);
    }
    for (int h : held) ReleaseGlyph(h >> 16, h & 0xFFFF);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

// The font file fontconfig gives for the interface face, as the client's
// font is made from it.
std::string FontFile(int& index)
{
    std::string file;
    FcInit();
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("Unifont"));
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
        FcChar8* path = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
            file = reinterpret_cast<const char*>(path);
        index = 0;
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return file;
}

void BM_FreeTypeRasterise(benchmark::State& state)
{
    int index = 0;
    const std::string file = FontFile(index);
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (file.empty() || FT_Init_FreeType(&library) != 0 || FT_New_Face(library, file.c_str(), index, &face) != 0 ||
        FT_Set_Pixel_Sizes(face, 0, 16) != 0) {
        state.SkipWithError("no font file for the interface face");
        if (library) FT_Done_FreeType(library);
        return;
    }
    int i = 0;
    for (auto _ : state) {
        if (FT_Load_Char(face, CachedCharacter(i++), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0) {
            state.SkipWithError("glyph not rendered");
            break;
        }
        benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

// Chat lines of names and sentences, 2,000 characters in all.
CStringW ChatPage()
{
    static const char* const kLines[] = {
        "Captain Ines: the fleet gathers off Lisbon at dawn, bring powder and rope.",
        "Marco: aye, two caravels ready, the third needs a new mast.",
        "Harbour master: tolls are due before the tide turns.",
        "Ines: who has charts of the coast south of the cape?",
        "Yusuf: I sailed it last season; shoals past the second light.",
    };
    std::string text;
    for (int i = 0; static_cast<int>(text.size()) < kPageCharacters; ++i) {
        text += kLines[i % 5];
        text += "\r\n";
    }
    std::vector<WCHAR> wide(text.begin(), text.begin() + kPageCharacters);
    wide.push_back(0);
    return CStringW(wide.data());
}

void BM_ChatPageLayoutAndDraw(benchmark::State& state)
{
    TextScene& s = Scene();
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    const CStringW page = ChatPage();
    CRyDrawLink list;
    list.SetScreenRect(RECT{0, 0, 800, 600});
    s.restore.Register(&list);
    const auto frame = [&] {
        CStringW lines;
        s.fonts.WrapText(lines, page, kChatWidth);
        list.AddText(lines, 10, 10, 1, 0xFFFFFFFF, 2);
        if (s.device.BeginFrame()) {
            s.restore.UpdateAll(&s.device);
            StepFontCache();
            list.Draw(&s.device);
            s.device.Present();
        }
        list.RemoveAll(TRUE);
    };
    frame();  // the page's characters rasterised once
    if (GetFontCache().GetSize() == 0 || GetFontCache()[0]->GetLockCount() == 0) {
        state.SkipWithError("the page drew no glyph");
        s.restore.Unregister(&list);
        return;
    }
    for (auto _ : state) frame();
    s.restore.Unregister(&list);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kPageCharacters);
}

// The line breaking of the page alone (measuring each character).
void BM_ChatPageLayout(benchmark::State& state)
{
    TextScene& s = Scene();
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    const CStringW page = ChatPage();
    for (auto _ : state) {
        CStringW lines;
        s.fonts.WrapText(lines, page, kChatWidth);
        benchmark::DoNotOptimize(lines.GetLength());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kPageCharacters);
}

BENCHMARK(BM_GlyphCacheHit);
BENCHMARK(BM_FreeTypeRasterise);
BENCHMARK(BM_ChatPageLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChatPageLayoutAndDraw)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchreport::Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    const auto hit = reporter.CpuMs("BM_GlyphCacheHit");
    const auto raster = reporter.CpuMs("BM_FreeTypeRasterise");
    benchreport::PrintValue("glyph cache hit", hit, "ns", 1e-6);
    benchreport::PrintValue("FreeType rasterising the glyph", raster, "ns", 1e-6);
    benchreport::PrintRatio("rasterise / hit (CPU time)", benchreport::Ratio(raster, hit), benchreport::Goal::AtLeast,
                            20);
    benchreport::PrintValue("chat page, 2,000 characters", reporter.CpuMs("BM_ChatPageLayoutAndDraw"),
                            "ms CPU laid out and drawn");
    benchreport::PrintValue("of which line breaking", reporter.CpuMs("BM_ChatPageLayout"), "ms CPU");
    benchmark::Shutdown();
    return 0;
}
