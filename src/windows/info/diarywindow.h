// The diary window: the chapters of the diary the player has reached on the
// left and, for the selected chapter, the text of its reached entries. The
// entries are the diary table's; which of them are reached follows from the
// diary state the window asks the server for once per opening (21/17).
#pragma once

#include <vector>

#include "net/protocol/notify_event.h"
#include "ui/commandwindow.h"
#include "ui/rytextbox.h"
#include "ui/selectlist.h"

class CDataDiary;
class CGameCore;
class CRySocket;

// The diary state: the level and the two flag sets (bits 1..112 and 1..40).
struct SDiaryState {
    enum { FLAGS_A = 14, FLAGS_B = 5 };
    signed char level = 0;
    BYTE flagsA[FLAGS_A] = {};
    BYTE flagsB[FLAGS_B] = {};

    // From the server's answer; the flags B it does not carry stay clear.
    void Assign(const CDiaryData& data);
    // Bit k (1-based) of a set; a number outside the set is not set.
    static BOOL IsFlagSet(const BYTE* flags, int bytes, int number);
    // A plain record (level and both flags 0) or one whose level and flags
    // the state meets.
    BOOL Reaches(const CDataDiary& record) const;
};

class CDiaryListItem : public CSelectListItem {
public:
    CDiaryListItem(const CDataDiary* record, const CString& owner);
    void BuildParts(const RECT& rect, CRyDrawLink* list) override;
    const CDataDiary& GetRecord() const { return *m_pRecord; }

private:
    const CDataDiary* m_pRecord;
    CString m_strOwner;
};

class CDiaryListChild : public CListBaseChild {
    DECLARE_DYNAMIC(CDiaryListChild)
public:
    CDiaryListChild() : CListBaseChild(48) {}
    ~CDiaryListChild() override;
};

class CDiaryWindow : public CCommandBaseWindow {
    DECLARE_DYNAMIC(CDiaryWindow)
public:
    enum { WINDOW_ID = 30105, ID_CLOSE = 12000, ID_CHAPTERS = 10060, ID_TEXT = 17011, ROW_WIDTH = 308 };
    int GetCloseCommandId() const override { return ID_CLOSE; }

    // The state is asked of socket (none: the window closes at once).
    CDiaryWindow(const CGameCore* core, CRySocket* socket);
    ~CDiaryWindow() override;

    using CCommandBaseWindow::Create;
    BOOL Create(CDxWindow* parent);
    int Close(int withSound) override;
    void OnCreate() override;
    void OnCommand(int id, int code, int value) override;
    void OnTimer(DWORD ms) override;
    BOOL OnWindowAnswer(const SCommandWindowAnswer& answer) override;

    // The records of the player's nation the state reaches, by record id.
    std::vector<const CDataDiary*> ReachedRecords() const;
    const SDiaryState& GetState() const { return m_state; }
    BOOL IsLoaded() const { return m_bLoaded; }
    CDiaryListChild& GetChapters() { return m_chapters; }
    CRyTextBox& GetText() { return m_text; }
    // The text the selected chapter shows.
    const CString& GetChapterText() const { return m_strText; }

private:
    void BuildChapters();
    void BuildChapterText();
    BYTE OwnNation() const;
    CString OwnName() const;

    const CGameCore* m_pCore;
    CRySocket* m_pSocket;
    SDiaryState m_state;
    BOOL m_bLoaded = FALSE;
    CDiaryListChild m_chapters;
    CRyTextBox m_text;
    CString m_strText;
};
