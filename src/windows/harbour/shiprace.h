// The harbour's ship race window: the course town with its picture, the
// information line, a text chosen by the race state, the recorded times
// (place, name, time) and, while the race can be entered, the fee against
// the player's money. Its one command answers the race command (code 60);
// in some states cancelling answers too, keeping the command's target.
#pragma once

#include "game/model/supplydata.h"
#include "ui/commandwindow.h"
#include "ui/rytextbox.h"
#include "ui/selectlist.h"

class CListRaceRecordItem : public CSelectListItem {
public:
    enum { PICTURE_GROUP = 99, FIRST_PLACE_PICTURE = 801 };
    explicit CListRaceRecordItem(const CShipRaceRecord* record);
    void BuildParts(const RECT& rect, CRyDrawLink* list) override;
    const CShipRaceRecord* GetRecord() const { return m_pRecord; }

private:
    const CShipRaceRecord* m_pRecord;
};

class CListRaceRecordChild : public CListBaseChild {
    DECLARE_DYNAMIC(CListRaceRecordChild)
public:
    enum { ROW_HEIGHT = 48, ROW_WIDTH = 212 };
    CListRaceRecordChild() : CListBaseChild(ROW_HEIGHT) {}
    ~CListRaceRecordChild() override;
    // The list's own copy of the records, one row each in order.
    void SetRecords(const CShipRaceRecordArray& records);
    const CShipRaceRecordArray& GetRecords() const { return m_records; }

private:
    CShipRaceRecordArray m_records;
};

class CShipRaceInfoWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CShipRaceInfoWindow)
public:
    enum { WINDOW_ID = 30061, COMMAND_CODE = 60, WIDTH = 604, HEIGHT = 374 };
    enum { ID_ANSWER = 12000, ID_CANCEL = 12001, ID_RECORDS = 14000, ID_TEXT = 17011 };
    enum { USER_MONEY = 1 };
    // The state that shows no fee and only cancel.
    enum { STATE_OPEN = 0, STATE_ENTERED = 1, STATE_CLOSED = 2 };

    explicit CShipRaceInfoWindow(const CShipRaceInfoData& data);
    ~CShipRaceInfoWindow() override;

    using CCommandBaseWindow::Create;
    BOOL CreateCentered(CDxWindow* parent);
    const char* GetWindowClassName() const override { return "CShipRaceInfoWindow"; }
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    int Close(int withSound) override;
    void OnTimer(DWORD ms) override;
    void SendAnswer();

    // The race information by its fields.
    static DWORD RaceId(const CShipRaceInfoData& d) { return DWORD(d.GetValue(0)); }
    static LONG CourseTown(const CShipRaceInfoData& d) { return d.GetValue(IsViewOnly(d) ? 1 : 2); }
    static DWORD Fee(const CShipRaceInfoData& d) { return DWORD(d.GetValue5()); }
    static LONG State(const CShipRaceInfoData& d) { return d.GetValue6(); }
    static BOOL IsBlocked(const CShipRaceInfoData& d) { return d.GetLaterValue(0) != 0; }
    static BOOL IsEligible(const CShipRaceInfoData& d) { return d.GetLaterValue(1) != 0; }
    static BOOL AnswersOnClose(const CShipRaceInfoData& d) { return d.GetLaterValue(2) != 0; }
    static BOOL IsViewOnly(const CShipRaceInfoData& d) { return d.GetLaterValue(3) != 0; }
    // Message 902 with the three information numbers.
    static CString FormatInfoLine(const CShipRaceInfoData& d);
    // The text box's message by the state and flags.
    static DWORD TextMessage(const CShipRaceInfoData& d);

    const CShipRaceInfoData& GetData() const { return m_data; }
    CListRaceRecordChild& GetRecordList() { return m_records; }
    CRyTextBox& GetTextBox() { return m_text; }
    DWORD GetShownText() const { return m_dwText; }

private:
    void CreateButtons();
    void CreateChildren();
    void DrawContents();
    void Cancel();
    static DWORD PlayerMoney();

    CListRaceRecordChild m_records;
    CRyTextBox m_text;
    CShipRaceInfoData m_data;
    DWORD m_dwText = 0;
};
