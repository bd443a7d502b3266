// The windows that change the own character's look: the tailor, who remakes
// a piece of equipment into one of the pieces he can make of it, and the
// hair colour and hair type windows. Each shows the character in a 3D
// preview with the change applied and sends one order; nothing changes on
// the character until the server answers it.
#pragma once

#include <vector>

#include "game/commands/commandwindow.h"
#include "game/model/charainfo.h"
#include "game/model/equipment.h"
#include "ui/commandwindow.h"
#include "ui/rytextbox.h"
#include "ui/selectgrid.h"
#include "ui/selectors.h"
#include "windows/common/equipslots.h"
#include "windows/common/preview3d.h"

class CRySocket;

// ---- The tailor --------------------------------------------------------------------------------

// A piece's cell: its still, the refusal mark when it cannot be chosen, the
// worn mark when it is worn, the frame. Cells never take the disabled look.
class CGridTailorItem : public CSelectGridItem {
public:
    enum : DWORD { GRAPHIC_REFUSED = 206, GRAPHIC_WORN = 207, GRAPHIC_FRAME = 593 };
    CGridTailorItem(const CEquipData* data, DWORD index);
    void BuildParts(const RECT& cell, CRyDrawLink* list) override;
    const CEquipData* GetData() const { return m_pData; }

private:
    const CEquipData* m_pData;
};

// A grid of its own copy of the pieces; a choice posts (grid id, 1, the
// piece's index in that copy).
class CGrideTailorChild : public CSelectGridChild {
    DECLARE_DYNAMIC(CGrideTailorChild)
public:
    CGrideTailorChild() : CSelectGridChild(50, 50, 48, 48) {}
    ~CGrideTailorChild() override;
    void SetArray(const CEquipDataArray& array);
    const CEquipDataArray& GetArray() const { return m_array; }
    const CEquipData* GetRecord(int index) const;
    void OnHoverItem(CSelectGridItem* item) override;

private:
    CEquipDataArray m_array;
};

// The candidates received for a piece, by its key.
struct CTailorCandidacy {
    CItemID m_key;
    CEquipDataArray m_candidates;
};

class CTailorCandidacyList {
public:
    // The first entry of the key, else null.
    const CTailorCandidacy* Find(const CItemID& key) const;
    void Add(const CItemID& key, const CEquipDataArray& candidates);
    std::size_t GetCount() const { return m_entries.size(); }

private:
    std::vector<CTailorCandidacy> m_entries;
};

class CTailorWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CTailorWindow)
public:
    enum { WINDOW_ID = 30056, WIDTH = 664, HEIGHT = 384, STYLE = 0x10, COMMAND_CODE = 78 };
    enum { ID_ORDER = 12000, ID_CLOSE = 12001, ID_PIECES = 10060, ID_CANDIDATES = 10061, ID_NOTE = 17011 };
    enum { MAX_DETAILS = 17, MESSAGE_SEND_FAILED = 1139, TEXT_NO_CANDIDATE = 4607 };
    enum : DWORD { STATS_ID = 0x80000000u };

    // The pieces (known by key until their details come, with the four
    // totals), the values [request flag, order value] and the socket the
    // candidate requests go out on.
    CTailorWindow(const SCommandWindowInit& init, CRySocket* socket, equipslots::LookIdOf looks = {});
    ~CTailorWindow() override;
    using CCommandBaseWindow::Create;
    BOOL Create(CDxWindow* parent);
    const char* GetWindowClassName() const override { return "CTailorWindow"; }
    void OnCreate() override;
    void OnTimer(DWORD ms) override;
    void OnCommand(int id, int code, int value) override;
    int Close(int withSound) override;
    BOOL OnWindowAnswer(const SCommandWindowAnswer& answer) override;

    // 1 taken or ignored, 0 refused (the command ends).
    int OnDetails(const CEquipDataArray& records, int serial, int result);
    int OnCandidates(const CItemID& key, const CEquipDataArray& candidates, int serial, int result);
    BOOL NeedsDetails() const;
    void SelectPiece(int index);
    void ChooseCandidate(int index);
    void SendOrder();
    // The value row i (0 to 3) as drawn.
    LONG GetStatRow(int row) const;

    BOOL IsBuilt() const { return m_bBuilt; }
    BOOL IsRequestOut() const { return m_bRequest; }
    const CEquipDataArray& GetEquipment() const { return m_equip; }
    const CTailorCandidacyList& GetCache() const { return m_cache; }
    const CItemID& GetPieceKey() const { return m_key; }
    const CEquipData* GetChosen() const;
    const SEquipLook& GetEquipLook() const { return m_look; }
    CGrideTailorChild& GetPieceGrid() { return m_pieces; }
    CGrideTailorChild& GetCandidateGrid() { return m_candidates; }
    CRyTextBox& GetNote() { return m_note; }
    CRy3DCharaWindow& GetPreview() { return m_preview; }

private:
    void RequestNextDetails();
    void BuildContents();
    void CreateChildren();
    void DrawStatic();
    void UpdateLook();
    void DrawStats();
    void Refresh();
    const CEquipData* FindPiece() const;

    CRySocket* m_pSocket;
    equipslots::LookIdOf m_lookIdOf;
    BOOL m_bBuilt = FALSE;
    BOOL m_bRequest = FALSE;
    CGrideTailorChild m_pieces;
    CGrideTailorChild m_candidates;
    CRyTextBox m_note;
    SCharaAppearance m_appearance;
    SEquipLook m_look;
    CEquipDataArray m_equip;
    CTailorCandidacyList m_cache;
    int m_nChosen = -1;
    CItemID m_key;
    DWORD m_dwOrder = 0;
    CRy3DCharaWindow m_preview;
};

// ---- Hair colour -------------------------------------------------------------------------------

// The hair part's colour bytes (red, green, blue, alpha) as one ARGB value
// and back.
DWORD HairColourOf(const SCharaAppearance& appearance);
void SetHairColour(SCharaAppearance& appearance, DWORD argb);

class CHairColorWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CHairColorWindow)
public:
    enum { WINDOW_ID = 30057, WIDTH = 486, HEIGHT = 384, STYLE = 0x10, COLUMNS = 4 };
    enum { ID_ORDER = 12000, ID_CLOSE = 12001, ID_COLOURS = 10060 };

    // The colours on offer and the values [order value].
    explicit CHairColorWindow(const SCommandWindowInit& init);
    ~CHairColorWindow() override;
    using CCommandBaseWindow::Create;
    BOOL Create(CDxWindow* parent);
    const char* GetWindowClassName() const override { return "CHairColorWindow"; }
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    int Close(int withSound) override;

    // The entry at column + 4 x row becomes the hair colour (nothing past
    // the entries).
    void ApplyColor(int column, int row);
    void SendOrder();
    DWORD GetChosenColour() const { return HairColourOf(m_appearance); }
    DWORD GetCurrentColour() const { return m_dwCurrent; }
    const SCharaAppearance& GetAppearance() const { return m_appearance; }
    CColorSelectChild& GetSelector() { return m_selector; }
    CRy3DCharaWindow& GetPreview() { return m_preview; }

private:
    void CreateChildren();
    void Refresh();

    SCharaAppearance m_appearance;
    SEquipLook m_look;
    DWORD m_dwOrder = 0;
    std::vector<CCommandCharaHair::SColor> m_colours;
    DWORD m_dwCurrent = 0;
    CRy3DCharaWindow m_preview;
    CColorSelectChild m_selector;
};

// ---- Hair type ---------------------------------------------------------------------------------

class CSelectHairTypeWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CSelectHairTypeWindow)
public:
    enum { WINDOW_ID = 30084, WIDTH = 486, HEIGHT = 384, STYLE = 0x10, COLUMNS = 4 };
    enum { ID_ORDER = 12000, ID_CLOSE = 12001, ID_TYPES = 14000, PACKED_BYTES = 16, HAIR_BYTE = 9 };
    int GetCloseCommandId() const override { return ID_CLOSE; }

    CSelectHairTypeWindow(const SCommandWindowInit& init, equipslots::LookIdOf looks = {});
    ~CSelectHairTypeWindow() override;
    using CCommandBaseWindow::Create;
    BOOL Create(CDxWindow* parent);
    const char* GetWindowClassName() const override { return "CSelectHairTypeWindow"; }
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    int Close(int withSound) override;

    // The hair type at a selector place previewed and selected.
    void ChooseAt(int column, int row);
    BOOL IsChanged() const;
    void SendOrder();
    int GetSelected() const { return m_nSelected; }
    const SCharaAppearance& GetAppearance() const { return m_appearance; }
    const SEquipLook& GetEquipLook() const { return m_look; }
    CStyleSelectChild& GetSelector() { return m_selector; }
    CRy3DCharaWindow& GetPreview() { return m_preview; }

private:
    void CreateChildren();
    void UpdateOrder();

    CSelectHairTypeData m_data;
    equipslots::LookIdOf m_lookIdOf;
    BYTE m_packed[PACKED_BYTES] = {};
    int m_nSelected = -1;
    CRy3DCharaWindow m_preview;
    CStyleSelectChild m_selector;
    SCharaAppearance m_appearance;
    SEquipLook m_look;
};
