// The belongings, dump, bag binder and safe-deposit box windows opened
// through the command controller's openers, their details answered by the
// test game server as the server writes them, with a message table whose
// kind texts name their parts and a main frame that holds Ctrl.
#pragma once

#include <string>
#include <vector>

#include "../service/quest_window_fixture.h"
#include "data/rulehelpers.h"
#include "draw2d/stillcache.h"
#include "settings/keystate.h"
#include "user/backend.h"
#include "user/mfc_winapp.h"
#include "user/mfc_wnd.h"
#include "windows/info/infowindows.h"

namespace belongingstest {

// "<id>:<d1>/<d2>" for the numbered ids; the cannon texts and the kind
// text's two names in plain words.
inline const CFormatMessageMap* Messages()
{
    using datagen::Lit;
    using datagen::Par;
    static const CFormatMessageMap* const map = [] {
        std::vector<datagen::Message> messages;
        for (std::uint32_t id :
             {14u, 417u, 420u, 423u, 424u, 428u, 461u, 479u, 480u, 481u, 521u, 872u, 907u, 1139u, 2916u, 2917u}) {
            std::u16string head;
            for (char c : std::to_string(id)) head += static_cast<char16_t>(c);
            messages.push_back({id, {Lit(head + u":"), Par(0, 1, u"%d"), Lit(u"/"), Par(0, 2, u"%d")}});
        }
        messages.push_back({20, {Par(0, 1, u"%s"), Lit(u" ("), Par(0, 2, u"%s"), Lit(u")")}});
        messages.push_back({9558, {Lit(u"light")}});
        messages.push_back({9559, {Lit(u"medium")}});
        messages.push_back({9560, {Lit(u"heavy")}});
        const auto bytes = datagen::MakeMessageTable(messages, 6);
        auto* loaded = new CFormatMessageMap;
        loaded->LoadFromMemory(bytes.data(), static_cast<DWORD>(bytes.size()));
        return loaded;
    }();
    return map;
}

// The 17/5 answer of code 68 or 39 with its two counts; the entries follow.
inline Wire ListAnswer(unsigned serial, BYTE code, unsigned first, unsigned second, int result = 1)
{
    Wire w;
    w.U8(17).U8(5).U16(serial).U16(unsigned(result) & 0xFFFF).U8(code);
    if (result == 1) w.U8(first).U8(second);
    return w;
}

// Keyed item records as the server writes them.
inline Wire& Tonic(Wire& w, DWORD key, unsigned count, BYTE available = 1, LONG id = 1500001)
{
    return w.Key(key).U8(available).U32(DWORD(id)).U16(5).U16(count);
}
inline Wire& Plain(Wire& w, DWORD key, LONG id, BYTE available = 1)
{
    w.Key(key).U8(available).U32(DWORD(id));
    const int kind = int(id / 100000);
    if (kind == 13 || (kind >= 17 && kind <= 20)) w.U16(28);
    return w;
}
inline Wire& Equip(Wire& w, DWORD key, LONG id, BYTE mark, BYTE slot = 255)
{
    w.Key(key).U8(1).U32(DWORD(id)).U16(5).U8(mark).U8(2).U8(3).U8(4).U8(5).U8(6).U8(7).U8(8).U32(9).U8(10);
    w.U16(0).U8(0).U16(0).U8(0).U16(0).U8(0);
    return w.U32(0).U8(slot);
}
inline Wire& Part(Wire& w, DWORD key, LONG id, LONG fittedShip)
{
    w.Key(key).U8(1).U32(DWORD(id)).U16(0).U8(1);
    if (id / 100000 == 7) w.U8(0);
    return w.U32(DWORD(fittedShip)).U8(0);
}
inline Wire& Claim(Wire& w, BYTE available = 1)
{
    w.Key(0).U8(available).U32(1200001).U8(2).U8(3).Text("Aurora");
    for (int i = 0; i < 5; ++i) w.U16(10 + i);
    return w.U8(20).U8(21).U8(22);
}
// A priced record of the safe-deposit box answer.
inline Wire& Priced(Wire& w, DWORD key, LONG id, unsigned count, LONG price, LONG fittedShip = 0, BYTE slot = 255)
{
    w.Key(key).U32(DWORD(price)).U8(1).U32(DWORD(id));
    const int group = GetItemKindGroup(id);
    if (group == 3) return w.U16(5).U16(count);
    if (group == 0) {
        w.U16(5).U8(0).U8(2).U8(3).U8(4).U8(5).U8(6).U8(7).U8(8).U32(9).U8(10);
        w.U16(0).U8(0).U16(0).U8(0).U16(0).U8(0);
        return w.U32(0).U8(slot);
    }
    if (group == 1) {
        w.U16(0).U8(1);
        if (id / 100000 == 7) w.U8(0);
        return w.U32(DWORD(fittedShip)).U8(0);
    }
    return w;
}

inline unsigned Serial(const testsupport::Bytes& request)
{
    return request.size() > 4 ? unsigned(request[3]) << 8 | request[4] : 0;
}
inline DWORD Dword(const testsupport::Bytes& b, std::size_t at)
{
    return at + 3 < b.size() ? DWORD(b[at]) << 24 | DWORD(b[at + 1]) << 16 | DWORD(b[at + 2]) << 8 | b[at + 3] : 0;
}
// The two counts of a 17/5 request of code 68 or 39 and the first words of
// its keys, then the claim bytes (code 68).
struct SListRequest {
    unsigned first = 0, second = 0;
    std::vector<DWORD> keys;
    std::vector<BYTE> bytes;
};
inline SListRequest ReadListRequest(const testsupport::Bytes& r, bool secondIsBytes)
{
    SListRequest out;
    if (r.size() < 7) return out;
    out.first = r[5];
    out.second = r[6];
    const std::size_t keys = out.first + (secondIsBytes ? 0 : out.second);
    for (std::size_t i = 0; i < keys; ++i) out.keys.push_back(Dword(r, 7 + 12 * i));
    if (secondIsBytes)
        for (std::size_t i = 0; i < out.second && 7 + 12 * keys + i < r.size(); ++i)
            out.bytes.push_back(r[7 + 12 * keys + i]);
    return out;
}

// The client's main frame with the keyboard focus; Ctrl held through its
// key messages.
class CtrlFrame {
public:
    CtrlFrame() : app_("BelongingsTest")
    {
        WNDCLASSEXA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "BelongingsFrame";
        RegisterClassExA(&wc);
        hwnd_ = CreateWindowExA(0, "BelongingsFrame", "f", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr,
                                nullptr, nullptr);
        frame_.m_hWnd = hwnd_;
        app_.m_pMainWnd = &frame_;
        SetFocus(hwnd_);
    }
    ~CtrlFrame()
    {
        Hold(false);
        app_.m_pMainWnd = nullptr;
        frame_.m_hWnd = nullptr;
        DestroyWindow(hwnd_);
    }
    static void Hold(bool down)
    {
        platform::InputKey(VK_CONTROL, platform::ScanCodeOfVirtualKey(VK_CONTROL, nullptr), false, down, false);
        MSG msg;
        for (int guard = 0; guard < 1000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++guard) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }

private:
    CWinApp app_;
    HWND hwnd_ = nullptr;
    CWnd frame_;
};

class BelongingsWindowTest : public questtest::RoutedWindowTest {
protected:
    void SetUp() override
    {
        RoutedWindowTest::SetUp();
        if (HasFatalFailure()) return;
        CDataContext::Current().SetGameMessageMap(0, Messages());
        // The button faces of the windows' own button rows.
        ASSERT_TRUE(OpenBaseStillCaches());
        Factory([&](CCommandWindowFactory& f) { RegisterInfoWindows(f, &core_); });
    }
    // The next request the client sends, after the windows' frames.
    testsupport::Bytes Next()
    {
        Frames();
        const auto sent = TakeRequests(1);
        return sent.empty() ? testsupport::Bytes{} : sent.back();
    }
};

}  // namespace belongingstest
