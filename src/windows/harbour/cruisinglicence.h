// The licence desk's auto-cruising permit window: the permit's picture and
// name, how many the player holds, its price against the purse, and one
// permit bought on OK through the command controller, which sends it and
// ends the command.
#pragma once

#include "game/model/supplydata.h"
#include "ui/commandwindow.h"

// The permit an assistant's automatic voyage uses up.
inline constexpr LONG kAutoCruisingPermitItem = 1500233;

class CAutoCruisingLisenceInfoWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CAutoCruisingLisenceInfoWindow)
public:
    enum { WINDOW_ID = 30062, ID_BUY = 12000, ID_CANCEL = 12001 };
    enum : DWORD { USER_PURSE = 1 };
    static constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
    static constexpr D3DCOLOR kShort = 0xFFFF8080;

    explicit CAutoCruisingLisenceInfoWindow(const CAutoCruiseInfo& data) : m_data(data) {}
    ~CAutoCruisingLisenceInfoWindow() override;

    using CCommandBaseWindow::Create;
    BOOL Create(CDxWindow* parent);
    const char* GetWindowClassName() const override { return "CAutoCruisingLisenceInfoWindow"; }
    int Close(int withSound) override;
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    void OnTimer(DWORD ms) override;

    // The record's values by meaning: permits held, the price of one, the
    // seller the purchase names.
    LONG Held() const { return m_data.m_nValues[0]; }
    LONG Price() const { return m_data.m_nValues[1]; }
    DWORD SellerId() const { return DWORD(m_data.m_nValues[2]); }
    // 424 over the purse row, else 0.
    DWORD HelpTextAt(POINT client) const;

private:
    void Draw();

    CAutoCruiseInfo m_data;
};
