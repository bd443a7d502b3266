// The application's handler of the user notices (category 111): error
// codes and texts end the session as fatal warnings, the code affair of the
// own character, the account notices (the forced log-out of code 115, the
// once-per-run notice of code 3) and the positive codes of subtype 6 as
// non-fatal warnings, all through the warning queue.
#pragma once

#include "mfc/string.h"
#include "net/protocol/gamenotify.h"

class CGameCore;
class CRySocket;

class CAppUserNotices : public IGameNotifyHandler {
public:
    static constexpr int kCategory = 111;

    CAppUserNotices(CGameCore& core, CRySocket& socket) : m_core(core), m_socket(socket) {}

    void OnGameNotice(const SGameNotice& notice) override
    {
        OnGameNotify(notice.event, notice.category, notice.subtype, notice.value, notice.object.GetAddress());
    }
    // The notice by its numbers, its object by address.
    void OnGameNotify(int nEvent, int nCategory, int nSubtype, int nValue, void* pObject);

    // The message of an error code of subtype 1 (0: none); clientFlags is
    // the application's client flag word.
    static int ErrorCodeMessage(LONG code, DWORD clientFlags);
    // The message of an account code of subtype 4 (codes 3 and 115 have
    // their own reactions).
    static int AccountCodeMessage(LONG code);

private:
    CGameCore& m_core;
    CRySocket& m_socket;
    // The notice of account code 3 shows once per run.
    BOOL m_bCode3Shown = FALSE;
};
