// Two small input windows. The calculator is the number pad with which the
// player enters an amount: fifteen keys, the current value and the allowed
// minimum and maximum, as a modal pop-up or a child panel; it tells its
// owner of every change, the acceptance and the cancellation. The colour
// chart is a 12 x 12 grid of colour cells the chat colour settings pick from.
#pragma once

#include "ui/rybasewindow.h"
#include "ui/rybutton.h"

// The parameters of a calculator; the user word comes back as the value of
// every notification.
struct SCalcParam {
    DWORD value = 0;
    DWORD maximum = 0;
    DWORD minimum = 0;
    DWORD user = 0;

    SCalcParam() = default;
    SCalcParam(DWORD max, DWORD min, DWORD userWord) : maximum(max), minimum(min), user(userWord) {}
    SCalcParam(DWORD v, DWORD max, DWORD min, DWORD userWord) : value(v), maximum(max), minimum(min), user(userWord) {}
};

class CRyCalcWin : public CRyBaseWindow {
    DECLARE_DYNAMIC(CRyCalcWin)
public:
    // Key window ids.
    enum {
        ID_OK = 12000,
        ID_CANCEL = 12001,
        ID_BACK = 12002,
        ID_MAXIMUM = 12003,
        ID_0 = 12004,
        ID_00 = 12005,
        ID_1 = 12006,
        ID_9 = 12014,
        KEY_COUNT = 15,
    };
    // Notification codes.
    enum { CODE_OK = 0, CODE_CANCEL = 1, CODE_CHANGED = 2, CODE_OUT_OF_RANGE = 3 };
    // Child forms.
    enum : DWORD { STYLE_PLAIN = 0x60, STYLE_COIN = 0x10060, STYLE_COMPACT = 0x30060 };
    // The tag of the value's primitives.
    static constexpr DWORD kDisplayId = 0x80000000u;

    CRyCalcWin() = default;
    ~CRyCalcWin() override;

    using CRyBaseWindow::Create;
    BOOL CreatePopup(POINT at, int id, const SCalcParam& param, CDxWindow* owner);
    BOOL Create(POINT at, DWORD style, int id, const SCalcParam& param, CDxWindow* parent);
    DWORD GetValue() const { return m_param.value; }
    const SCalcParam& GetParam() const { return m_param; }
    void DisableKeys();
    CTextureButton& GetKey(int index) { return m_keys[index]; }

    int OnChar(UINT, UINT, UINT) override { return 1; }
    int OnSpareKey1(UINT, UINT, UINT) override { return 1; }
    int OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    int Close(int byUser) override;
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    void BuildFrame() override {}

    void AppendDigit(int digit);
    void AppendDoubleZero();
    void DeleteLastDigit();
    void SetToMaximum();
    void Clear();
    void OnOK();
    void UpdateDisplay();

private:
    // The form's layout.
    struct SForm {
        POINT keyOrigin;
        int digits;
        DWORD largest;
        POINT valueAt;
        POINT maximumAt;
        LONG markY, minimumY;
    };
    const SForm& Form() const;
    BOOL IsPopup() const { return !IsChild(); }
    BOOL IsCoinForm() const { return IsChild() && m_dwStyle == STYLE_COIN; }
    void Notify(int code);
    void BuildBackground();
    void BuildKeys();
    void BuildLimits();

    CTextureButton m_keys[KEY_COUNT];
    SCalcParam m_param;
};

class CColorChartWindow : public CRyBaseWindow {
    DECLARE_DYNAMIC(CColorChartWindow)
public:
    using CRyBaseWindow::Create;
    BOOL Create(int x, int y, int id, CDxWindow* parent);
    // The colour of the cell under a client point; FALSE on the lines between
    // the cells and outside the chart.
    static BOOL ColourAt(POINT at, D3DCOLOR* colour);

    int OnLButtonDblClk(UINT flags, POINT at) override;
    int OnLButtonDown(UINT flags, POINT at) override;
    void OnCreate() override;
    void BuildFrame() override {}

private:
    void Pick(POINT at);
};
