// The shipyard's work on the ship in use: the remodel window changes its
// rig and, when the yard offers it, the split of its total capacity between
// sailors, load and hold, pricing every change; the repair window lists its
// damaged parts with their prices and repairs the chosen ones. Both show the
// ship in the 3D preview and send their request through the command
// controller.
#pragma once

#include <vector>

#include "game/model/shipservice.h"
#include "ui/calcwindow.h"
#include "ui/commandwindow.h"
#include "ui/rytextbox.h"
#include "ui/selectlist.h"
#include "ui/selectors.h"
#include "windows/harbour/shiplook.h"
#include "windows/harbour/shippartsview.h"

// ---- Remodel ------------------------------------------------------------------------------------

// The remodel's value panel: the performances of the chosen rig, the
// capacity rows when capacity changes are offered, and the price with the
// gold; its own copy of the ship for the value tips.
class CShipRemodelInfoDrawChild : public CRyBaseWindow {
    DECLARE_DYNAMIC(CShipRemodelInfoDrawChild)
public:
    enum : DWORD { VALUES_ID = 0x80000000u };
    ~CShipRemodelInfoDrawChild() override;
    void BuildFrame() override {}
    void OnTimer(DWORD ms) override;
    void Draw(const CRyShipData& ship, int optionCount, BOOL capacityOffered);
    const CRyShipData& GetShip() const { return m_ship; }

private:
    CRyShipData m_ship;
};

class CShipRemodelWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CShipRemodelWindow)
public:
    enum { WINDOW_ID = 30045, COMMAND_CODE = 12, WIDTH = 682, HEIGHT = 358 };
    enum { ID_REMODEL = 12000, ID_CLOSE = 12001, ID_SAILORS = 12002, ID_LOAD = 12003 };
    int GetCloseCommandId() const override { return ID_CLOSE; }
    enum { ID_PANEL = 10060, ID_RIGS = 10061, ID_TEXT = 17011, ID_CALC = 20061, ID_PREVIEW = 20054 };
    enum { CAPACITY_CHANGE_LEVEL = 5, CALC_WIDTH = 160, CALC_HEIGHT = 180 };
    enum : DWORD { RIG_NAME_ID = 0x80000000u };

    explicit CShipRemodelWindow(const SShipRemodelRecord& record);
    ~CShipRemodelWindow() override;

    using CCommandBaseWindow::Create;
    BOOL CreateCentered(CDxWindow* parent);
    const char* GetWindowClassName() const override { return "CShipRemodelWindow"; }
    void OnCreate() override;
    void OnTimer(DWORD ms) override;
    void OnCommand(int id, int code, int value) override;
    int Close(int withSound) override;

    void SetSailorCapacity(WORD capacity);
    void SetLoadCapacity(WORD capacity);
    void SetRig(BYTE rigId);
    // The calculators' limits: sailors from the sailor base S, max(S / 2,
    // sailors, required + required / 5) to min(S x 3 / 2, total - hold
    // loads - load); load from the load base B, max(B / 2, load) to
    // min(B x 3 / 2, total - hold loads - load).
    SCalcParam SailorLimits() const;
    SCalcParam LoadLimits() const;
    void OpenCalculator(int button);
    void CloseCalculator();
    BOOL CanRemodel() const;
    void Submit();

    BOOL IsBuilt() const { return m_bBuilt; }
    BOOL IsCapacityOffered() const { return m_offer.GetCapacityLevel() >= CAPACITY_CHANGE_LEVEL; }
    const CShipRemodelData& GetOffer() const { return m_offer; }
    const CRyShipData& GetShip() const { return m_ship; }
    const CShipInfo& GetLook() const { return m_look; }
    BYTE GetInitialRigId() const { return m_byInitialRigId; }
    CStyleSelectChild& GetRigSelector() { return m_rigs; }
    CRyTextBox& GetDescription() { return m_text; }
    CRyCalcWin& GetCalculator() { return m_calc; }
    CShipRemodelInfoDrawChild& GetPanel() { return m_panel; }
    CRy3DShipWindow& GetPreview() { return m_preview; }

private:
    void BuildContent();
    void CreateChildren();
    void AddCapacityButtons();
    void DrawLabels();
    void UpdateRemodel();

    BOOL m_bBuilt = FALSE;
    CShipRemodelData m_offer;
    CRyShipData m_ship;
    CShipInfo m_look;
    BYTE m_byInitialRigId;
    CRy3DShipWindow m_preview;
    CStyleSelectChild m_rigs;
    CRyTextBox m_text;
    CRyCalcWin m_calc;
    CShipRemodelInfoDrawChild m_panel;
    COwnShipOutlineWait m_outline;
};

// ---- Repair -------------------------------------------------------------------------------------

class CListRepairItem : public CSelectListItem {
public:
    enum { PART_FRAME = 0, PART_STILL = 1, PART_NAME = 2, PART_PRICE = 3, PART_COIN = 4 };
    enum { MIN_WIDTH = 168, NAME_X = 52 };
    // The user data is the entry's index in the list's copy.
    CListRepairItem(const CShipRepairPartData* entry, DWORD index);
    void BuildParts(const RECT& rect, CRyDrawLink* list) override;
    const CShipRepairPartData& GetEntry() const { return *m_pEntry; }
    static int RowWidth(const CShipRepairPartData& entry);

private:
    const CShipRepairPartData* m_pEntry;
};

class CListRepairChild : public CListBaseChild {
    DECLARE_DYNAMIC(CListRepairChild)
public:
    enum { ROW_HEIGHT = 48 };
    CListRepairChild() : CListBaseChild(ROW_HEIGHT) {}
    ~CListRepairChild() override;
    void SetParts(const CShipRepairPartDataArray& parts);
    const CShipRepairPartData* GetEntry(DWORD index) const
    {
        return index < m_entries.size() ? &m_entries[index] : nullptr;
    }

private:
    std::vector<CShipRepairPartData> m_entries;
};

// The repair panel: the hull's durability (shown full while its repair is
// chosen), the markers of the damaged parts 1 and 2, the chosen total and
// the gold. What is not chosen yet pulses.
class CShipRepairChild : public CRyBaseWindow {
    DECLARE_DYNAMIC(CShipRepairChild)
public:
    enum : DWORD { PART1_SPRITE = 131173, PART2_SPRITE = 131174, DURABILITY_ICON = 186 };
    enum : DWORD { USER_GOLD_TIP = 19, USER_DURABILITY_TIP = 2, TIP_ID = 0x80000000u };
    static constexpr D3DCOLOR kRed = 0xFFFF8080;
    static constexpr D3DCOLOR kChosen = 0x80FFFFFF;
    static constexpr D3DCOLOR kNotChosen = 0xFFE0E0E0;

    ~CShipRepairChild() override;
    void BuildFrame() override {}
    void OnUpdate(DWORD ms) override;
    void OnTimer(DWORD ms) override;
    void SetOffer(const CShipRepairCost* offer) { m_pOffer = offer; }
    void Draw();
    // The pulsing copies: 0 the hull's bar, 1 and 2 the part markers; null
    // when not pulsing.
    CDrawPrimitive* GetBlinking(int index) const { return m_pBlink[index]; }

private:
    const CShipRepairCost* m_pOffer = nullptr;
    CDrawPrimitive* m_pBlink[3] = {nullptr, nullptr, nullptr};
};

class CShipRepairWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CShipRepairWindow)
public:
    enum { WINDOW_ID = 30046, COMMAND_CODE = 11, WIDTH = 594, HEIGHT = 378 };
    enum { ID_REPAIR = 12000, ID_CLOSE = 12001, ID_PANEL = 10060, ID_LIST = 20039, ID_PREVIEW = 20054 };
    enum { FIRST_PART_NAME = 9506 };

    explicit CShipRepairWindow(const CShipRepairCost& offer) : m_offer(offer) {}
    ~CShipRepairWindow() override;

    using CCommandBaseWindow::Create;
    BOOL CreateCentered(CDxWindow* parent);
    const char* GetWindowClassName() const override { return "CShipRepairWindow"; }
    void OnCreate() override;
    void OnTimer(DWORD ms) override;
    void OnCommand(int id, int code, int value) override;
    int Close(int withSound) override;

    // Toggles the part of the list entry's index.
    void ToggleEntry(DWORD index);
    void UpdateRepairButton();

    BOOL IsBuilt() const { return m_bBuilt; }
    const CShipRepairCost& GetOffer() const { return m_offer; }
    const CShipRepairPartDataArray& GetEntries() const { return m_entries; }
    CListRepairChild& GetList() { return m_list; }
    CShipRepairChild& GetPanel() { return m_panel; }

private:
    void BuildContent();

    BOOL m_bBuilt = FALSE;
    CShipRepairCost m_offer;
    CRy3DShipWindow m_preview;
    CShipRepairChild m_panel;
    CListRepairChild m_list;
    CShipRepairPartDataArray m_entries;
    COwnShipOutlineWait m_outline;
};
