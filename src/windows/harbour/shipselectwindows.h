// The shipyard's three ship windows: buy a ship, sell a ship of the fleet,
// choose the ship to sail. Each gets a list of ships known by key (the
// ship type to buy, the ship id in the fleet), fetches the missing values
// in requests of at most 10 types or 3 ids, one at a time, then shows the
// ships in the fleet list with the chosen ship's value rows beside it. The
// choice goes to the command controller, which sends it and ends the
// command; the parts button shows the ship's parts in the parts popup.
#pragma once

#include "data/shipinfo.h"
#include "game/model/shipdata.h"
#include "ui/commandwindow.h"
#include "windows/harbour/shiplook.h"
#include "windows/harbour/shippartsview.h"
#include "windows/harbour/shiprows.h"

class CSelectShipBaseWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CSelectShipBaseWindow)
public:
    enum { ID_ACT = 12000, ID_CLOSE = 12001, ID_PARTS = 12002, ID_LIST = 14000, ID_QUESTION = 10036 };
    int GetCloseCommandId() const override { return ID_CLOSE; }
    enum { ID_CONFIRM = 10048, MESSAGE_SEND_FAILED = 1139 };
    enum : DWORD { VALUES_ID = 0x10000000u, CAPTION_ID = 0x80000000u };
    static constexpr LONGLONG kSaleGoldLimit = 100000000;

    // The layout and texts of one of the three windows.
    struct SLayout {
        const char* windowClass;
        int windowId, width, height, titleImage, titleText;
        DWORD captionMessage;
        int captionWidth;
        RECT listRect;
        int lineHeight, panelX;
        POINT partsButton;
        DWORD priceMessage;
        int priceRight, priceBottom;
        int maxKeys;
    };

    CSelectShipBaseWindow(const SLayout& layout, const CRyShipDataArray& ships, BOOL detailsFollow);
    ~CSelectShipBaseWindow() override;

    using CCommandBaseWindow::Create;
    BOOL Create(CDxWindow* parent);
    const char* GetWindowClassName() const override { return m_layout.windowClass; }
    void OnCreate() override;
    void OnTimer(DWORD ms) override;
    void OnCommand(int id, int code, int value) override;
    int Close(int withSound) override;
    BOOL OnWindowAnswer(const SCommandWindowAnswer& answer) override;

    // A details answer: 1 taken or ignored, 0 refused (the command ends).
    virtual int OnShipDetails(const CRyShipDataArray& ships, int serial, int result);
    // The parts answer for the popup: 1 when the popup took it.
    virtual int OnPartsUpdate(const CRyShipData& ship, const CShipInfo& look);
    // Sends the next request of missing details: 1 sent or nothing to ask,
    // 0 when it could not be sent (the error box shows 1139).
    int RequestShipDetails();

    BOOL HasMissingDetails() const;
    BOOL IsBuilt() const { return m_bBuilt; }
    BOOL IsDetailsPending() const { return m_bDetailsPending; }
    int GetSelectedIndex() const { return m_nSelected; }
    const CRyShipDataArray& GetShips() const { return m_ships; }
    const CRyShipData* GetSelectedShip() const;
    CListCommandShipChild& GetList() { return m_list; }
    CYesNoWindow& GetQuestion() { return m_question; }
    CShipPartsPopupWindow& GetPartsPopup() { return m_popup; }
    // The tooltip message of a value row's user value (0 none).
    static DWORD ValueTipMessage(DWORD user);
    // Runs the act rule for the selected ship.
    virtual BOOL CanAct() const;

protected:
    // The key of a ship: its type (buy) or its id (sell, current ship).
    virtual DWORD KeyOf(const CRyShipData& ship) const { return ship.GetShipId(); }
    // Sends the request for the keys: the serial, or 0 or -1.
    virtual int SendDetailsRequest(const std::vector<DWORD>& keys);
    // What the sell and current-ship windows wait for: the own character's
    // ship outline.
    virtual BOOL OwnDetailReady() { return TRUE; }
    virtual void BuildShipInfos() {}
    virtual CShipInfo* SelectedShipInfo() = 0;
    virtual void Act() = 0;
    virtual void SubmitKey(DWORD key) = 0;
    virtual D3DCOLOR SailorsColour(const CRyShipData&) const { return shiprows::kWhite; }
    virtual D3DCOLOR PriceColour(const CRyShipData&) const { return shiprows::kWhite; }
    virtual void DrawExtraLabels(CRyDrawLink&) {}
    void BuildContent();
    void DrawShipValues();
    void OnSelectShip(DWORD key);
    void UpdateActButton();
    void UpdateValueTip();
    void Ask(const WCHAR* text);
    void CloseQuestion();
    void OpenPartsPopup();
    void ClosePartsPopup();

    SLayout m_layout;
    int m_nSelected = 0;
    CRyShipDataArray m_ships;
    BOOL m_bBuilt = FALSE;
    BOOL m_bDetailsPending = FALSE;
    CShipPartsPopupWindow m_popup;
    CListCommandShipChild m_list;
    CYesNoWindow m_question;
};

class CBuyShipWindow : public CSelectShipBaseWindow {
    DECLARE_DYNAMIC(CBuyShipWindow)
public:
    enum { WINDOW_ID = 30003, COMMAND_CODE = 6 };
    CBuyShipWindow(const CRyShipDataArray& ships, LONG count, BOOL detailsFollow);
    ~CBuyShipWindow() override;
    void AskBuy();
    LONG GetCountValue() const { return m_nCount; }

protected:
    DWORD KeyOf(const CRyShipData& ship) const override { return ship.GetShipType(); }
    int SendDetailsRequest(const std::vector<DWORD>& keys) override;
    CShipInfo* SelectedShipInfo() override;
    void Act() override { AskBuy(); }
    void SubmitKey(DWORD key) override;
    D3DCOLOR PriceColour(const CRyShipData& ship) const override;
    // Message 3722 when the list's count value is above 2.
    void DrawExtraLabels(CRyDrawLink& list) override;

private:
    CShipInfo m_info;
    LONG m_nCount;
};

// The fleet windows: one ship info per ship, the first the ship in use.
class CFleetShipWindow : public CSelectShipBaseWindow {
public:
    using CSelectShipBaseWindow::CSelectShipBaseWindow;
    const CShipInfo* GetShipInfo(int index) const
    {
        return index >= 0 && index < m_infos.GetSize() ? &m_infos[index] : nullptr;
    }

protected:
    BOOL OwnDetailReady() override;
    void BuildShipInfos() override;
    CShipInfo* SelectedShipInfo() override;

    COwnShipOutlineWait m_ownOutline;
    CArray<CShipInfo, CShipInfo&> m_infos;
};

class CSellShipWindow : public CFleetShipWindow {
    DECLARE_DYNAMIC(CSellShipWindow)
public:
    enum { WINDOW_ID = 30004, COMMAND_CODE = 7 };
    CSellShipWindow(const CRyShipDataArray& ships, BOOL detailsFollow);
    ~CSellShipWindow() override;
    BOOL CanAct() const override { return CanSell(); }
    BOOL CanSell() const;
    void AskSell();

protected:
    void Act() override { AskSell(); }
    void SubmitKey(DWORD key) override;
};

class CSelectCurrentShipWindow : public CFleetShipWindow {
    DECLARE_DYNAMIC(CSelectCurrentShipWindow)
public:
    enum { WINDOW_ID = 30005, COMMAND_CODE = 15 };
    CSelectCurrentShipWindow(const CRyShipDataArray& ships, BOOL detailsFollow);
    ~CSelectCurrentShipWindow() override;
    void OnCommand(int id, int code, int value) override;
    void CheckAndSubmit();
    void AskDismissSailors(int excess);
    CConfirmWindow& GetConfirm() { return m_confirm; }

protected:
    void Act() override { CheckAndSubmit(); }
    void SubmitKey(DWORD key) override;
    D3DCOLOR SailorsColour(const CRyShipData& ship) const override;

private:
    CConfirmWindow m_confirm;
};
