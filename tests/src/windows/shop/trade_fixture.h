// The trade shop windows as the controller opens them: the game window
// fixture (device, window manager, detail tips), a command controller whose
// socket is connected to the test game server, a game core with the player
// and the shop's character, and the shop family registered on the host's
// factory.
#pragma once

#include <unistd.h>

#include <string>
#include <vector>

#include "../../game/commands/command_fixture.h"
#include "../../ui/window_fixture.h"
#include "data/datacontext.h"
#include "data/formatmsg.h"
#include "draw2d/drawmanagers.h"
#include "text_tables.h"
#include "ui/screenoverlays.h"
#include "windows/shop/marketwindow.h"
#include "windows/shop/shopwindows.h"
#include "windows/shop/tradegoodswindows.h"

namespace tradetest {

using commandtest::kOwn;
using commandtest::kSailor;
using testsupport::Bytes;

// A shop goods of the opening record (by index) and of the details answer.
struct SGoods {
    LONG goodsId;
    BYTE index;
    LONG stock;
    LONGLONG listedPrice;
    int firstLevel;
    std::vector<LONGLONG> prices;  // one per level from the first
};
// A cargo entry: its key's first value, goods id and quantity.
struct SCargo {
    DWORD key;
    LONG goodsId;
    WORD quantity;
};
// A held entry of the sell window.
struct SHeld {
    DWORD key;
    LONG goodsId;
    DWORD count;
    LONGLONG unitPrice;
    LONGLONG cost;
};

inline CTradeGoodsBuyData::CShopGoods ShopGoods(const SGoods& g)
{
    CTradeGoodsBuyData::CShopGoods goods;
    goods.m_nGoodsId = g.goodsId;
    goods.m_strName = CString(u"Goods");
    goods.m_byRecord = g.index;
    goods.m_nStock = g.stock;
    goods.m_llUnitPrice = g.listedPrice;
    for (std::size_t i = 0; i < g.prices.size(); ++i) {
        CTradeGoodsBuyData::CPackage package;
        package.m_llPrice = package.m_llSecondPrice = g.prices[i];
        package.m_dwIndex = DWORD(g.firstLevel + int(i));
        goods.m_packages.AddTail(package);
    }
    return goods;
}

inline CTradeGoodsBuyData::CShipGoods ShipGoods(const SCargo& c)
{
    CTradeGoodsBuyData::CShipGoods goods;
    goods.m_dwValue[0] = c.key;
    goods.m_dwValue[1] = 0;
    goods.m_dwValue[2] = 1;
    goods.m_nGoodsId = c.goodsId;
    goods.m_wHeld = c.quantity;
    return goods;
}

inline CTradeGoodsSellData::CShipGoods SellGoods(const SHeld& h)
{
    CTradeGoodsSellData::CShipGoods goods;
    goods.m_key = CItemID(h.key, 0, 1);
    goods.m_nGoodsId = h.goodsId;
    goods.m_dwAmount = h.count;
    goods.m_llPrice = goods.m_llSecondPrice = h.unitPrice;
    goods.m_llThird = h.cost;
    return goods;
}

class TradeWindowTest : public uitest::OwnedWindowTest {
protected:
    void SetUp() override
    {
        OwnedWindowTest::SetUp();
        if (HasFatalFailure()) return;
        MakeOwner(RECT{0, 0, 800, 600}, true);
        context_.SetGameCore(&core_);
        core_.GetMyCharacter()->SetId(int(kOwn));
        core_.GetMyCharacter()->SetMoney(1000000);
        core_.FindOrCreateCharacter(int(kSailor));
        RegisterShopWindows(host_.factory);
        host_.windowsCreated = TRUE;
        controller_.SetHost(&host_);
        controller_.SetHud(&host_);
        controller_.SetWorld(&host_);
        controller_.SetCommunity(&host_);
        controller_.Attach(scene_);
        ASSERT_EQ(tern_initialize(nullptr), 0);
        ASSERT_TRUE(sock_.Init());
        ASSERT_TRUE(server_.Start());
        ASSERT_EQ(sock_.Connect("127.0.0.1", server_.Port(), CVESKOnlineGameBaseSocket::MODE_GAME), 0);
        ASSERT_TRUE(PollUntil([&] { return sock_.IsConnectedNotified() && server_.HasClient(); }));
        TakeSent();
    }
    void TearDown() override
    {
        if (usesMessages_) {
            context_.SetGameMessageMap(0, nullptr);
            DestroyTooltipOverlay();
        }
        controller_.CloseCommandWindows();
        controller_.Detach(scene_);
        server_.Stop();
        sock_.Shutdown();
        OwnedWindowTest::TearDown();
    }
    template <class Done>
    bool PollUntil(Done done)
    {
        for (int i = 0; i < 3000 && !done(); ++i) {
            sock_.Poll(1);
            usleep(1000);
        }
        return done();
    }
    // The messages queued since the last call, in hex; the batch is sent.
    std::vector<std::string> TakeSent()
    {
        std::vector<Bytes> messages;
        if (sock_.GetBatch() && sock_.GetBatchUsed() > 0 &&
            !testserver::UnpackRecord(sock_.GetBatch(), sock_.GetBatchUsed(), messages))
            messages.clear();
        std::vector<std::string> hex;
        for (const Bytes& message : messages) hex.push_back(testsupport::ToHex(message));
        sock_.Flush();
        return hex;
    }

    // Opens the buy window through the controller: goods and cargo
    // announced (details state 1) unless asked is set.
    CSelectTradeGoodsBuyWindow* OpenBuy(const std::vector<SGoods>& goods, const std::vector<SCargo>& cargo,
                                        DWORD capacity = 1000, DWORD load = 0, int priceState = 100,
                                        DWORD announced = 1)
    {
        CTradeGoodsBuyData data;
        data.m_nValue[0] = LONG(capacity);
        data.m_nValue[1] = LONG(load);
        data.m_nValue[2] = LONG(load);
        data.m_byValue5 = BYTE(priceState);
        data.m_nValue6 = 7;
        for (const SGoods& g : goods) {
            CTradeGoodsBuyData::CShopGoods shop;
            shop.m_byRecord = g.index;
            shop.m_dwValue = announced;
            data.m_shopGoods.Add(shop);
        }
        for (const SCargo& c : cargo) {
            CTradeGoodsBuyData::CShipGoods ship;
            ship.m_dwValue[0] = c.key;
            ship.m_dwValue[2] = 1;
            ship.m_dwDetail = announced;
            data.m_shipGoods.Add(ship);
        }
        if (!controller_.OpenSelectTradeGoodsBuyWindow({0, kSailor}, 16, std::move(data))) return nullptr;
        return dynamic_cast<CSelectTradeGoodsBuyWindow*>(controller_.FindWindow(30006));
    }
    // The buy window with every goods and entry received and built.
    CSelectTradeGoodsBuyWindow* OpenBuiltBuy(const std::vector<SGoods>& goods, const std::vector<SCargo>& cargo,
                                             DWORD capacity = 1000, DWORD load = 0, int priceState = 100)
    {
        CSelectTradeGoodsBuyWindow* window = OpenBuy(goods, cargo, capacity, load, priceState);
        if (!window) return nullptr;
        DeliverBuy(goods, cargo, 0, 1);
        window->OnTimer(16);
        return window->IsBuilt() ? window : nullptr;
    }
    void DeliverBuy(const std::vector<SGoods>& goods, const std::vector<SCargo>& cargo, int serial, int result)
    {
        CTradeGoodsBuyData::CShopGoodsArray shop;
        CTradeGoodsBuyData::CShipGoodsArray ship;
        for (const SGoods& g : goods) {
            CTradeGoodsBuyData::CShopGoods s = ShopGoods(g);
            shop.Add(s);
        }
        for (const SCargo& c : cargo) {
            CTradeGoodsBuyData::CShipGoods s = ShipGoods(c);
            ship.Add(s);
        }
        SCommandWindowAnswer answer;
        answer.serial = serial;
        answer.result = result;
        answer.records = {&shop, &ship};
        controller_.DeliverTradeGoodsBuy(std::move(answer));
    }
    CSelectTradeGoodsSellWindow* OpenBuiltSell(const std::vector<SHeld>& held, DWORD capacity = 1000, DWORD load = 100,
                                               int priceState = 100)
    {
        CTradeGoodsSellData data;
        data.m_nValue[0] = LONG(capacity);
        data.m_nValue[1] = LONG(load);
        data.m_nValue[2] = LONG(load);
        data.m_byValue5 = BYTE(priceState);
        CTradeGoodsSellData::CShipGoodsArray answer;
        for (const SHeld& h : held) {
            CTradeGoodsSellData::CShipGoods entry;
            entry.m_key = CItemID(h.key, 0, 1);
            entry.m_dwValue = 1;
            data.m_shipGoods.Add(entry);
            CTradeGoodsSellData::CShipGoods full = SellGoods(h);
            answer.Add(full);
        }
        if (!controller_.OpenSelectTradeGoodsSellWindow({0, kSailor}, 17, std::move(data))) return nullptr;
        auto* window = dynamic_cast<CSelectTradeGoodsSellWindow*>(controller_.FindWindow(30007));
        if (!window) return nullptr;
        SCommandWindowAnswer delivery;
        delivery.result = 1;
        delivery.records = {&answer};
        controller_.DeliverTradeGoodsSell(std::move(delivery));
        window->OnTimer(16);
        return window->IsBuilt() ? window : nullptr;
    }
    // A controller of the fixture's host and scene on a socket that sends
    // nothing (every request fails); the caller detaches it before it ends.
    void AttachOffline(CCommandController& controller)
    {
        controller.SetHost(&host_);
        controller.SetHud(&host_);
        controller.SetWorld(&host_);
        controller.SetCommunity(&host_);
        controller.Attach(scene_);
    }
    static BOOL Enabled(CDxWindow& window, int id)
    {
        CDxWindow* child = window.GetDlgItem(id);
        return child && child->IsWindowEnabled();
    }
    static BOOL Shown(CDxWindow& window, int id)
    {
        CDxWindow* child = window.GetDlgItem(id);
        return child && child->IsWindowVisible();
    }
    // The package of a level among the window's packages (null: none).
    static const CShopTradePackage* Package(const CSelectTradeGoodsBuyWindow& window, int level)
    {
        for (POSITION pos = window.GetPackages().GetHeadPosition(); pos;) {
            const CShopTradePackage* p = window.GetPackages().GetNext(pos);
            if (p->m_nIndex == level) return p;
        }
        return nullptr;
    }

    // The game's messages are these while the test runs (the map and the
    // tooltip overlay are dropped at tear-down).
    void UseMessages(const std::vector<datagen::Message>& table)
    {
        const auto path =
            dir_.Write("shop_messages.bin", datagen::MakeLocalizedFile(datagen::MakeMessageTable(table, 6)));
        ASSERT_TRUE(messages_.Load(path.string()));
        context_.SetGameMessageMap(0, &messages_);
        ResetTooltipOverlay();
        usesMessages_ = true;
    }
    // The tooltip text the window's timer shows with the cursor at the
    // client point (empty: none).
    std::u16string HoverTextAt(CCommandBaseWindow& window, POINT client)
    {
        window.ClientToScreen(&client);
        SetCursorPos(client.x, client.y);
        GetCursorManager().SetPosition(device_, client);
        window.OnTimer(16);
        std::u16string shown;
        CRyDrawLink* tips = GetTooltipOverlay();
        for (CDrawPrimitive* p = tips ? tips->First() : nullptr; p; p = tips->Next(p))
            if (auto* text = dynamic_cast<CImageFont*>(p)) shown = text->GetText();
        return shown;
    }

    testsupport::FakeClock clock_{1000};
    CFormatMessageMap messages_;
    bool usesMessages_ = false;
    CDataContext context_;
    CGameCore core_;
    CRySocket sock_;
    testserver::CTestGameServer server_;
    commandtest::RecordingHost host_;
    CCommandController controller_{&sock_, &core_};
    char sceneToken_ = 0;
    CMainScene* const scene_ = reinterpret_cast<CMainScene*>(&sceneToken_);
};

}  // namespace tradetest
