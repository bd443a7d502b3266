// The ship information window: one character's current ship with its name,
// type, performance, durability, sailors, load, hold, supplies, troubles
// and 3D view. It sends nothing to fill itself: it waits each frame until
// the owner's ship outline is known and draws from the record it was
// opened with. For the player's own ship it offers renaming through a name
// prompt.
#pragma once

#include "data/charalist.h"
#include "game/model/shipdata.h"
#include "ui/commandwindow.h"
#include "windows/harbour/shippartsview.h"

// The trouble icons: one per category of the set trouble bits, each with
// the texts of its category's troubles under the cursor.
class CTroubleIconChild : public CRyBaseWindow {
    DECLARE_DYNAMIC(CTroubleIconChild)
public:
    enum : DWORD { ID_ICON = 0x80000000u, ICON_FIRST = 316, ICON_SECOND = 317, TEXT_BASE = 30030 };
    enum { TROUBLE_BITS = 23 };
    ~CTroubleIconChild() override;
    void SetTroubles(DWORD mask);
    DWORD GetTroubles() const { return m_dwTroubles; }
    // The category of a trouble bit (0 or 1); -1 outside the bits used.
    static int CategoryOf(int bit);
    // The texts of the mask's troubles of a category, one per line in bit
    // order.
    static CString TroubleText(DWORD mask, int category);
    void OnTimer(DWORD ms) override;
    void BuildFrame() override {}

private:
    DWORD m_dwTroubles = 0;
};

// Where the window asks the player for a new ship name: a prompt created
// over its owner that posts control 30034 to it, code 0 with the name
// entered, code 1 when cancelled.
class IShipNamePrompt {
public:
    virtual ~IShipNamePrompt() = default;
    virtual BOOL Open(CDxWindow* owner, const CString& current) = 0;
    virtual CString GetName() const = 0;
    virtual void Close() = 0;
};

class CShipInfoWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CShipInfoWindow)
public:
    enum { WINDOW_ID = 30086, RENAME_CODE = 61, ID_CLOSE = 12000, ID_RENAME = 12002 };
    int GetCloseCommandId() const override { return ID_CLOSE; }
    enum { ID_PREVIEW = 20054, ID_TROUBLES = 10060, ID_NAME_PROMPT = 30034 };
    enum : DWORD { ID_FIXED = 0x80000000u, ID_ROWS = 0x10000000u };
    enum : DWORD { USER_SUPPLY1 = 16 };

    // The owner's ship as opened; the prompt (none: no renaming) outlives
    // the window.
    CShipInfoWindow(DWORD ownerId, const CShipInfoWindowData& data, IShipNamePrompt* prompt = nullptr);
    ~CShipInfoWindow() override;

    using CCommandBaseWindow::Create;
    BOOL CreateCentered(CDxWindow* parent);
    const char* GetWindowClassName() const override { return "CShipInfoWindow"; }
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    void OnTimer(DWORD ms) override;
    int Close(int withSound) override;
    BOOL OnWindowAnswer(const SCommandWindowAnswer& answer) override;

    // Sends the name unless it is empty or the current one: the window
    // waits, disabled, for the answer.
    void Rename(const CString& name);
    // The server kept the name: 1 always (another serial changes nothing).
    int ApplyShipName(int serial, const CString& name);

    BOOL IsBuilt() const { return m_bBuilt; }
    const CRyShipData& GetShip() const { return m_ship; }
    CRy3DShipWindow& GetPreview() { return m_preview; }
    CTroubleIconChild& GetTroubleChild() { return m_troubles; }
    // The owner's supply value, or a value of the record (index 1 or 2),
    // in tens rounded up.
    static LONG SupplyShown(LONG value) { return (value + 9) / 10; }

private:
    CCoreCharacter* Owner() const;
    void Build();
    void DrawRows();
    void Unbuild();
    CString HoverText(DWORD user) const;

    DWORD m_dwOwnerId;
    CRyShipData m_ship;
    LONG m_nSupply2;
    LONG m_nSupply3;
    BOOL m_bBuilt = FALSE;
    IShipNamePrompt* m_pPrompt;
    CRy3DShipWindow m_preview;
    CTroubleIconChild m_troubles;
};
