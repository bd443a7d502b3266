// The shipyard's ship-building order: four steps over one ship-building
// record (kind, material, capacity when the yard lets it vary by 5 percent
// or more, name), the order price and figure following every choice, and
// the order sent through the command controller. The kinds' values the
// server has not sent yet are fetched first, ten types a request.
#pragma once

#include <memory>

#include "game/model/newship.h"
#include "ui/calcwindow.h"
#include "ui/commandwindow.h"
#include "ui/rytextbox.h"
#include "windows/harbour/shipname.h"
#include "windows/harbour/shippartsview.h"
#include "windows/harbour/shiprows.h"
#include "windows/harbour/shipselectwindows.h"

class CNewShipWindow;

// ---- The material list ------------------------------------------------------------------------

class CListMaterialItem : public CSelectListItem {
public:
    enum { PART_STILL = 0, PART_NAME = 1, PART_PRICE = 2, PART_COIN = 3 };
    CListMaterialItem(const CShipMaterialItem* item, DWORD index);
    void BuildParts(const RECT& rect, CRyDrawLink* list) override;
    const CShipMaterialItem& GetItem() const { return *m_pItem; }

private:
    const CShipMaterialItem* m_pItem;
};

class CListMaterialChild : public CListBaseChild {
    DECLARE_DYNAMIC(CListMaterialChild)
public:
    enum { ROW_HEIGHT = 48, MIN_ROW_WIDTH = 244, NAME_X = 52 };
    CListMaterialChild() : CListBaseChild(ROW_HEIGHT) {}
    ~CListMaterialChild() override;
    // A copy of the entries, one row each in order.
    void SetItems(const CShipMaterialItemList& items);
    int GetItemCount() const { return int(m_items.size()); }
    const CShipMaterialItem* GetEntry(DWORD index) const { return index < m_items.size() ? &m_items[index] : nullptr; }
    static int RowWidth(const CShipMaterialItem& item);
    // The material's tip over the row; null closes the list's tip.
    void OnHoverItem(CSelectListItem* item) override;

private:
    std::vector<CShipMaterialItem> m_items;
};

// ---- The step children --------------------------------------------------------------------------

// A step: a frameless child over the window's ship-building record.
class CNewShipChild : public CRyBaseWindow {
    DECLARE_DYNAMIC(CNewShipChild)
public:
    enum { ID_LIST = 14000, ID_BUTTON = 12000 };
    enum : DWORD { VALUES_ID = 0x10000000u, CAPTION_ID = 0x80000000u };

    CNewShipChild(CNewShipWindow& window, CNewShipData* data) : m_window(window), m_pData(data) {}
    ~CNewShipChild() override;
    void BuildFrame() override {}
    void OnTimer(DWORD ms) override;

    virtual void OnLeaveForward() {}
    virtual void OnLeaveBack() {}
    virtual int CanLeaveForward() { return 1; }

protected:
    // The candidate of the ship being built's type; null when none.
    const CRyShipData* Candidate() const;
    void PostStep(int code);
    void UpdateValueTip();

    CNewShipWindow& m_window;
    CNewShipData* m_pData;
};

class CNewShipChildKind : public CNewShipChild {
    DECLARE_DYNAMIC(CNewShipChildKind)
public:
    enum { ID_QUESTION = 10036, ID_PARTS = 12000 };
    using CNewShipChild::CNewShipChild;
    ~CNewShipChildKind() override;
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    void OnLeaveForward() override;
    int CanLeaveForward() override;

    void SelectCandidate(int index);
    void SelectCandidateByType(BYTE type);
    int GetSelected() const { return m_nSelected; }
    CListCommandShipChild& GetList() { return m_list; }
    CYesNoWindow& GetQuestion() { return m_question; }
    CShipPartsPopupWindow& GetPartsPopup() { return m_popup; }

private:
    void DrawValues();
    void OpenPartsPopup();
    void ClosePartsPopup();

    int m_nSelected = 0;
    CShipInfo m_info;
    CListCommandShipChild m_list;
    CShipPartsPopupWindow m_popup;
    CYesNoWindow m_question;
};

class CNewShipChildMaterial : public CNewShipChild {
    DECLARE_DYNAMIC(CNewShipChildMaterial)
public:
    using CNewShipChild::CNewShipChild;
    ~CNewShipChildMaterial() override;
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    void OnLeaveForward() override;

    void SelectMaterial(int index);
    void SelectMaterialById(BYTE id);
    int GetSelected() const { return m_nSelected; }
    const CShipMaterialItemList& GetItems() const { return m_items; }
    CListMaterialChild& GetList() { return m_list; }

private:
    void DrawPanel();

    int m_nSelected = 0;
    CShipMaterialItemList m_items{10};
    CListMaterialChild m_list;
};

class CNewShipChildCapa : public CNewShipChild {
    DECLARE_DYNAMIC(CNewShipChildCapa)
public:
    enum { ID_TEXT = 17011, ID_CALC = 20061, ID_CALC_BUTTON = 12000 };
    CNewShipChildCapa(CNewShipWindow& window, CNewShipData* data) : CNewShipChild(window, data) {}
    ~CNewShipChildCapa() override;
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    void OnLeaveBack() override;

    void OpenCalculator();
    void ApplyCapacity(LONG total);
    WORD GetDefaultCapacity() const { return m_wDefaultCapacity; }
    WORD GetDefaultPerformance4() const { return m_wDefaultPerformance4; }
    LONGLONG GetDefaultPrice() const { return m_llDefaultPrice; }
    CRyCalcWin& GetCalculator() { return m_calc; }

private:
    void DrawCapacity();
    void HideCalculator();

    WORD m_wDefaultCapacity = 0;
    WORD m_wDefaultPerformance4 = 0;
    LONGLONG m_llDefaultPrice = 0;
    CRyTextBox m_text;
    CRyCalcWin m_calc;
};

class CNewShipChildName : public CNewShipChild {
    DECLARE_DYNAMIC(CNewShipChildName)
public:
    enum { ID_EDIT = 15000, MAX_LENGTH = 128 };
    using CNewShipChild::CNewShipChild;
    ~CNewShipChildName() override;
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    CRyFrameEdit& GetEdit() { return m_edit; }

private:
    CRyFrameEdit m_edit{MAX_LENGTH};
};

// The order price under the steps.
class CNewShipInfoChild : public CRyBaseWindow {
    DECLARE_DYNAMIC(CNewShipInfoChild)
public:
    explicit CNewShipInfoChild(CNewShipWindow& window) : m_window(window) {}
    ~CNewShipInfoChild() override;
    void BuildFrame() override {}
    void OnTimer(DWORD ms) override;

private:
    CNewShipWindow& m_window;
};

// ---- The window -------------------------------------------------------------------------------

class CNewShipWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CNewShipWindow)
public:
    enum { WINDOW_ID = 30044, COMMAND_CODE = 5, WIDTH = 676, HEIGHT = 374 };
    enum { ID_BACK = 12000, ID_NEXT = 12001, ID_CANCEL = 12002, ID_ORDER = 12003 };
    int GetCloseCommandId() const override { return ID_CANCEL; }
    enum { ID_CONFIRM = 10048, ID_INFO = 10060, ID_STEP = 10061, ID_PREVIEW = 20054 };
    enum { STEP_KIND = 0, STEP_MATERIAL = 1, STEP_CAPACITY = 2, STEP_NAME = 3 };
    enum { MAX_DETAIL_TYPES = 10, MESSAGE_SEND_FAILED = 1139, TITLE_IMAGE = 36 };
    enum : DWORD { FIGURE_ID = 0x80000000u, PRICE_ID = 0x10000000u };

    explicit CNewShipWindow(const CNewShipData& data);
    ~CNewShipWindow() override;

    using CCommandBaseWindow::Create;
    BOOL CreateCentered(CDxWindow* parent);
    const char* GetWindowClassName() const override { return "CNewShipWindow"; }
    void OnCreate() override;
    void OnDestroy() override;
    void OnTimer(DWORD ms) override;
    void OnCommand(int id, int code, int value) override;
    int Close(int withSound) override;
    BOOL OnWindowAnswer(const SCommandWindowAnswer& answer) override;

    BOOL HasMissingDetails() const;
    // 1 sent or nothing to ask; 0 when it could not be sent (the error box
    // shows 1139).
    int RequestShipDetails();
    // 1 taken or ignored; 0 refused (the command ends).
    int OnShipDetails(const CRyShipDataArray& ships, int serial, int result);
    void NextStep();
    void PreviousStep();
    void GoToStep();
    void UpdateStepButtons();
    void OnStepNotify(int code);
    void SetOrderPrice(LONGLONG price, int figure);
    void DrawOrderInfo(CRyBaseWindow& info);
    void UpdatePreview();
    void OrderShip();
    // The message that refuses a name (3007 or 3006); 0 when it passes: the
    // naming popup's checks.
    static DWORD CheckName(const CString& name);

    // The step after or before the current one (the capacity step only
    // with a range of 5 percent or more).
    int StepAfter(int step) const;
    int StepBefore(int step) const;
    int GetStep() const { return m_nStep; }
    BOOL IsBuilt() const { return m_bBuilt; }
    BOOL IsDetailsPending() const { return m_bDetailsPending; }
    LONGLONG GetOrderPrice() const { return m_llPrice; }
    int GetFigure() const { return m_nFigure; }
    CNewShipData& GetData() { return m_data; }
    const CNewShipData& GetData() const { return m_data; }
    CNewShipChild* GetStepChild() const { return m_pStep.get(); }
    CNewShipInfoChild& GetInfoChild() { return m_info; }
    CConfirmWindow& GetConfirm() { return m_confirm; }
    CRy3DShipWindow* GetPreview() const { return m_pPreview.get(); }

private:
    void BuildStepView();
    void ReplaceCommandButtons();
    BOOL ButtonEnabled(int id) const;

    LONGLONG m_llPrice = 0;
    int m_nFigure = 0;
    CNewShipData m_data;
    BOOL m_bBuilt = FALSE;
    BOOL m_bDetailsPending = FALSE;
    int m_nStep = STEP_KIND;
    std::unique_ptr<CNewShipChild> m_pStep;
    std::unique_ptr<CRy3DShipWindow> m_pPreview;
    CNewShipInfoChild m_info{*this};
    CConfirmWindow m_confirm;
};
