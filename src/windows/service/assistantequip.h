// The equipment of one of the player's hired assistants, opened over the
// assistant information window: the window asks the server for the
// assistant's look and the pieces it could wear, fetches their details 17
// keys at a time, and lets the player move pieces between the grid of
// available pieces, the grid of pieces taken off and the five slots, with
// the assistant's preview dressed as chosen. The new slot contents go out
// as one request after a question, which ends the whole command.
#pragma once

#include <utility>
#include <vector>

#include "game/model/tavern.h"
#include "ui/commandwindow.h"
#include "ui/messagebox.h"
#include "ui/rybutton.h"
#include "ui/selectgrid.h"
#include "windows/common/detailfetch.h"
#include "windows/common/preview3d.h"

// One piece in an assistant grid: its still (grey when worn or not usable),
// the refusal mark when not usable, the worn mark when worn, and the cell
// frame. Its user value is its index in the grid's list.
class CGridAssistantItem : public CSelectGridItem {
public:
    enum : DWORD { GRAPHIC_REFUSED = 206, GRAPHIC_WORN = 208, GRAPHIC_FRAME = 593 };
    static constexpr D3DCOLOR kGrey = 0xFF909090u;
    CGridAssistantItem(const CEquipData& item, DWORD index);
    void BuildParts(const RECT& cell, CRyDrawLink* list) override;
    const CEquipData& GetItem() const { return m_item; }
    // Held pieces and pieces the assistant may not wear cannot be chosen.
    static BOOL IsChoosable(const CEquipData& item) { return item.m_dwWorn == 0 && item.m_nAvailable != 0; }

private:
    CEquipData m_item;
};

// A grid of pieces; a chosen cell notifies the parent with (grid id, 0, the
// piece's index in the grid's list). Hovering a piece opens its tip: the
// equipment tip for a piece with a key, the name tip for one taken off.
class CGrideAssistantChild : public CSelectGridChild {
    DECLARE_DYNAMIC(CGrideAssistantChild)
public:
    CGrideAssistantChild() : CSelectGridChild(50, 50, 48, 48) {}
    ~CGrideAssistantChild() override;
    // Refills the grid with a copy of the list.
    void Fill(const CEquipDataArray& list);
    // The piece at an index of the grid's list; null outside it.
    const CEquipData* GetEntry(int index) const;
    const CEquipDataArray& GetList() const { return m_list; }
    void OnHoverItem(CSelectGridItem* item) override;

private:
    CEquipDataArray m_list;
};

class CChangeAssistantEquipWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CChangeAssistantEquipWindow)
public:
    enum { WINDOW_ID = 30116, WIDTH = 724, HEIGHT = 394, SLOTS = 5, BATCH = 17 };
    enum { ID_OK = 12000, ID_CANCEL = 12001, ID_SLOT = 12002, ID_AVAILABLE = 30089, ID_TAKEN = 30090 };
    int GetCloseCommandId() const override { return ID_CANCEL; }
    static constexpr int kSlots = 5;
    enum { ID_QUESTION = 10036, TITLE_IMAGE = 104, TITLE_TEXT = 2910, QUESTION_TEXT = 2915 };
    enum : DWORD { ID_STATIC = 0x80000000u, ID_KIND = 0x20000000u, EMPTY_STILL = 900, GRAPHIC_LAMP = 593 };

    CChangeAssistantEquipWindow();
    ~CChangeAssistantEquipWindow() override;

    // Asks the server for the assistant's equipment and creates the window
    // over the parent; the data are awaited.
    using CCommandBaseWindow::Create;
    BOOL Create(CDxWindow* parent, LONG assistantId);
    // The item table's look id of an item id (-1: none) for the preview.
    void SetItemLooks(CRy3DAssistantWindow::LookIdOf looks) { m_preview.SetItemLooks(std::move(looks)); }
    const char* GetWindowClassName() const override { return "CChangeAssistantEquipWindow"; }
    int Close(int withSound) override;
    void OnCreate() override;
    void OnDestroy() override;
    void OnTimer(DWORD ms) override;
    void OnCommand(int id, int code, int value) override;

    // The assistant's equipment arrived.
    void SetData(const CChangeAssistantEquipData& data);
    // Merges a details answer: 1 taken or not this window's, 0 when the
    // command must end.
    int OnEquipItemsAnswer(const CEquipDataArray& items, int serial, int result);

    void PutOn(const CEquipData& item);
    void TakeOff(int slot);
    BOOL IsChanged() const { return m_bChanged; }
    void Submit();

    BOOL IsReady() const { return m_bReady; }
    const CChangeAssistantEquipData& GetData() const { return m_data; }
    LONG GetSlotItem(int slot) const { return m_data.m_entry.m_dwLook[LOOK_ITEMS + slot]; }
    const CItemID& GetSlotKey(int slot) const { return m_keys[slot]; }
    const CEquipDataArray& GetAvailable() const { return m_available; }
    const CEquipDataArray& GetTakenOff() const { return m_takenOff; }
    CGrideAssistantChild& GetAvailableGrid() { return m_gridAvailable; }
    CGrideAssistantChild& GetTakenGrid() { return m_gridTaken; }
    CRy3DAssistantWindow& GetPreview() { return m_preview; }
    CStillShadowLampButton& GetSlotButton(int slot) { return m_slots[slot]; }
    CYesNoWindow& GetQuestion() { return m_question; }
    // The place of a slot's kind icon.
    static POINT SlotAt(int slot);

private:
    enum { LOOK_ITEMS = 4 };
    int RequestDetails(const std::vector<int>& batch);
    void Build();
    void Draw();
    void BuildSlotButtons();
    void Refresh();
    void UpdateOk();
    void ShowLook();

    BOOL m_bChanged = FALSE;
    BOOL m_bReady = FALSE;
    int m_nSavedImage = -1;
    int m_nSavedText = -1;
    BOOL m_bTitleSaved = FALSE;
    LONG m_initial[SLOTS] = {0, 0, 0, 0, 0};
    CChangeAssistantEquipData m_data;
    CItemID m_keys[SLOTS];
    CEquipDataArray m_available;
    CEquipDataArray m_takenOff;
    CDetailFetch m_fetch;
    CRy3DAssistantWindow m_preview;
    CGrideAssistantChild m_gridAvailable;
    CGrideAssistantChild m_gridTaken;
    CYesNoWindow m_question;
    CStillShadowLampButton m_slots[SLOTS];
};
