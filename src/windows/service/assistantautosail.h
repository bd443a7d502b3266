// The assistant's automatic voyage: the player picks a destination town
// and one of its route options, sees the voyage's days and cost against the
// purse, the permits held and the assistant who sails, and confirms. The
// window sends the voyage itself and waits for the answer; a successful
// answer ends the client (the voyage goes on without the player).
#pragma once

#include "game/model/tavern.h"
#include "ui/commandwindow.h"
#include "ui/rycombobox.h"

class CGameCore;

// The voyage panel beside the ship: performance and sailors, permits,
// days, cost and purse for the chosen destination and route option.
class CAssistantAutoSailStateChild : public CRyBaseWindow {
    DECLARE_DYNAMIC(CAssistantAutoSailStateChild)
public:
    enum : DWORD { ID_SHIP = 0x10000000u, ID_PURSE = 0x20000000u, ID_VOYAGE = 0x80000000u };
    ~CAssistantAutoSailStateChild() override;
    using CRyBaseWindow::Create;
    BOOL CreateWith(const CGameCore* core, const CAssistantAutosailData& data, LONG destination, int route,
                    CDxWindow* parent);
    void OnCreate() override;
    void OnTimer(DWORD ms) override;
    void BuildFrame() override {}

private:
    void Draw();

    const CGameCore* m_pCore = nullptr;
    const CAssistantAutosailData* m_pData = nullptr;
    LONG m_nDestination = -1;
    int m_nRoute = 0;
};

// The assistant who sails: flag, name, aptitude and, when the voyage is
// refused, the reason.
class CAssistantAutoSailUnderChild : public CRyBaseWindow {
    DECLARE_DYNAMIC(CAssistantAutoSailUnderChild)
public:
    enum : DWORD { ID_APTITUDE = 0x40000000u, ID_NAME = 0x80000000u };
    ~CAssistantAutoSailUnderChild() override;
    using CRyBaseWindow::Create;
    BOOL CreateWith(const CAssistantAutosailData& data, CDxWindow* parent);
    void OnCreate() override;
    void OnTimer(DWORD ms) override;
    void BuildFrame() override {}

private:
    const CAssistantAutosailData* m_pData = nullptr;
};

class CAssistantAutosailWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CAssistantAutosailWindow)
public:
    enum { WINDOW_ID = 30086, ID_OK = 12000, ID_CANCEL = 12001, ID_DROP = 12002, ID_ROUTE = 12030 };
    int GetCloseCommandId() const override { return ID_CANCEL; }
    enum { ID_SHIP_VIEW = 20054, ID_STATE = 20055, ID_UNDER = 20056, ID_LIST = 10060, ID_QUESTION = 10036 };
    enum : DWORD { ID_DESTINATION = 0x10000000u, ID_CAPTIONS = 0x20000000u, ID_LINES = 0x80000000u };

    CAssistantAutosailWindow(const CGameCore* core, const CAssistantAutosailData& data);
    ~CAssistantAutosailWindow() override;

    using CCommandBaseWindow::Create;
    BOOL Create(CDxWindow* parent);
    const char* GetWindowClassName() const override { return "CAssistantAutosailWindow"; }
    int Close(int withSound) override;
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    void OnTimer(DWORD ms) override;

    // The record's values by meaning.
    LONG BlockValue() const { return LONG(m_data.m_dwValue1); }
    LONG Permits() const { return LONG(m_data.m_dwValue2); }
    BOOL IsReady() const { return m_bReady; }
    int GetSelectedDestination() const { return m_nDestination; }
    int GetSelectedRoute() const { return m_nRoute; }
    const CAssistantAutosailData& GetData() const { return m_data; }
    CRyComboBox& GetDestinationList() { return m_combo; }
    CYesNoWindow& GetQuestion() { return m_question; }
    CAssistantAutoSailStateChild& GetState() { return m_state; }
    CAssistantAutoSailUnderChild& GetUnder() { return m_under; }
    // The hover text of a route caption's user value (empty for none).
    static CString RouteHelp(DWORD user);

private:
    void Build();
    void BuildChildren();
    void DestroyChildren();
    void DrawDestinationName();
    void SelectOption(int index);
    void UpdateOk();
    void OpenDestinationList();
    const CAssistantRoute* SelectedDestination() const { return m_data.GetRoute(m_nDestination); }

    const CGameCore* m_pCore;
    BOOL m_bReady = FALSE;
    BOOL m_bOk = FALSE;
    int m_nDestination = 0;
    int m_nRoute = 0;
    CAssistantAutoSailStateChild m_state;
    CAssistantAutoSailUnderChild m_under;
    CRyComboBox m_combo;
    CYesNoWindow m_question;
    CAssistantAutosailData m_data;
};
