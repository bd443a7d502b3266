// The harbour's departure window: the fleet as one summary (durability,
// sailors, load, hold), the four supplies on board with the days the first
// two last the crew, the character's departure gauge, a 3D view of the ship
// in use and the weather outside. Set sail confirms the current command to
// the server; the controller then waits for the answer that starts the
// voyage.
#pragma once

#include "game/model/shipdata.h"
#include "mfc/collections.h"
#include "ui/commandwindow.h"
#include "windows/harbour/shippartsview.h"

// The weather outside: a caption, the weather's graphic and its name on a
// plain band (no frame).
class CDepatureWeatherChild : public CRyBaseWindow {
    DECLARE_DYNAMIC(CDepatureWeatherChild)
public:
    enum { FIRST_NAME = 30071, FIRST_GRAPHIC = 247, CAPTION = 919 };
    ~CDepatureWeatherChild() override;
    using CRyBaseWindow::Create;
    // Sizes itself to its texts and graphic with its bottom-right corner at
    // the point.
    BOOL CreateAt(int code, POINT bottomRight, int id, CDxWindow* parent);
    void OnCreate() override;
    void BuildFrame() override {}

    const CString& GetCaption() const { return m_strCaption; }
    const CString& GetName() const { return m_strName; }
    DWORD GetGraphic() const { return m_dwGraphic; }

private:
    CString m_strCaption;
    CString m_strName;
    DWORD m_dwGraphic = 0;
    SIZE m_caption{0, 0}, m_name{0, 0}, m_graphic{0, 0};
};

class CDepartureWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CDepartureWindow)
public:
    enum { WINDOW_ID = 30043, COMMAND_CODE = 13, WIDTH = 686, HEIGHT = 334 };
    enum { ID_SAIL = 12000, ID_CANCEL = 12001, ID_PREVIEW = 20054, ID_WEATHER = 10060 };
    int GetCloseCommandId() const override { return ID_CANCEL; }
    enum { WEATHER_CODES = 6 };
    enum : DWORD {
        ID_SUPPLY = 0x100000,
        ID_DURABILITY = 0x200000,
        ID_SAILORS = 0x400000,
        ID_LOAD = 0x800000,
        ID_HOLD = 0x1000000,
        ID_GAUGE = 0x2000000,
    };
    static constexpr D3DCOLOR kShortColour = 0xFFFF8080;

    // The fleet summary, the supply amounts in supply id order (at least
    // two) and the weather code.
    CDepartureWindow(const CRyShipData& fleet, const CUIntArray& amounts, BYTE weather);
    ~CDepartureWindow() override;

    using CCommandBaseWindow::Create;
    BOOL CreateCentered(CDxWindow* parent);
    const char* GetWindowClassName() const override { return "CDepartureWindow"; }
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    int Close(int withSound) override;
    void OnTimer(DWORD ms) override;

    // The days the supplies last: the smaller of the first two amounts x 10
    // over the sailors (1 when there are none).
    static int DaysOfProvisions(DWORD amount0, DWORD amount1, int sailors);
    // The days a supply tip shows: amount x 10 over the fleet's sailor
    // total, 999 without sailors.
    static LONG TipDays(DWORD amount, int sailorTotal);

    BOOL IsBuilt() const { return m_bBuilt; }
    BYTE GetWeather() const { return m_byWeather; }
    const CRyShipData& GetFleet() const { return m_fleet; }
    const CUIntArray& GetAmounts() const { return m_amounts; }
    const CDrawPrimitive* GetHovered() const { return m_pHovered; }
    CRy3DShipWindow& GetPreview() { return m_preview; }
    CDepatureWeatherChild& GetWeatherChild() { return m_weather; }

private:
    BOOL DetailReady();
    void CreateChildren();
    void DrawContents();
    void DrawSupplies(CRyDrawLink& list);
    void UpdateTips();
    void OpenSupplyTip(const CDrawPrimitive& hit);
    void CloseOwnTip();

    CRyShipData m_fleet;
    CUIntArray m_amounts;
    BYTE m_byWeather = 0;
    BOOL m_bBuilt = FALSE;
    const CDrawPrimitive* m_pHovered = nullptr;
    int m_nDetail = 0;
    CRy3DShipWindow m_preview;
    CDepatureWeatherChild m_weather;
};
