// The player's own stall: his belongings beside the stall, a quantity and
// unit price set for each ware in the setting dialog, a one-line comment
// and the stall's total; Open, Update or Close stall sends the stall in one
// request that ends the command. The items come by key only and are
// fetched 17 keys a request (stall, first and second belongings keys in
// that order) before the contents are built.
#pragma once

#include <vector>

#include "game/model/shopdata.h"
#include "ui/commandwindow.h"
#include "ui/messagebox.h"
#include "windows/common/detailfetch.h"
#include "windows/shop/hongshopgrids.h"
#include "windows/shop/hongshopwindows.h"

// The quantity and unit price of one ware with the ranges OK accepts.
using SBazaarSetting = SHongShopSetting;

// The stall's setting dialog: the company shop's pad under its own window
// id, which asks once more when the 64-bit total reaches 100,000,001.
class CBazaarSettingWin : public CHongShopSettingWin {
    DECLARE_DYNAMIC(CBazaarSettingWin)
public:
    enum { WINDOW_ID = 30112 };
    CBazaarSettingWin() : CHongShopSettingWin(WINDOW_ID) {}
    ~CBazaarSettingWin() override;

protected:
    BOOL IsLargeSetting() const override;
};

class CBazaarInfoWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CBazaarInfoWindow)
public:
    enum { WINDOW_ID = 30111, WIDTH = 624, HEIGHT = 374, COMMAND_CODE = 75 };
    enum { ID_OPEN = 12000, ID_CLOSE = 12001, ID_UPDATE = 12002, ID_CLOSE_STALL = 12003 };
    int GetCloseCommandId() const override { return ID_CLOSE; }
    enum { ID_BELONGINGS = 20042, ID_STALL = 20043, ID_COMMENT = 15000, ID_QUESTION = 10036, ID_MESSAGE = 10048 };
    enum { MAX_KEYS = 17, KEY_LISTS = 3, COMMENT_CHARS = 128 };
    // Flags of the opening data: the stall is open, opening is allowed.
    enum : BYTE { FLAG_OPEN = 0x01, FLAG_ALLOWED = 0x02 };
    enum : DWORD { HELP_ID = 0x10000000, TOTAL_ID = 0x80000000 };
    static constexpr LONGLONG kLargeTotal = 100000000;

    explicit CBazaarInfoWindow(const CBazaarInfoData& data);
    ~CBazaarInfoWindow() override;

    using CCommandBaseWindow::Create;
    BOOL Create(CDxWindow* parent);
    void OnCreate() override;
    void OnDestroy() override;
    void OnTimer(DWORD ms) override;
    int Close(int withSound) override;
    void OnCommand(int id, int code, int value) override;
    BOOL OnWindowAnswer(const SCommandWindowAnswer& answer) override;

    // A details answer of the stall and the two belongings lists: 1 taken or
    // not this window's, 0 refused (a result other than 1, or an item whose
    // key was not asked for).
    int OnDetails(const CItemPtrList& stall, const CItemPtrList& first, const CItemPtrList& second, int serial,
                  int result);
    // 0 some key still to be asked, 1 asked and waited for, 2 all received.
    int GetFetchState() const;
    BOOL IsBuilt() const { return m_bBuilt; }

    // Sum of count x unit price over the stall, adding while the sum is at
    // most 100,000,000; clamped to 999,999,999.
    LONGLONG SumStall() const;
    // The stall differs from the one received, or the comment was edited.
    BOOL IsChanged() const;
    // 0 when the comment may go out, else the message that refuses it
    // (861 too long or too wide, 862 a listed word).
    static DWORD CheckCommentText(const CString& text);
    // The highest unit price a ware may be offered at.
    static LONGLONG GetPriceLimit(const CItemBaseData& item);

    // The dialog for a belongings item, pre-filled from its stall entry.
    void OpenSetting(CItemBaseData* item);
    void CloseSetting();
    // n of the belongings item on the stall, replacing what of it the stall
    // held; nothing for more than both hold.
    void PutOnStall(CItemBaseData* item, LONG n);
    // The stall entry back into the belongings.
    void TakeOffStall(CItemBaseData* entry);
    // The totals, the buttons and both grids.
    void UpdateTotals();
    void UpdateButtons();

    const CBazaarInfoData& GetData() const { return m_data; }
    const CBazaarItemList& GetBelongings() const { return m_belongings; }
    const CBazaarItemList& GetStall() const { return m_stall; }
    const CBazaarItemList& GetReceivedStall() const { return m_received; }
    CGridBazaarChild& GetBelongingsGrid() { return m_belongingsGrid; }
    CGridBazaarChild& GetStallGrid() { return m_stallGrid; }
    CRyFrameEdit& GetComment() { return m_comment; }
    CBazaarSettingWin& GetSettingWin() { return m_setting; }
    CYesNoWindow& GetQuestion() { return m_question; }
    CConfirmWindow& GetMessageBox() { return m_message; }
    int GetOpenFlag() const { return m_nOpen; }

private:
    void BuildContents();
    void DrawStatic();
    void ShowHoverText();
    int RequestNextDetails(const std::vector<int>& batch);
    SIndexPack& KeyAt(int index);
    // The key list and the index within it of a fetch index.
    int ListOf(int index) const;
    // A received item's copy with its badge, into the list.
    void AddListItem(CBazaarItemList& list, const CItemBaseData& item);
    // Open or Update: the comment checked, a large total asked.
    void Open();
    void SendStall();
    void CloseMessage();
    CString CommentText() const;

    CBazaarInfoData m_data;
    BOOL m_bBuilt = FALSE;
    int m_nOpen = 0;
    CBazaarItemList m_belongings;
    CBazaarItemList m_stall;
    CBazaarItemList m_received;
    CGridBazaarChild m_belongingsGrid;
    CGridBazaarChild m_stallGrid;
    CRyFrameEdit m_comment{COMMENT_CHARS};
    CBazaarSettingWin m_setting;
    CYesNoWindow m_question;
    CConfirmWindow m_message;
    CDetailFetch m_fetch{*this, MAX_KEYS};
};
