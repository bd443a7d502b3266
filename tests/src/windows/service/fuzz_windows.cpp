// The window road (the bank, advice, investment, insurance and safe-deposit
// box windows, the belongings, the teacher's skill windows, the job window,
// the skill information window, the quest information window, the ranking
// board, the trading-house purchase window and the company shop's windows,
// the shipyard's ship windows, the ship
// cargo, equipment and information windows, the company windows, the discovery talk,
// report and book windows, the diary, the map window, the recipe window
// with its work bench, the quick-slot setup and the librarian): an arbitrary
// facility message (the usable items' answer 10/48, the quick-slot
// arrangement 10/49, category 17 answers, category 109 window records and
// lists, category 20 company answers and the diary's category 21 answer)
// through a fresh game socket's receive switch into the command routing
// with its data-list builders and the mirrored lists' routing, which open
// the real windows of the window families through the factory or reach
// them; then input to the windows that opened: commands posted to them,
// keys to the window manager, calculator digits, and the notifications
// delivered. A company answer (20) and a care desk answer (17, codes 47 to
// 52) first find the window they answer open; a production answer (17,
// codes 77 and 96) finds the recipe window open on its bench; a character
// answer (10) goes to the command routing's character replies. The quest
// information window's own-view pane hears its tabs, and its progress pane
// its step buttons and the war board's status button.
//
// Input: byte 0 gives the number of input events (byte 0 % 17), then three
// bytes per event (kind, a, b), then the message.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "cardpoker_road.h"
#include "data/gamecore.h"
#include "game/commands/commandcontroller.h"
#include "game/commands/commandwindowfactory.h"
#include "neutral_command_host.h"
#include "game/commands/discoverydata.h"
#include "game/lists/recipelists.h"
#include "game/lists/skilllists.h"
#include "game/model/charainfo.h"
#include "game/model/mailstore.h"
#include "game/model/mirroredlists.h"
#include "game/model/party.h"
#include "game/model/questrecord.h"
#include "game/routing/commandrouting.h"
#include "game/routing/listrouting.h"
#include "game/routing/servicerouting.h"
#include "net/protocol/rysocket.h"
#include "net/tern/tern_log.h"
#include "ui/windowmanager.h"
#include "windows/harbour/harbourwindows.h"
#include "windows/info/infowindows.h"
#include "windows/info/questinfowindow.h"
#include "windows/service/goldwindows.h"
#include "windows/service/servicewindows.h"
#include "windows/shop/shopwindows.h"
#include "windows/social/socialwindows.h"
#include "world/field/rymap.h"
#include "fuzz_quarantine.h"
#include "in_place.h"
#include "data/datacontext.h"
#include "game/model/battlestate.h"
#include "game/model/landbattlemembers.h"
#include "framework/gameframe.h"
#include "draw2d/fontcache.h"
#include "draw2d/fontmanager.h"
#include "draw2d/stillcache.h"
#include "draw2d/screenfade.h"
#include "settings/sound/soundsystem.h"
#include "settings/options.h"
#include "hud/tips/detailinfo.h"
#include "draw2d/drawmanagers.h"
#include "ui/imemanager.h"
#include "windows/info/mapinfowindow.h"
#include "windows/shop/drinkwords.h"
#include "ui/titlewindow.h"
#include "scenes/warningqueue.h"
#include "ui/blackout.h"
#include "settings/keystate.h"
#include "scenes/warpwindow.h"
#include "owned_contexts.h"

// An input opens windows of up to some 25 KB each with their draw lists and
// children, and frees at most some 400 KB: 32 MB holds what about eighty
// inputs free, so a use after free within an input is caught as before,
// while the blocks handed out are warm. An input makes thousands of small
// blocks (windows, draw primitives, strings): recording ten frames of each
// allocation and free instead of thirty, and keeping the freed pages rather
// than handing them back to the system every few seconds and faulting them
// in again, took about an eighth of an input; what ASan catches is the same.
RYO_FUZZ_QUARANTINE_MB_STACKS_KEPT(32, 10)

namespace {

constexpr DWORD kOwn = 0x01000001;
constexpr DWORD kBanker = 0x01000002;

// The ids of the windows the events go to.
constexpr int kWindowIds[] = {30019, 30020, 30027, 30028, 30029, 30030, 30032, 30009, 30033, 30041, 30042, 30001, 30002,
                              30014, 30021, 30022, 30025, 30039, 30003, 30004, 30005, 30093, 30060, 30012, 30008, 30096,
                              30086, 30087, 30088, 30070, 30074, 30075, 30076, 30067, 30068, 30073, 30099, 30105, 30115,
                              30083, 30059, 30054, 30082, 30013, 30077, 30078, 30080, 30084, 30081,
                              // The hired assistant's windows.
                              30116, 30064, 30062,
                              // The equipment shop's windows.
                              30023, 30024};
// Controls the windows hear from, and the keys sent.
constexpr int kControls[] = {12000, 12001, 14000, 20037, 20061, 10036, 13000, 20023, 10060, 10061, 20034, 20065, 12002,
                             12003, 20044, 20045, 20046, 20036, 10048, 30036, 30094, 30095, 20062, 10062, 10063, 12004,
                             12005, 30097, 30098, 30055, 20035, 20047, 20048, 30079,
                             // The hired assistant's windows.
                             12030, 12031, 10037, 30063, 30065, int(0x80000000u), int(0x80000001u), int(0x80000002u),
                             // The equipment shop's lists.
                             20000, 20001};
// The quest panes' controls: the tabs, then the step buttons and the war
// board's status button.
constexpr int kPaneControls[] = {12000, 12001, 12002, 12003, 12009, 10060};
constexpr UINT kKeys[] = {VK_ESCAPE, VK_RETURN, VK_UP,   VK_DOWN,   VK_TAB,  '0',
                          '3',       '9',       VK_BACK, VK_DELETE, VK_LEFT, VK_RIGHT};

class FactoryHost : public CNeutralCommandHost {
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
    IGameNotifyHandler* lists = nullptr;
    IGameNotifyHandler* events = nullptr;
    void OnSocketNotify(const SGameNotice& notice) override
    {
        // The character replies (the usable items 10/48 and the quick-slot
        // arrangement 10/49), as the application's command routing takes
        // them.
        if (handler && (notice.category == 10 || notice.category == 17 || notice.category == 109))
            handler->OnGameNotice(notice);
        if (lists && notice.category == 20) lists->OnGameNotice(notice);
        if (events && notice.category == 21) events->OnGameNotice(notice);
    }
};

// Opens the company window a company answer of the subtype (or a care
// desk answer) goes to, on the banker.
void OpenCompanyWindowFor(CCommandController& controller, const std::vector<BYTE>& message)
{
    const SCommandTarget target{SCommandTarget::KIND_CHARACTER, kBanker};
    CCompanyDetailData data;
    data.SetValue(2, 1);
    data.SetValue(4, 3);
    data.SetValue(5, 1);
    if (message[0] == 17) {
        const int code = message.size() > 7 ? (message[6] << 8 | message[7]) : 0;
        if (code >= 47 && code <= 52) controller.OpenCompanyCareWindow(target, 45, data);
        return;
    }
    if (message[0] != 20) return;
    switch (message[1]) {
    case 4:
    case 5:
    case 6: controller.OpenCompanyMemberWindow(target, 44); break;
    case 7:
    case 8:
    case 9:
    case 11: controller.OpenCompanyApplyWindow(target, 48); break;
    case 12:
    case 18:
    case 19: controller.OpenCompanyLayoffWindow(target, 49); break;
    case 13: controller.OpenCompanyLeaderWindow(target, 50); break;
    case 14: controller.OpenCompanyChangeWindow(target, 47, data); break;
    case 20: controller.OpenCompanyCareWindow(target, 45, data); break;
    default: controller.OpenCompanyWindow(target, 41, data); break;
    }
}

// The recipe book of the production answers: Stew of four tonics and a
// cutlass, a broth of two tonics.
constexpr LONG kRecipeBook = 1800001;
void StoreRecipeBook(CRecipeManager& recipes)
{
    auto book = std::make_unique<CRecipeArray>();
    const std::pair<LONG, WORD> stew[] = {{1500001, 4}, {100001, 1}};
    const std::pair<LONG, WORD> broth[] = {{1500001, 2}};
    const auto add = [&](LONG id, const auto& materials) {
        CRecipeElement recipe;
        recipe.SetRecipeId(id);
        recipe.SetFirstOrder(28);
        recipe.SetSecondOrder(1);
        recipe.SetRecipeByte(1);
        for (const auto& [item, count] : materials) {
            CItemStuck material;
            material.SetItemId(item);
            material.SetCount(count);
            recipe.GetItemStucks().Add(material);
        }
        book->Add(recipe);
    };
    add(1, stew);
    add(2, broth);
    recipes.Store(UINT(kRecipeBook), std::move(book));
}

// Opens the recipe window on the bench of its first recipe for a production
// answer (17/3 to 17/5 of codes 77 and 96).
void OpenRecipeWindowFor(CCommandController& controller, const std::vector<BYTE>& message)
{
    if (message[0] != 17 || message.size() < 8) return;
    const int code =
        message[1] == 5 ? message[6] : (message[1] >= 3 && message[1] <= 4 ? message[6] << 8 | message[7] : 0);
    if (code != 77 && code != 96) return;
    controller.OpenSelectRecipeWindow({}, {kRecipeBook});
    if (ICommandWindow* window = controller.FindWindow(30054)) window->PostCommand(12000, 0, 0);
}

class NoEventAnswers : public IEventScriptAnswers {
public:
    void OnServerAnswer(SHORT, LONG) override {}
};

using testsupport::During;
using testsupport::Renew;

// The road, made once per process: registering the window families with
// the factory and the data-list builders with the dispatch took a quarter
// of every input. What an input can change (the socket, the game
// core, the map, the lists, the recipes, the quest record, the party, the
// controller, the discoveries, the mail and the company founding texts) is
// made again after each input at the same address, so every input starts
// from the same state.
class WindowRoad {
public:
    WindowRoad()
    {
        tern_set_log_sink([](void*, const char*, int) {}, nullptr);
        RegisterServiceWindows(host.factory, &core, &map);
        RegisterShopWindows(host.factory, &core, nullptr, &recipes, &sock, &map);
        RegisterSocialWindows(host.factory, {}, &core,
                              SCompanyWindowServices{&lists, &sock, &core, &map, nullptr, founding});
        RegisterHarbourWindows(host.factory);
        RegisterInfoWindows(host.factory, &core, nullptr, &sock, &map, {&quest, &party});
        RegisterQuestBuilders(routing.GetDispatch(), quest);
        RegisterRecipeBuilders(routing.GetDispatch(), recipes);
        sink.handler = &routing;
        sink.lists = &listRouting;
        sink.events = &eventRouting;
    }

    // After the input: the controller closes its windows, the window
    // manager destroys the rest, and the state is made new.
    void Finish()
    {
        controller.Reset();
        controller.Detach(reinterpret_cast<CMainScene*>(&sceneToken_));
        Renew(discoveries, &controller);
        std::destroy_at(&controller);
        // The window manager takes the time of its next frame step from here.
        cardpokerroad::Clock().Set(cardpokerroad::kInputStartMs);
        CDxWindowManager::GetInstance().DestroyAll();
        Renew(mail);
        *founding = SCompanyFounding();
        Renew(party);
        Renew(quest);
        Renew(recipes);
        Renew(lists, &sock);
        Renew(map);
        Renew(core);
        Renew(sock);
    }

    CRySocket sock;
    CGameCore core;
    CRyMap map;
    SMirroredLists lists{&sock};
    FactoryHost host;
    CRecipeManager recipes;
    CQuestRecord quest;
    CRyParty party;
    // The name and description the company windows keep for the rest of a
    // run: each input starts without them, as the first did.
    std::shared_ptr<SCompanyFounding> founding = std::make_shared<SCompanyFounding>();

private:
    During<CCommandController> during_;

public:
    CCommandController& controller = during_.object;
    CDiscoveryData discoveries{&controller};
    CCommandRouting routing{controller, &core};
    CMirroredListRouting listRouting{lists, nullptr, &controller, &core};
    CMailManager mail;
    NoEventAnswers eventAnswers;
    CServiceRouting eventRouting{controller, &core, mail, eventAnswers};
    RoadSink sink;

    // The state every input starts from: the own character and the banker,
    // the recipe book, the controller on its host and attached.
    void Start()
    {
        std::construct_at(&controller, &sock, &core);
        core.GetMyCharacter()->SetId(int(kOwn));
        core.FindOrCreateCharacter(int(kBanker));
        StoreRecipeBook(recipes);
        controller.SetHost(&host);
        controller.Attach(reinterpret_cast<CMainScene*>(&sceneToken_));
    }

private:
    char sceneToken_ = 0;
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
    // The data context and the window manager live as long as the road (the
    // road renews its game core, which sets the context's message maps, and
    // the manager is emptied after each input); the drawing services and
    // the battle states are fresh for every input.
    static testsupport::OwnedContexts<CDataContext, CDxWindowManager>& lasting =
        *new testsupport::OwnedContexts<CDataContext, CDxWindowManager>;
    (void)lasting;
    testsupport::OwnedContexts<CGameWindowSettings, CGlyphCaches, CFontManager, CStillCaches, CScreenFade, CSoundSystem,
                               CGameOptions, CSeaBattleState, CLandBattleMembers, CDetailInfoManager, CDxCursorManager,
                               CImeManager, SMapInfoSettings, SDrinkWindowWords, CTitleWindowHolder, CWarningQueue,
                               CBlackoutControl, CKeyStates, CShortcutKeys, CWarpHolder>
        contexts;
    if (size < 1 || size > (std::size_t(1) << 16)) return 0;
    const std::size_t events = data[0] % 17;
    if (size < 1 + 3 * events + 2) return 0;
    const std::uint8_t* event = data + 1;
    std::vector<BYTE> message(data + 1 + 3 * events, data + size);
    cardpokerroad::Clock().Set(cardpokerroad::kInputStartMs);
    // The card table: poker answers (22) and notices (116) into its dialog.
    if (message[0] == 22 || message[0] == 116) return cardpokerroad::Run(message, event, events);
    if (message[0] != 10 && message[0] != 17 && message[0] != 109 && message[0] != 20 && message[0] != 21) return 0;

    static WindowRoad& road = *new WindowRoad;
    road.Start();
    CDxWindowManager& windows = CDxWindowManager::GetInstance();
    CCommandController& controller = road.controller;
    OpenCompanyWindowFor(controller, message);
    OpenRecipeWindowFor(controller, message);
    cardpokerroad::Frame(windows);
    road.sock.SetNotifySink(&road.sink);
    road.sock.OnGameMessage(message.data(), int(message.size()));
    road.sock.SetNotifySink(nullptr);
    cardpokerroad::Frame(windows);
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
        default:
            if (auto* quest = dynamic_cast<CQuestInfoWindow*>(window); quest && quest->GetPane()) {
                CDxWindow* target = quest->GetPane();
                if (event[1] % 2 && quest->GetPane()->GetProgress()) target = quest->GetPane()->GetProgress();
                target->PostCommand(kPaneControls[event[2] % std::size(kPaneControls)], 0, 0);
            }
            break;
        }
        cardpokerroad::Frame(windows);
    }
    road.Finish();
    return 0;
}
