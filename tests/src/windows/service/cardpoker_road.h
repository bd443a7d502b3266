// The card table's part of the window road: a table of the own character
// and a dealer, dealt and on the own turn, with its poker dialog open
// through the card game host; then one card poker message (category 22
// answer or 116 notice) through a fresh game socket's receive switch into
// the table's handlers, and input events to the dialog and its children:
// commands posted to them, keys to the window manager, calculator digits.
#pragma once

#include <cstdint>
#include <vector>

#include "community/cardgamehost.h"
#include "community/cardpoker.h"
#include "community/cardpokerdlg.h"
#include "data/gamecore.h"
#include "net/protocol/rysocket.h"
#include "ui/windowmanager.h"
#include "win32/timeapi.h"

namespace cardpokerroad {

// The clocks of the process stand still but for the road's frames: every
// input starts at the same time and each frame step of the window manager
// comes a millisecond after the last (the road's frames follow each other
// about that fast), so an input replays the same.
constexpr DWORD kInputStartMs = 1000;
constexpr DWORD kFrameMs = 1;
inline platform::ManualClock& Clock()
{
    static platform::ManualClock* clock = [] {
        auto* manual = new platform::ManualClock(kInputStartMs);
        platform::SetClockSource(manual);
        return manual;
    }();
    return *clock;
}
inline void Frame(CDxWindowManager& windows)
{
    Clock().Advance(kFrameMs);
    windows.Update();
}

constexpr LONG kOwn = 0x01000001;
constexpr LONG kDealer = 0x01000002;

class CQuietCardModeHost : public ICardModeHost {
public:
    void SetChatCompact(BOOL) override {}
    void SendHudPartCommand(int, int, int) override {}
    void ShowTitleWindow(int, int, int) override {}
    void HideTitleWindow() override {}
    void DeactivateTopWindow() override {}
    void ResetCommands() override {}
    CDxWindow* GetDesktopRoot() override { return CDxWindowManager::GetInstance().GetRootWindow(); }
};

class CPokerSink : public ISocketNotifySink {
public:
    IGameNotifyHandler* handler = nullptr;
    void OnSocketNotify(const SGameNotice& notice) override
    {
        if (handler) handler->OnGameNotice(notice);
    }
};

// The window the event goes to: the dialog, its children or the game
// child's calculator.
inline CDxWindow* Target(CCardPokerDlg* dialog, std::uint8_t pick)
{
    if (!dialog) return nullptr;
    switch (pick % 4) {
    case 0: return dialog;
    case 1: return &dialog->GetEnterChild();
    case 2: return &dialog->GetGameChild();
    default: return &dialog->GetGameChild().GetCalculator();
    }
}

inline int Run(const std::vector<BYTE>& message, const std::uint8_t* event, std::size_t events)
{
    static constexpr int kControls[] = {int(0x80000000u),
                                        int(0x80000001u),
                                        int(0x80000002u),
                                        int(0x80000003u),
                                        int(0x80000004u),
                                        int(0x80000005u),
                                        int(0x80000007u),
                                        int(0x80000009u),
                                        20061,
                                        10036,
                                        12000,
                                        12004};
    static constexpr UINT kKeys[] = {VK_ESCAPE, VK_RETURN, '3', '0', VK_BACK};
    CDxWindowManager& windows = CDxWindowManager::GetInstance();
    CRySocket sock;
    CGameCore core;
    core.GetMyCharacter()->SetId(int(kOwn));
    core.GetMyCharacter()->SetMoney(1000);
    core.FindOrCreateCharacter(int(kDealer));
    {
        CCardPokerState state;
        CQuietCardModeHost outer;
        CCardGameHost host;
        char sceneToken = 0;
        state.SetLinks({[] { return kOwn; }, [&core] { return LONG(core.GetMyCharacter()->GetMoney()); }, nullptr,
                        [&host] { host.OpenPokerDialog(); }, [&host] { host.LeaveCardMode(); }});
        host.SetLinks({&state, &sock, &core, &outer});
        host.SetScene(reinterpret_cast<CGameScene*>(&sceneToken));
        sock.SetCardPokerState(&state);
        CCardPokerHandlers handlers(state, {});
        state.OnTableCreated(7, kOwn, 100, 500, 50);
        const LONG ids[2] = {kDealer, kOwn};
        state.SetMembers(2, ids);
        Frame(windows);
        state.StartGame(2, ids);
        const BYTE cards[5] = {0x0C, 0x1B, 0x2A, 0x39, 0x08};
        state.SetSeatCards(kOwn, cards);
        state.SetTurn(kOwn);
        Frame(windows);
        CPokerSink sink;
        sink.handler = &handlers;
        sock.SetNotifySink(&sink);
        std::vector<BYTE> bytes = message;
        sock.OnGameMessage(bytes.data(), int(bytes.size()));
        sock.SetNotifySink(nullptr);
        Frame(windows);
        for (std::size_t i = 0; i < events; ++i, event += 3) {
            auto* dialog = dynamic_cast<CCardPokerDlg*>(host.FindWindow(CCardPokerDlg::WINDOW_ID));
            CDxWindow* window = Target(dialog, event[0] >> 2);
            switch (event[0] % 4) {
            case 0:
                if (window && window->HasParentOrChild())
                    window->PostCommand(kControls[event[1] % std::size(kControls)], event[2] % 4, event[2] / 4);
                break;
            case 1: windows.OnKeyDown(kKeys[event[1] % std::size(kKeys)], 1, 0); break;
            case 2: state.Tick(float(event[1]) / 16.0f); break;
            default:
                if (dialog) dialog->GetGameChild().OnTimer(DWORD(event[1]) * 10);
                break;
            }
            Frame(windows);
        }
        sock.SetCardPokerState(nullptr);
        host.CloseCardWindows();
    }
    // The window manager takes the time of its next frame step from here.
    Clock().Set(kInputStartMs);
    windows.DestroyAll();
    return 0;
}

}  // namespace cardpokerroad
