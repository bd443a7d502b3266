// Talk between players as the server reports it: chat lines, dice, GM
// command echoes, notice lines, peep copies for game masters and the room
// notices (category 104), the answers to the chat and room requests (11)
// and the announcements (120). Lines go into the affair queue's chat lines;
// rooms are kept in step through the community host. The application
// registers it for the three categories.
#pragma once

#include "net/protocol/gamenotify.h"
#include "mfc/string.h"
#include "win32/windef.h"

class CCommandController;
class CGameCore;
class CRyParty;
class ICommunityHost;
class CChatNotifyObj;
class CPeepChatNotifyObj;
class CRoomNotifyObj;
class CRoomJoinNotifyObj;
struct CNoticeTextPair;

class CChatRouting : public IGameNotifyHandler {
public:
    static constexpr int kCategories[] = {11, 104, 120};
    enum { EVENT_FAILED = 5 };

    CChatRouting(CCommandController& controller, CGameCore* core, CRyParty& party, ICommunityHost& host)
        : m_controller(controller), m_pCore(core), m_party(party), m_host(host)
    {}

    void OnGameNotice(const SGameNotice& notice) override
    {
        OnGameNotify(notice.event, notice.category, notice.subtype, notice.value, notice.object.GetAddress());
    }
    // The notice by its numbers, its object by address.
    void OnGameNotify(int nEvent, int nCategory, int nSubtype, int nValue, void* pObject);

    // The channel names of the peep lines by chat kind 0..7.
    static CString ChannelName(LONG kind);

private:
    void OnChatNotify(int nSubtype, void* pObject);
    void OnChatLine(const CChatNotifyObj& obj);
    void OnPeepLine(const CPeepChatNotifyObj& obj);
    void OnRoomNotice(int nSubtype, const CRoomNotifyObj& obj);
    void OnChatReply(int nEvent, int nSubtype, int nResult, void* pObject);
    void OnTellEcho(const CChatNotifyObj& obj);
    void OnCreateRoomAnswer(bool failed, const CRoomJoinNotifyObj& obj);
    void OnAnnounce(int nSubtype, void* pObject);
    // A text that the emotion turns the line into; empty drops the line.
    BOOL EmotionText(LONG emotionId, const CString& speaker, const CString& target, CString& text);
    void PostRoomLine(const CString& text);
    CString OwnName() const;
    DWORD OwnId() const;
    static CString Filter(const CString& text);

    CCommandController& m_controller;
    CGameCore* m_pCore;
    CRyParty& m_party;
    ICommunityHost& m_host;
};
