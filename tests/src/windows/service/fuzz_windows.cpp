// The window road (the bank, advice, investment, insurance and safe-deposit
// box windows, the belongings, the teacher's skill windows, the job window,
// the skill information window, the shipyard's ship windows and the ship
// cargo, equipment and information windows): an
// arbitrary facility message (category 17 answers and
// category 109 window records and lists) through a fresh game socket's
// receive switch into the command routing with its data-list builders,
// which open the real windows of the window families through the factory;
// then input to the windows that opened: commands posted to them, keys to
// the window manager, calculator digits, and the notifications delivered.
//
// Input: byte 0 gives the number of input events (byte 0 % 17), then three
// bytes per event (kind, a, b), then the message.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "data/gamecore.h"
#include "game/commands/commandcontroller.h"
#include "game/commands/commandwindowfactory.h"
#include "game/commands/nocommandhost.h"
#include "game/routing/commandrouting.h"
#include "net/protocol/rysocket.h"
#include "net/tern/tern_log.h"
#include "ui/windowmanager.h"
#include "windows/harbour/harbourwindows.h"
#include "windows/info/infowindows.h"
#include "windows/service/goldwindows.h"
#include "windows/service/servicewindows.h"
#include "windows/shop/shopwindows.h"
#include "windows/social/socialwindows.h"
#include "world/field/rymap.h"

namespace {

constexpr DWORD kOwn = 0x01000001;
constexpr DWORD kBanker = 0x01000002;

// The ids of the windows the events go to.
constexpr int kWindowIds[] = {30019, 30020, 30027, 30028, 30029, 30030, 30032, 30009, 30033, 30041,
                              30042, 30001, 30002, 30014, 30021, 30022, 30025, 30039, 30003, 30004,
                              30005, 30093, 30060, 30012, 30008, 30096, 30086, 30087, 30088};
// Controls the windows hear from, and the keys sent.
constexpr int kControls[] = {12000, 12001, 14000, 20037, 20061, 10036, 13000, 20023, 10060, 10061,
                             20034, 20065, 12002, 12003, 20044, 20045, 20046, 20036, 10048, 30036,
                             30094, 30095, 20062, 10062, 10063, 12004, 12005, 30097, 30098};
constexpr UINT kKeys[] = {VK_ESCAPE, VK_RETURN, VK_UP,   VK_DOWN,   VK_TAB,  '0',
                          '3',       '9',       VK_BACK, VK_DELETE, VK_LEFT, VK_RIGHT};

class FactoryHost : public CNoCommandHost {
public:
    CCommandWindowFactory factory;
    int ClassifyTarget(DWORD, DWORD) override { return TARGET_IN_REACH; }
    std::unique_ptr<ICommandWindow> CreateCommandWindow(const SCommandWindowInit& init) override
    {
        return factory.Create(init);
    }
};

class RoadSink : public ISocketNotifySink {
public:
    IGameNotifyHandler* handler = nullptr;
    void OnSocketNotify(int nEvent, int nCategory, int nSubtype, int nValue, void* pObject) override
    {
        if (handler && (nCategory == 17 || nCategory == 109))
            handler->OnGameNotify(nEvent, nCategory, nSubtype, nValue, pObject);
    }
};

CDxWindow* OpenWindow(CCommandController& controller)
{
    for (int id : kWindowIds)
        if (auto* window = dynamic_cast<CDxWindow*>(controller.FindWindow(id))) return window;
    return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > (std::size_t(1) << 16)) return 0;
    const std::size_t events = data[0] % 17;
    if (size < 1 + 3 * events + 2) return 0;
    const std::uint8_t* event = data + 1;
    std::vector<BYTE> message(data + 1 + 3 * events, data + size);
    if (message[0] != 17 && message[0] != 109) return 0;

    static const bool silenced = [] {
        tern_set_log_sink([](void*, const char*, int) {}, nullptr);
        return true;
    }();
    (void)silenced;
    CDxWindowManager& windows = CDxWindowManager::GetInstance();
    CRySocket sock;
    CGameCore core;
    core.GetMyCharacter()->SetId(int(kOwn));
    core.FindOrCreateCharacter(int(kBanker));
    CRyMap map;
    FactoryHost host;
    RegisterServiceWindows(host.factory, &core, &map);
    RegisterShopWindows(host.factory, &core, nullptr);
    RegisterSocialWindows(host.factory, {}, &core);
    RegisterHarbourWindows(host.factory);
    RegisterInfoWindows(host.factory, &core);
    {
        CCommandController controller(&sock, &core);
        controller.SetHost(&host);
        char sceneToken = 0;
        controller.Attach(reinterpret_cast<CMainScene*>(&sceneToken));
        CCommandRouting routing(controller, &core);
        RoadSink sink;
        sink.handler = &routing;
        sock.SetNotifySink(&sink);
        sock.OnGameMessage(message.data(), int(message.size()));
        sock.SetNotifySink(nullptr);
        windows.Update();
        for (std::size_t i = 0; i < events; ++i, event += 3) {
            CDxWindow* window = OpenWindow(controller);
            switch (event[0] % 4) {
            case 0:
                if (window) window->PostCommand(kControls[event[1] % std::size(kControls)], event[2] % 6, event[2] / 6);
                break;
            case 1: windows.OnKeyDown(kKeys[event[1] % std::size(kKeys)], 1, 0); break;
            case 2:
                if (auto* gold = dynamic_cast<CGoldWindowBase*>(window)) gold->GetCalc().AppendDigit(event[1] % 10);
                break;
            default: break;
            }
            windows.Update();
        }
        controller.Reset();
        controller.Detach(reinterpret_cast<CMainScene*>(&sceneToken));
    }
    windows.DestroyAll();
    return 0;
}
