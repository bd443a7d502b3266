// Arbitrary messages of the command road: trade answers (16), facility
// answers (17), trade notices (108), window records and lists (109) and
// user notices (111), each through a fresh game socket's receive switch
// into the handlers the client registers for them: the command routing
// with the data-list dispatch and its builders (the discovery builders fill
// the application's discovery lists), the trade routing and the
// application's user notices. The talk and party road goes the same way
// into the application's own handlers: chat and rooms (11, 104, 120),
// party (12, 105), friends, ignore list and companies (19, 20, 113, 117),
// mail and events (15, 21, 115), the GM answers and GM mode (60, 107); and
// the battle road: sea battle answers (13) and notices (106), land battle
// answers (18) and notices (114), card poker answers (22) and notices (116)
// into the application's handlers over its battle records and card table
// (the own character and a foe in a running sea battle). The controller is
// attached with a command
// open on a character in sight and a least window open under every window
// id the deliveries look for, so the builders' data reach the windows.
#include <any>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/ryonlineapp.h"
#include "community/chatservices.h"
#include "data/gamecore.h"
#include "game/model/bankdata.h"
#include "game/model/belongings.h"
#include "game/model/newship.h"
#include "game/model/packs.h"
#include "game/model/questgive.h"
#include "game/model/questitems.h"
#include "game/model/shipservice.h"
#include "game/routing/commandrouting.h"
#include "game/commands/commandcontroller.h"
#include "game/commands/commandwindowfactory.h"
#include "neutral_command_host.h"
#include "game/lists/recipelists.h"
#include "game/lists/skilllists.h"
#include "game/routing/traderouting.h"
#include "net/protocol/rysocket.h"
#include "net/tern/tern_log.h"
#include "scenes/magicmanager.h"
#include "win32/timeapi.h"
#include "windows/harbour/harbourwindows.h"
#include "windows/info/infowindows.h"
#include "windows/service/servicewindows.h"
#include "windows/shop/shopwindows.h"
#include "windows/social/socialwindows.h"
#include "world/battle/battlelog.h"
#include "in_place.h"

namespace {

constexpr DWORD kOwn = 0x01000001;
constexpr DWORD kSailor = 0x01000002;

// The clocks of the process: each input starts at the same time, so what
// reads the time does the same on replay.
platform::ManualClock& Clock()
{
    static platform::ManualClock* clock = [] {
        auto* manual = new platform::ManualClock;
        platform::SetClockSource(manual);
        return manual;
    }();
    return *clock;
}

// The application once per process: its user-notice handler and the
// affair queue its notices go to.
CRyOnlineApp& App()
{
    static CRyOnlineApp* app = [] {
        tern_set_log_sink([](void*, const char*, int) {}, nullptr);
        Clock();
        return new CRyOnlineApp;
    }();
    return *app;
}

// A host whose windows come from the window families' factory.
class FactoryHost : public CNeutralCommandHost {
public:
    CCommandWindowFactory factory;
    std::size_t touched = 0;

    FactoryHost()
    {
        RegisterHarbourWindows(factory);
        RegisterShopWindows(factory);
        RegisterServiceWindows(factory, nullptr, nullptr);
        RegisterInfoWindows(factory, nullptr);
        RegisterSocialWindows(factory, [this](int m, DWORD id) { touched += std::size_t(m) + id; });
    }
    void ShowTitleWindow(int image, int text, int) override { touched += std::size_t(image + text); }
    int ClassifyTarget(DWORD, DWORD) override { return TARGET_IN_REACH; }
    void PostSystemMessage(int id, int kind) override { touched += std::size_t(id + kind); }
    std::unique_ptr<ICommandWindow> CreateCommandWindow(const SCommandWindowInit& init) override
    {
        return factory.Create(init);
    }
};

// The windows the deliveries look for, by id.
constexpr std::pair<const char*, int> kOpenWindows[] = {
    {"CNewShipWindow", 30044},
    {"CBuyShipWindow", 30003},
    {"CSellShipWindow", 30004},
    {"CSelectCurrentShipWindow", 30005},
    {"CSelectShipPartBuyWindow", 30010},
    {"CSelectShipPartSellWindow", 30011},
    {"CSelectTradeGoodsBuyWindow", 30006},
    {"CSelectTradeGoodsSellWindow", 30007},
    {"CSelectEquipItemBuyWindow", 30023},
    {"CSelectEquipItemSellWindow", 30024},
    {"CChangeEquipWindow", 30085},
    {"CShipEquipWindow", 30087},
    {"CShipCargoWindow", 30088},
    {"CSelectPresentWindow", 30033},
    {"CBelongingsWindow", 30093},
    {"CSelectRecipeWindow", 30054},
    {"CSkillInfoWindow", 30096},
    {"CSelectQuestWindow", 30009},
    {"CTailorWindow", 30056},
    {"CSDBoxWindow", 30060},
    {"CQuestGiveItemWindow", 30042},
    {"CHongShopExhibitWindow", 30078},
    {"CHongShopBuyWindow", 30080},
    {"CBazaarInfoWindow", 30111},
    {"CBazaarWatchWindow", 30114},
    {"CShipInfoWindow", 30086},
    {"CAssistantInfoWindow", 30116},
    {"CDiscoveryGenreWindow", 30099},
    {"CCompanyCareWindow", 30073},
    {"CTradeWindow", 30040},
};

// The records of the windows that are made only from the record they were
// opened with: three quests, three candidates, three present keys (ids and
// keys 1 to 3); the shipyard's order with ship kinds 1 to 3 and one
// material, its parts shop with sails 600001 to 600003 and owned parts of
// keys 1 to 3.
std::any OpeningRecord(const char* windowClass)
{
    const std::string name = windowClass;
    if (name == "CSelectQuestWindow") {
        CSelectQuestData data;
        for (LONG id = 1; id <= 3; ++id) {
            CQuestItem quest;
            quest.SetId(id);
            data.m_quests.Add(quest);
        }
        return data;
    }
    if (name == "CQuestGiveItemWindow") {
        CQuestGiveItemData data;
        data.SetValue2(2);
        for (DWORD k = 1; k <= 3; ++k) {
            CQuestGiveItem item;
            item.SetKey(CItemID(k, 0, 0));
            data.GetItems().Add(item);
        }
        return data;
    }
    if (name == "CNewShipWindow") {
        CNewShipData data;
        data.SetCapacityPercent(10);
        for (DWORD kind = 1; kind <= 3; ++kind) {
            CRyShipData ship;
            ship.SetShipType(kind);
            data.GetCandidates().Add(ship);
        }
        CCommandNewShip::CMaterial material;
        material.SetMaterialId(1);
        data.GetMaterials().Add(material);
        return data;
    }
    if (name == "CSelectShipPartBuyWindow" || name == "CSelectShipPartSellWindow") {
        CShipPartsArray owned;
        for (DWORD k = 1; k <= 3; ++k) {
            CShipPartsData part;
            part.SetItemKey(CItemID(k, 0, 0));
            owned.Add(part);
        }
        if (name == "CSelectShipPartSellWindow") {
            CSelectShipPartSellData data;
            data.m_playerParts.Copy(owned);
            return data;
        }
        CSelectShipPartBuyData data;
        for (LONG id = 600001; id <= 600003; ++id) {
            CShipPartsData part;
            part.SetItemId(id);
            data.m_shopParts.Add(part);
        }
        data.m_playerParts.Copy(owned);
        return data;
    }
    if (name == "CBelongingsWindow") {
        CBelongingsData data;
        for (DWORD k = 1; k <= 3; ++k) {
            SIndexPack pack;
            pack.m_key = CItemID(k, 0, 0);
            data.GetPackList(1).Add(pack);
        }
        SIndexPack claim;
        data.GetPackList(2).Add(claim);
        return data;
    }
    if (name == "CSDBoxWindow") {
        CSDBoxData data;
        data.SetValue1(30);
        data.SetValue2(10);
        for (DWORD k = 1; k <= 3; ++k) {
            CSDBoxItem item;
            item.SetKey(k, 0, 0);
            (k < 3 ? data.GetBoxItems() : data.GetHaveItems()).Add(item);
        }
        return data;
    }
    if (name == "CSelectPresentWindow") {
        CIndexPackArray packs;
        for (DWORD k = 1; k <= 3; ++k) {
            SIndexPack pack;
            pack.m_key = CItemID(k, 0, 0);
            packs.Add(pack);
        }
        return packs;
    }
    return {};
}

// The windows the deliveries look for, made once per process: the
// controller of each input holds stand-ins that pass every call on to them,
// and a window that an input reached is made again from its opening record
// at the end of that input, so each input finds the windows as they were
// opened. Making the thirty windows for every input cost more than all the
// rest of the road. Making them again within the input that reached them
// keeps its allocations balanced: an input that ends with more blocks than
// it started with makes libFuzzer run it again and scan the heap for leaks,
// which cost two thirds of the road's time.
class WindowPool {
public:
    explicit WindowPool(CCommandWindowFactory& factory) : factory_(factory)
    {
        for (const auto& [windowClass, id] : kOpenWindows) slots_.push_back({windowClass, id, nullptr, true});
    }

    // Registers a stand-in of every window with the controller; windows
    // not made yet are made first.
    void Open(CCommandController& controller)
    {
        RemakeTouched();
        for (Slot& slot : slots_)
            if (slot.window) controller.RegisterWindow(std::make_unique<Standin>(*this, slot));
        live_ = true;
    }
    // Closing the controller's windows after the input leaves the windows
    // themselves alone.
    void Close() { live_ = false; }
    // Makes the windows the input reached again.
    void RemakeTouched()
    {
        for (Slot& slot : slots_)
            if (slot.touched) Remake(slot);
    }

private:
    struct Slot {
        const char* windowClass;
        int id;
        std::unique_ptr<ICommandWindow> window;
        bool touched;
    };

    class Standin : public ICommandWindow {
    public:
        Standin(WindowPool& pool, Slot& slot) : pool_(pool), slot_(slot) {}
        int GetWindowId() const override { return slot_.window->GetWindowId(); }
        const char* GetWindowClassName() const override { return slot_.window->GetWindowClassName(); }
        BOOL IsKindOf(const char* windowClass) const override { return slot_.window->IsKindOf(windowClass); }
        BOOL IsOnScreen() const override { return slot_.window->IsOnScreen(); }
        void ShowWindow() override
        {
            if (ICommandWindow* w = Touch()) w->ShowWindow();
        }
        BOOL OnWindowAnswer(const SCommandWindowAnswer& answer) override
        {
            ICommandWindow* w = Touch();
            return w ? w->OnWindowAnswer(answer) : TRUE;
        }
        // A window the input reached closes for real; closing the others
        // (the controller closes every window when a command ends) leaves
        // them as they were opened, for the next input.
        void DestroyWindow() override
        {
            if (pool_.live_ && slot_.touched) slot_.window->DestroyWindow();
        }
        void PostCommand(int control, int code, int value) override
        {
            if (ICommandWindow* w = Touch()) w->PostCommand(control, code, value);
        }
        void OnSystemReportResult(int result) override
        {
            if (ICommandWindow* w = Touch()) w->OnSystemReportResult(result);
        }
        int OnRequestAnswer(int result, int serial) override
        {
            ICommandWindow* w = Touch();
            return w ? w->OnRequestAnswer(result, serial) : 0;
        }

    private:
        // The window, marked for remaking; none once the input is over.
        ICommandWindow* Touch()
        {
            if (!pool_.live_) return nullptr;
            slot_.touched = true;
            return slot_.window.get();
        }
        WindowPool& pool_;
        Slot& slot_;
    };

    void Remake(Slot& slot)
    {
        if (slot.window) slot.window->DestroyWindow();
        SCommandWindowInit init;
        init.windowClass = slot.windowClass;
        init.windowId = slot.id;
        init.values = {100, LONG(kSailor)};
        init.record = OpeningRecord(slot.windowClass);
        slot.window = factory_.Create(init);
        slot.touched = false;
    }

    CCommandWindowFactory& factory_;
    std::vector<Slot> slots_;
    bool live_ = false;
};

// Hands each notification to the handler of its category.
class RoadSink : public ISocketNotifySink {
public:
    IGameNotifyHandler* handlers[256] = {};
    void OnSocketNotify(const SGameNotice& notice) override
    {
        if (notice.category >= 0 && notice.category < 256 && handlers[notice.category])
            handlers[notice.category]->OnGameNotice(notice);
    }
};

// The application's queue, lists, party, rooms, mail, ignore list and
// pending invitations do not grow across inputs: they start again as they
// do when the player logs out.
void ResetApp(CRyOnlineApp& app)
{
    GetAffairStack().Clear();
    app.GetCommands().ClearReplyElements();
    // Characters an event placed leave with the area.
    app.GetGameCore().ClearCharacters();
    SMirroredLists& lists = app.GetMirroredLists();
    lists.companies.Reset();
    lists.members.Reset();
    lists.applicants.Reset();
    lists.friends.Reset();
    app.GetDiscoveryData().Reset();
    app.GetParty().RemoveAll();
    GetChatRoomManager().Clear();
    app.GetMailManager().Clear();
    app.GetIgnoreList().Reset();
}

using testsupport::During;
using testsupport::Renew;

// The command road, made once per process: the data-list dispatch registers
// some hundreds of builders, which every input paid for. What an input
// can change (the socket, the game core, the controller, the recipes and
// the quest record) is made again after each input at the same address.
class CommandRoad {
public:
    CommandRoad(FactoryHost& host, WindowPool& pool) : host_(host), pool_(pool)
    {
        RegisterRecipeBuilders(routing.GetDispatch(), recipes);
        RegisterQuestBuilders(routing.GetDispatch(), quest);
        sink.handlers[16] = sink.handlers[108] = &trade;
        sink.handlers[17] = sink.handlers[109] = &routing;
        AddCharacters();
    }

    // After the input: the controller closes its windows and the state is
    // made new; then the windows the input reached are made again on the
    // new state, while the controller still lives.
    void Finish()
    {
        pool_.Close();
        controller.Reset();
        controller.Detach(reinterpret_cast<CMainScene*>(&sceneToken_));
        Renew(quest);
        Renew(recipes);
        Renew(core);
        Renew(sock);
        AddCharacters();
        pool_.RemakeTouched();
        std::destroy_at(&controller);
    }

    CRySocket sock;
    CGameCore core;

private:
    During<CCommandController> during_;

public:
    CCommandController& controller = during_.object;
    CCommandRouting routing{controller, &core};
    CRecipeManager recipes;
    CQuestRecord quest;
    CTradeRouting trade{controller, &core, [this](int m, DWORD id) { host_.touched += std::size_t(m) + id; }};
    RoadSink sink;

    // The own character and the sailor, the controller attached with a
    // command open on the sailor and the windows open, waiting.
    void Start()
    {
        std::construct_at(&controller, &sock, &core);
        controller.SetHost(&host_);
        controller.Attach(reinterpret_cast<CMainScene*>(&sceneToken_));
        controller.BeginCommand({0, kSailor}, 19, 44, 3801);
        pool_.Open(controller);
        controller.BeginWaiting(0);
    }

private:
    void AddCharacters()
    {
        core.GetMyCharacter()->SetId(int(kOwn));
        core.FindOrCreateCharacter(int(kSailor));
    }

    FactoryHost& host_;
    WindowPool& pool_;
    char sceneToken_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > (std::size_t(1) << 16)) return 0;
    const BYTE category = data[0];
    static constexpr BYTE kAppCategories[] = {11, 12, 15, 19, 20, 21, 60, 104, 105, 107, 111, 113, 115, 117, 120};
    bool appCategory = false;
    for (BYTE c : kAppCategories) appCategory = appCategory || c == category;
    const bool battle =
        category == 13 || category == 18 || category == 22 || category == 106 || category == 114 || category == 116;
    if (category != 16 && category != 17 && category != 108 && category != 109 && !appCategory && !battle) return 0;
    CRyOnlineApp& app = App();
    Clock().Set(1000);
    if (battle) {
        CGameCore& appCore = app.GetGameCore();
        appCore.GetMyCharacter()->SetId(int(kOwn));
        for (DWORD id : {kOwn, kSailor})
            appCore.FindOrCreateCharacter(int(id))->AddStateFlags(CHARA_STATE_ACTIVE | CHARA_STATE_LOADED);
        CSeaBattleState& sea = app.GetSeaBattle();
        sea.Start(77, 1);
        sea.AddToOwnSide(LONG(kOwn));
        sea.AddToOpposingSide(LONG(kSailor));
        sea.SetKind(1);
        app.GetLandBattle().Start(5);
        app.GetLandBattle().AddMember(LONG(kOwn), TRUE, FALSE);
        app.GetLandBattle().AddMember(LONG(kSailor), FALSE, FALSE);
        app.GetCardPokerState().OpenTable(1, 2, 3, 4, 5);
        RoadSink sink;
        for (int c : {13, 18, 22, 106, 114, 116}) sink.handlers[c] = app.GetNotifyHandlers().Find(c);
        CRySocket sock;
        sock.SetNotifySink(&sink);
        std::vector<BYTE> message(data, data + size);
        sock.OnGameMessage(message.data(), int(message.size()));
        sock.SetNotifySink(nullptr);
        // The land battle's delayed commands run their course.
        for (int frame = 0; frame < 10; ++frame) app.GetBattles().landDelays.Update(1.0f);
        // The records start again for the next input.
        app.GetBattles().landDelays.Clear();
        sea.Clear();
        app.GetLandBattle().Reset();
        app.GetCardPokerState().CloseTable();
        GetBattleLog().Reset();
        GetAffairStack().Clear();
        // The spells' scripts end with the scene, as when the battle leaves
        // it, and the fighters with the area.
        GetMagicManager().RemoveAll();
        appCore.ClearCharacters();
        return 0;
    }

    if (appCategory) {
        // The talk and party road needs none of the command road's windows.
        RoadSink sink;
        for (BYTE c : kAppCategories) sink.handlers[c] = app.GetNotifyHandlers().Find(c);
        CRySocket sock;
        sock.SetNotifySink(&sink);
        std::vector<BYTE> message(data, data + size);
        sock.OnGameMessage(message.data(), int(message.size()));
        sock.SetNotifySink(nullptr);
        ResetApp(app);
        return 0;
    }

    static FactoryHost& host = *new FactoryHost;
    static WindowPool& pool = *new WindowPool(host.factory);
    static CommandRoad& road = *new CommandRoad(host, pool);
    road.Start();
    road.sock.SetNotifySink(&road.sink);
    std::vector<BYTE> message(data, data + size);
    road.sock.OnGameMessage(message.data(), int(message.size()));
    road.sock.SetNotifySink(nullptr);
    road.Finish();
    ResetApp(app);
    return host.touched == std::size_t(-1) ? 1 : 0;
}
