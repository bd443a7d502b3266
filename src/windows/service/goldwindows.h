// The bank's two money windows. The deposit window moves gold from the
// purse into the account, the withdrawal window moves it back and, while
// the balance is zero, lends up to the credit limit after a question. The
// player enters thousands of gold on the embedded calculator; OK hands the
// amount in gold to the command controller, which sends it and ends the
// command (and so this window). Balance, debt and credit limit are in
// thousands of gold; the purse is the own character's money in gold.
#pragma once

#include "game/model/bankdata.h"
#include "ui/calcwindow.h"
#include "ui/commandwindow.h"

class CGameCore;

// What the two windows share: the calculator, the three fixed rows, the
// hover help and the command buttons.
class CGoldWindowBase : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CGoldWindowBase)
public:
    enum { ID_OK = 12000, ID_CANCEL = 12001, ID_CALC = 20061, ID_QUESTION = 10036 };
    int GetCloseCommandId() const override { return ID_CANCEL; }
    enum : DWORD { ID_AMOUNT_ROW = 0x80000000u, ID_NET_ROW = 0x90000000u, ID_PURSE_ROW = 0x10000000u };
    enum : DWORD { HELP_BIT = 0x10000000u };
    static constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
    static constexpr D3DCOLOR kShort = 0xFFFF8080;
    static constexpr LONGLONG kAccountCap = 1000000;  // thousands of gold
    static constexpr LONGLONG kPurseCap = 100000000;  // gold

    CGoldWindowBase(const CGameCore* core, int windowId, int commandCode);
    ~CGoldWindowBase() override;

    using CCommandBaseWindow::Create;
    // Measures the caption column and creates the window centred, under
    // the parent, top-level.
    BOOL Create(CDxWindow* parent);

    int GetWindowId() const override { return m_nWindowId; }
    // The purse (own character's gold, unsigned).
    DWORD GetPurse() const;
    DWORD GetValue() const { return m_calc.GetValue(); }
    CRyCalcWin& GetCalc() { return m_calc; }
    // The hover help of the client point: 526 on the net row, 424 on the
    // purse row, else 0.
    DWORD HelpTextAt(POINT client) const;

    void OnCreate() override;
    void OnTimer(DWORD ms) override;

protected:
    // The window's texts: calculator caption, right caption.
    virtual DWORD CalcCaption() const = 0;
    virtual DWORD RightCaption() const = 0;
    virtual UINT RightCaptionLayer() const = 0;
    // Full notice shown (text id) or 0.
    virtual DWORD FullNotice() const = 0;
    virtual void GetCalcRange(DWORD* maximum, DWORD* minimum) const = 0;
    // Net position after the value, amount row too high, OK allowed.
    virtual LONGLONG NetAfter(DWORD value) const = 0;
    virtual BOOL IsAmountShort(DWORD value) const = 0;
    virtual BOOL CanSubmit(DWORD value) const = 0;

    void UpdateAmounts();
    int CaptionColumn() const { return m_nColumn; }

    const CGameCore* m_pCore;
    int m_nWindowId;
    int m_nCommandCode;
    int m_nColumn = 0;
    CRyCalcWin m_calc;
};

class CSelectDepositGoldWindow : public CGoldWindowBase {
    DECLARE_DYNAMIC(CSelectDepositGoldWindow)
public:
    enum { WINDOW_ID = 30019, COMMAND_CODE = 36 };
    CSelectDepositGoldWindow(const CGameCore* core, const CSelectDepositGoldData& data);
    ~CSelectDepositGoldWindow() override;

    const char* GetWindowClassName() const override { return "CSelectDepositGoldWindow"; }
    int Close(int withSound) override;
    void OnCommand(int id, int code, int value) override;

    LONGLONG Balance() const { return m_data.GetAmount(1); }
    LONGLONG Debt() const { return m_data.GetAmount(2); }
    // ClampInt64To999999999(balance - debt + value), in thousands.
    LONGLONG NetAfterDeposit(DWORD value) const;
    BOOL CanDeposit(DWORD value) const { return CanSubmit(value); }

protected:
    DWORD CalcCaption() const override { return 528; }
    DWORD RightCaption() const override { return 530; }
    UINT RightCaptionLayer() const override { return 3; }
    DWORD FullNotice() const override;
    void GetCalcRange(DWORD* maximum, DWORD* minimum) const override;
    LONGLONG NetAfter(DWORD value) const override { return NetAfterDeposit(value); }
    BOOL IsAmountShort(DWORD value) const override;
    BOOL CanSubmit(DWORD value) const override;

private:
    void Submit();
    CSelectDepositGoldData m_data;
};

class CSelectWithdrawGoldWindow : public CGoldWindowBase {
    DECLARE_DYNAMIC(CSelectWithdrawGoldWindow)
public:
    enum { WINDOW_ID = 30020, COMMAND_CODE = 37 };
    CSelectWithdrawGoldWindow(const CGameCore* core, const CSelectWithdrawGoldData& data);
    ~CSelectWithdrawGoldWindow() override;

    const char* GetWindowClassName() const override { return "CSelectWithdrawGoldWindow"; }
    int Close(int withSound) override;
    void OnCommand(int id, int code, int value) override;

    LONGLONG Balance() const { return m_data.GetAmount(1); }
    LONGLONG Debt() const { return m_data.GetAmount(2); }
    LONGLONG CreditLimit() const { return m_data.GetAmount(3); }
    LONGLONG NetAfterWithdrawal(DWORD value) const;
    BOOL CanWithdraw(DWORD value) const { return CanSubmit(value); }
    CYesNoWindow& GetQuestion() { return m_question; }

protected:
    DWORD CalcCaption() const override { return 529; }
    DWORD RightCaption() const override { return 531; }
    UINT RightCaptionLayer() const override { return 2; }
    DWORD FullNotice() const override;
    void GetCalcRange(DWORD* maximum, DWORD* minimum) const override;
    LONGLONG NetAfter(DWORD value) const override { return NetAfterWithdrawal(value); }
    BOOL IsAmountShort(DWORD value) const override;
    BOOL CanSubmit(DWORD value) const override;

private:
    void Submit();
    void AskCredit();
    void CloseCredit();
    CSelectWithdrawGoldData m_data;
    CYesNoWindow m_question;
};
