/*
 * Turns chat, room and announcement notices into chat lines, system messages, speech balloons and
 * changes to the kept rooms. Control goes from category to subtype, and most subtypes convert the
 * untyped object through As and do nothing when that yields null. The rooms, their members and the
 * recent names live in the community host, so membership notices must be applied before later room
 * lines can find their slot and speaker. Answers that settle a pending request also end the
 * command controller's wait through OnReply.
 */
#include "game/routing/chatrouting.h"

#include <cstdint>
#include <vector>

#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "data/wordcheck.h"
#include "game/affairs/affairstack.h"
#include "game/routing/communityhost.h"
#include "game/commands/commandcontroller.h"
#include "game/model/party.h"
#include "game/routing/notifycast.h"
#include "net/protocol/notify_base.h"
#include "net/protocol/notify_chat.h"

namespace {

// Hands the formatter the address of each parameter in the order given, so the order must match
// the placeholders of the message. Parameter objects built inside the call live until the returned
// CString is complete.
template <class... P>
CString Msg(int id, const P&... params)
{
    return CString(FormatGameMessage(DWORD(id), &params...));
}

CParamString Name(const CString& text) { return CParamString(text.GetString()); }

// Fills the fields that every line needs; callers that show a name or tie the line to a room or
// character set m_strName and m_nReserved afterwards.
CNoticeTextPair Line(LONG kind, LONG flags, LONG third, const CString& text)
{
    CNoticeTextPair line;
    line.m_nKind = kind;
    line.m_nListMask = flags;
    line.m_nAttributes = third;
    line.m_strText = text;
    return line;
}

// Motions below this are postures the chat line plays; action codes below
// 46 are shown.
constexpr WORD kMotionLimit = 61;
constexpr WORD kActionLimit = 46;
// The order matters: 0 to 7 index the table in ChannelName, Say to NationShout is tested as a
// range for the recent names, and kinds above Tell take the default prefix.
constexpr LONG kKindSay = 0, kKindShout = 1, kKindNationShout = 2, kKindParty = 3, kKindCompany = 4, kKindRoom = 5,
               kKindTell = 6, kKindEmotion = 7, kKindSystem = 10;
// 63 sets the low six bits of the list mask, so a system line shares bits with company lines (33 =
// 32 + 1) and with each room slot (5, 9 and 17).
constexpr LONG kFlagsSystem = 63;
constexpr LONG kFlagsServer = 0x8001;
constexpr float kTalkSecondsPerChar = 0.3f;

}  // namespace

CString CChatRouting::ChannelName(LONG kind)
{
    static const char16_t* const names[] = {u"Say",     u"Shout",    u"nShout", u"Party",
                                            u"Company", u"ChatRoom", u"Tell",   u"Emotion"};
    // The range test guards the table: kind 7 gives Emotion, while kind 10, the system kind, gives
    // an empty string.
    return kind >= 0 && kind < 8 ? CString(names[kind]) : CString();
}

CString CChatRouting::OwnName() const
{
    const CCoreCharacter* own = m_pCore ? m_pCore->GetMyCharacter() : nullptr;
    return own ? own->GetName() : CString();
}

// Returns 0 when there is no core or no own character, so callers can compare ids without a null
// check of their own.
DWORD CChatRouting::OwnId() const
{
    const CCoreCharacter* own = m_pCore ? m_pCore->GetMyCharacter() : nullptr;
    return own ? DWORD(own->GetId()) : 0;
}

CString CChatRouting::Filter(const CString& text) { return MaskBadWords(text.GetString()); }

void CChatRouting::OnGameNotify(int nEvent, int nCategory, int nSubtype, int nValue, void* pObject)
{
    // Only the answers of category 11 need the event and the value, which tell failure and its
    // reason; the other two work from subtype and object alone.
    switch (nCategory) {
    case 104: OnChatNotify(nSubtype, pObject); break;
    case 11: OnChatReply(nEvent, nSubtype, nValue, pObject); break;
    case 120: OnAnnounce(nSubtype, pObject); break;
    default: break;
    }
}

// ---- Lines -----------------------------------------------------------------------------

void CChatRouting::OnChatNotify(int nSubtype, void* pObject)
{
    switch (nSubtype) {
    case 1:
    case 22:
        if (const auto* obj = As<CChatNotifyObj>(pObject)) OnChatLine(*obj);
        break;
    case 2:
        if (const auto* dice = As<CDiceNotifyObj>(pObject)) {
            // A first value of 0 means there is no throw to show, and the notice is dropped.
            if (dice->GetValue1() == 0) break;
            const CParamString name = Name(dice->GetName());
            const CParamDigit first(dice->GetValue1()), second(dice->GetValue2());
            PostChatLine(Line(kKindEmotion, 1, 0, Msg(4900, name, first, second)), -1, 0);
        }
        break;
    case 3:
        if (const auto* gm = As<CGMCommandNotifyObj>(pObject))
            if (!gm->GetText().IsEmpty()) PostChatLine(Line(kKindSystem, kFlagsSystem, 0, gm->GetText()), -1, 0);
        break;
    case 4:
        // Goes straight to a company line without OnChatLine, so it gets no name prefix, word
        // filter, recent name or balloon.
        if (const auto* obj = As<CChatNotifyObj>(pObject))
            if (!obj->GetText().IsEmpty()) PostChatLine(Line(kKindCompany, 33, 0, obj->GetText()), -1, 0);
        break;
    case 23:
        if (const auto* reply = As<CReplyNotifyObj>(pObject)) m_controller.AddReplyElement(*reply);
        break;
    case 27:
        // Takes back the reply elements that belong to this room; the type goes with the id so
        // that an element of another type with the same number stays.
        if (const auto* room = As<CRoomNotifyObj>(pObject))
            m_controller.RemoveReplyElements(DWORD(room->GetRoomID()), CReplyElement::TYPE_ROOM);
        break;
    case 40:
        if (const auto* peep = As<CPeepChatNotifyObj>(pObject)) OnPeepLine(*peep);
        break;
    default:
        // Every subtype not listed above is tried as a room notice, so a new subtype that carries
        // a room object ends up in OnRoomNotice unless it gets its own case here.
        if (const auto* room = As<CRoomNotifyObj>(pObject)) OnRoomNotice(nSubtype, *room);
        break;
    }
}

// The text is both input and output: it comes in as what the speaker typed and leaves as the
// finished sentence. The offset added to the emotion's base picks the sentence form: 10000 speaker
// only, 11000 with target, 12000 with typed text, 13000 with both. With base 7, a target and no
// typed text the message is 11007. An unknown emotion returns FALSE and leaves the text as it was.
BOOL CChatRouting::EmotionText(LONG emotionId, const CString& speaker, const CString& target, CString& text)
{
    LONG base = 0;
    if (!m_host.FindEmotionText(DWORD(emotionId), base)) return FALSE;
    // A text of just two quote marks is not the same as an empty one: empty gets the emotion's
    // standard sentence, while the bare quotes make the result empty, so no line is posted.
    const bool quotes = text == CString(u"\"\"") || text == CString(u"\u201D\u201D");
    const CParamString who = Name(speaker), whom = Name(target), said = Name(text);
    if (!target.IsEmpty()) {
        if (text.IsEmpty())
            text = Msg(int(base) + 11000, who, whom);
        else
            text = quotes ? CString() : Msg(int(base) + 13000, who, whom, said);
    } else {
        if (text.IsEmpty())
            text = Msg(int(base) + 10000, who);
        else
            text = quotes ? CString() : Msg(int(base) + 12000, who, said);
    }
    return TRUE;
}

void CChatRouting::OnChatLine(const CChatNotifyObj& obj)
{
    const DWORD speakerId = DWORD(obj.GetCharaID());
    // Id 0 is a line without a speaking character; it is not looked up here and skips the word
    // filter further down.
    CCoreCharacter* speaker = m_pCore && speakerId ? m_pCore->FindCharacter(int(speakerId)) : nullptr;
    const LONG emotion = obj.GetEmotionID();
    // 1. The speaker's posture and action.
    if (speaker && speakerId != OwnId() && speaker->IsVisible() && emotion != 0 && m_pCore) {
        // The two limits are tested separately, so an entry may play its posture without showing
        // its action or the reverse. Motion 60 plays and 61 does not; action 45 is set and 46 is
        // not.
        if (const CDataEmotion* entry = m_pCore->m_tables.m_emotions.Find(DWORD(emotion))) {
            if (entry->m_a < kMotionLimit) speaker->PlayMotion(entry->m_a);
            if (entry->m_b < kActionLimit) speaker->SetActionCode(entry->m_b);
        }
    }
    // 2. The prefix and filter flags of the channel.
    const LONG kind = obj.GetKind();
    // A working copy: room lines replace it with the mask of their slot, and step 7 reads the
    // object's flags again.
    LONG flags = obj.GetFlags();
    CString name = obj.GetName();
    CString prefix;
    const CParamString speakerName = Name(name);
    switch (kind) {
    case kKindSay: prefix = Msg(2206, speakerName); break;
    case kKindShout:
    case kKindNationShout: prefix = Msg(2207, speakerName); break;
    case kKindParty: prefix = Msg(2205, speakerName); break;
    case kKindCompany: prefix = Msg(2208, speakerName); break;
    case kKindTell: prefix = Msg(2210, speakerName); break;
    case kKindRoom: {
        const DWORD roomId = DWORD(obj.GetRoomID());
        const int slot = m_host.FindRoomSlot(roomId);
        // Each slot has its own bit beside the shared bit 1: slot 0 gives 4 + 1, slot 1 gives 8 +
        // 1, slot 2 gives 16 + 1. A room without one of these slots falls back to the server mask.
        static const LONG kSlotFlags[] = {5, 9, 17};
        flags = slot >= 0 && slot < 3 ? kSlotFlags[slot] : kFlagsServer;
        SChatRoomMember member;
        // The member record's name wins over the one in the notice. If the room or member is
        // unknown, the notice's name stays and the line is posted without a prefix.
        if (slot >= 0 && m_host.FindMember(roomId, speakerId, &member)) {
            name = member.name;
            // Slots count from 0 but are shown from 1, so slot 0 appears as room 1.
            prefix = Msg(2213, CParamDigit(slot + 1), Name(name));
        }
        if (name.IsEmpty()) return;
        break;
    }
    default:
        if (kind > kKindTell) prefix = name;
        break;
    }
    // 3. The emotion's text.
    CString text = obj.GetText();
    // An emotion without a text entry ends the whole handler: no line, recent name, balloon or
    // notice follows, though the posture of step 1 has already been played.
    if (emotion != 0 && !EmotionText(emotion, name, obj.GetExtraName2(), text)) return;
    // 4. The bad-word filter for players' lines.
    if (speakerId != 0) text = Filter(text);
    // 5. The line.
    if (!text.IsEmpty()) {
        CNoticeTextPair line = Line(kind, flags, obj.GetValue2(), text);
        // An emotion's sentence already names its speaker, so a prefix would show the name twice.
        if (kind != kKindEmotion) {
            line.m_nReserved = obj.GetRoomID();
            line.m_strName = prefix;
        }
        // No speaker for the queue: the balloon is this handler's own choice.
        PostChatLine(line, -1, 0);
    }
    // 6. Recent names.
    if (name != OwnName()) {
        if (kind >= kKindSay && kind <= kKindNationShout)
            m_host.AddRecentName(2, name);
        else if (kind == kKindTell)
            m_host.AddRecentName(0, name);
    }
    // 7. The balloon over the speaker.
    // The line's own flags decide, not the room filter flags.
    const LONG lineFlags = obj.GetFlags();
    // Party lines get a balloon even without the flag, but only when the speaker is the player or
    // is found in the party.
    const bool partyLine = kind == kKindParty && (speakerId == OwnId() || m_party.Contains(speakerId));
    if ((lineFlags & CChatNotifyObj::FLAG_BALLOON) || partyLine) {
        IAffairCues& cues = GetAffairStack().GetCues();
        cues.ShowSpeechBalloon(speakerId, int(kind), text);
        // The talking time grows with the final text, after emotion and filter: 20 characters give
        // 6 seconds.
        cues.TalkFor(speakerId, kTalkSecondsPerChar * float(text.GetLength()));
    }
    // 8. Also a text notice.
    if (lineFlags & CChatNotifyObj::FLAG_NOTICE) GetAffairStack().PushTextNotice(text, -1);
}

// Shows a copied conversation as two chat lines, a heading with names, ids and channel and then
// the indented text. The extra value picks the channel and its mask; an unlisted value keeps the
// object's own kind with mask 0.
void CChatRouting::OnPeepLine(const CPeepChatNotifyObj& obj)
{
    LONG kind = 0, flags = 0;
    LONG emotion = obj.GetEmotionID();
    switch (obj.GetExtra()) {
    case 1:
        flags = kFlagsServer;
        kind = emotion ? kKindEmotion : kKindSay;
        break;
    case 2: flags = kFlagsServer, kind = kKindShout; break;
    case 3: flags = 3, kind = kKindParty; break;
    case 4: flags = 33, kind = kKindCompany; break;
    case 5: flags = kFlagsServer, kind = kKindNationShout; break;
    case 6: flags = 127, kind = kKindTell; break;
    case 22: flags = 5, kind = kKindRoom; break;
    default: flags = 0, kind = obj.GetKind(); break;
    }
    if (kind != kKindEmotion && obj.GetExtra() == 1) emotion = 0;
    const CString speaker = obj.GetExtraName1();
    // The second name is preferred as the target, and the extra name fills in when it is empty.
    const CString target = obj.GetName2().IsEmpty() ? obj.GetExtraName2() : obj.GetName2();
    const CString channel = ChannelName(kind);
    CString first, second;
    LONG base = 0;
    // Emotions use only the sentence forms without typed text, and are shown in whichever scene is
    // current. An emotion that is not found fits neither branch and is dropped, since the second
    // one needs emotion 0.
    if (emotion != 0 && m_host.FindEmotionText(DWORD(emotion), base)) {
        first.Format(u"%s(%d) %s", speaker.GetString(), int(obj.GetCharaID()), channel.GetString());
        const CString said = target.IsEmpty() ? Msg(int(base) + 10000, Name(speaker))
                                              : Msg(int(base) + 11000, Name(speaker), Name(target));
        second.Format(u"  >> %s", said.GetString());
    } else if (emotion == 0 && m_host.IsMainSceneCurrent()) {
        // A whisper from Mara, id 12, to Oren, id 34, gives "Mara(12) -> Oren(34) Tell" and below
        // it "  >> " with the text.
        first.Format(u"%s(%d) -> %s(%d) %s", speaker.GetString(), int(obj.GetCharaID()), target.GetString(),
                     int(obj.GetCharaID2()), channel.GetString());
        second.Format(u"  >> %s", obj.GetText().GetString());
    } else {
        return;
    }
    for (const CString* text : {&first, &second}) PostChatLine(Line(kind, flags, 1, *text), -1, 0);
}

// ---- Rooms ---------------------------------------------------------------------------------

void CChatRouting::PostRoomLine(const CString& text) { PostChatLine(Line(kKindSystem, kFlagsSystem, 0, text), -1, 0); }

void CChatRouting::OnRoomNotice(int nSubtype, const CRoomNotifyObj& obj)
{
    const DWORD roomId = DWORD(obj.GetRoomID());
    const DWORD charaId = DWORD(obj.GetCharaID());
    if (nSubtype == 26) {
        // The player's new room, its owner the first member; a room the
        // manager refuses is dropped.
        m_host.AddRoom(roomId, obj.GetName1(), charaId, {{charaId, obj.GetName2(), 1}});
        return;
    }
    // Subtype 26 has to come before this test because its room is not held yet. Past this point
    // the room is known, so the cases below can use its slot and name.
    if (m_host.FindRoomSlot(roomId) < 0) return;
    // Copied up front because some cases rename or remove the room before or while the old name is
    // still needed.
    const CString roomName = m_host.GetRoomName(roomId);
    SChatRoomMember member;
    switch (nSubtype) {
    case 20:
        // A member who is already listed, such as one added with role 2 by subtype 29, only
        // changes to role 0; anyone else is added. If adding fails, no line announces the member.
        if (m_host.FindMember(roomId, charaId, &member))
            m_host.SetMemberRole(roomId, charaId, 0);
        else if (!m_host.AddMember(roomId, {charaId, obj.GetName2(), 0}))
            return;
        PostRoomLine(Msg(4509, Name(obj.GetName2()), Name(roomName)));
        break;
    case 21:
    case 24: {
        if (!m_host.FindMember(roomId, charaId, &member)) return;
        CString text;
        if (charaId == OwnId()) {
            // The count must be read before the room is removed; a player who is the last member
            // gets the closing message 4513 instead of the leaving message 4510.
            text = Msg(m_host.GetMemberCount(roomId) <= 1 ? 4513 : 4510, Name(roomName));
            m_host.RemoveRoom(roomId);
        } else {
            text = Msg(4511, Name(member.name), Name(roomName));
            m_host.RemoveMember(roomId, charaId);
        }
        PostRoomLine(text);
        break;
    }
    case 25:
        // This notice is matched by name, so the id for the removal comes from the member record
        // and not from the notice.
        if (!m_host.FindMemberByName(roomId, obj.GetName2(), &member)) return;
        m_host.RemoveMember(roomId, member.id);
        PostRoomLine(Msg(4508, Name(obj.GetName2())));
        break;
    case 28:
        m_host.SetRoomOwner(roomId, charaId);
        if (m_host.FindMember(roomId, charaId, &member)) {
            PostSystemMessage(Msg(3223, Name(roomName), Name(member.name)), -1);
            // The room takes the new owner's name. The message above still shows the old one
            // through the copy made earlier.
            m_host.SetRoomName(roomId, member.name);
            m_host.SetMemberRole(roomId, charaId, 1);
        }
        m_host.RefreshRoomWindow();
        // The chat window's modes for rooms start at 2, so slot 1 is mode 3. Setting the same mode
        // again passes the new room name to a window that is showing this room.
        if (const int slot = m_host.FindRoomSlot(roomId); m_host.GetChatWindowMode() == slot + 2)
            m_host.SetChatWindowMode(slot + 2, m_host.GetRoomName(roomId));
        break;
    case 29:
        m_host.AddMember(roomId, {charaId, obj.GetName2(), 2});
        PostSystemMessage(Msg(4501, Name(obj.GetName2())), -1);
        m_host.RefreshRoomWindow();
        break;
    case 30:
        if (m_host.FindMember(roomId, charaId, &member)) {
            PostSystemMessage(Msg(4505, Name(member.name)), -1);
            m_host.RemoveMember(roomId, charaId);
        }
        m_host.RefreshRoomWindow();
        break;
    case 32:
        if (!m_host.FindMember(roomId, charaId, &member)) return;
        // The flag is stored as the role as it comes; only the player's own change to role 1 is
        // announced.
        m_host.SetMemberRole(roomId, charaId, obj.GetFlag());
        if (charaId == OwnId() && obj.GetFlag() == 1) PostSystemMessage(Msg(4524, Name(roomName)), -1);
        m_host.RefreshRoomWindow();
        break;
    case 33:
        PostSystemMessage(Msg(4513, Name(roomName)), -1);
        m_host.RemoveRoom(roomId);
        m_host.RefreshRoomWindow();
        break;
    default: break;
    }
}

void CChatRouting::OnChatReply(int nEvent, int nSubtype, int nResult, void* pObject)
{
    const bool failed = nEvent == EVENT_FAILED;
    switch (nSubtype) {
    case 1:
    case 2:
    case 5: {
        static const struct {
            LONG result;
            int message;
        } kMessages[] = {{-2229, 2225}, {-2231, 2226}, {-2230, 2227}, {-2235, 2228},
                         {-2236, 2229}, {-2237, 2230}, {-2238, 2231}};
        // A result that is not in the table posts nothing, so success needs no test of its own.
        for (const auto& m : kMessages)
            if (nResult == m.result) PostSystemMessage(Msg(m.message), 2);
        break;
    }
    case 6:
    case 7:
        if (const auto* obj = As<CChatNotifyObj>(pObject)) OnTellEcho(*obj);
        break;
    case 20:
        if (const auto* join = As<CRoomJoinNotifyObj>(pObject)) OnCreateRoomAnswer(failed, *join);
        break;
    case 21:
        if (failed) PostSystemMessage(Msg(4514), 2);
        m_host.RefreshRoomWindow();
        break;
    case 23: {
        const auto* room = As<CRoomNotifyObj>(pObject);
        if (failed && room) {
            const CParamString name = Name(room->GetName2());
            CString text;
            // Only three results have a message of their own; any other failure falls back to
            // 4502. The room window is refreshed below on success as well.
            switch (nResult) {
            case -7084: text = Msg(4521, name); break;
            case -7083: text = Msg(4522, name); break;
            case -7081: text = Msg(4520); break;
            default: text = Msg(4502, name); break;
            }
            if (!text.IsEmpty()) PostSystemMessage(text, 2);
        }
        m_host.RefreshRoomWindow();
        break;
    }
    case 24:
        if (failed) {
            const auto* room = As<CRoomNotifyObj>(pObject);
            // A failure without a room object still gets its message, with an empty name in place
            // of the missing one.
            const CString text =
                nResult == -7080 ? Msg(4523) : Msg(4515, Name(room ? room->GetName2() : CString()), Name(OwnName()));
            PostSystemMessage(text, 2);
            m_host.RefreshRoomWindow();
        }
        break;
    case 25:
        if (const auto* room = As<CRoomNotifyObj>(pObject)) {
            const DWORD roomId = DWORD(room->GetRoomID());
            if (m_host.FindRoomSlot(roomId) < 0) break;
            if (!failed) {
                PostSystemMessage(CString(), -1);
            } else if (nResult == -7082) {
                PostSystemMessage(Msg(4506, Name(room->GetName2())), 2);
            } else if (nResult == -7029) {
                PostSystemMessage(Msg(4516, Name(room->GetName2()), Name(m_host.GetRoomName(roomId))), 2);
            }
        }
        break;
    case 26:
        if (failed) PostSystemMessage(Msg(4523), 2);
        // For this subtype the object pointer carries a number, not an address, so it must never
        // be dereferenced or passed to As. The low 16 bits are read as a signed serial: 0xFFFF
        // becomes -1.
        m_controller.OnReply(int(SHORT(reinterpret_cast<std::intptr_t>(pObject))), TRUE);
        m_host.RefreshRoomWindow();
        break;
    case 28:
        if (const auto* room = As<CRoomNotifyObj>(pObject); room && !failed) {
            const DWORD roomId = DWORD(room->GetRoomID());
            const DWORD charaId = DWORD(room->GetCharaID());
            SChatRoomMember member;
            // Both lookups must succeed before the role changes, since the message takes its name
            // from the member record.
            if (m_host.FindRoomSlot(roomId) < 0 || !m_host.FindMember(roomId, charaId, &member)) break;
            m_host.SetMemberRole(roomId, charaId, 1);
            PostSystemMessage(Msg(4525, Name(member.name)), -1);
            m_host.RefreshRoomWindow();
        }
        break;
    default: break;
    }
}

// Shows the player's own whisper as a line, then reports a failure if there was one. The line is
// posted before the result is checked, so a whisper that did not arrive appears together with its
// error message.
void CChatRouting::OnTellEcho(const CChatNotifyObj& obj)
{
    // The target of the whisper is the answer's name.
    const CString& target = obj.GetName();
    CNoticeTextPair line = Line(obj.GetKind(), obj.GetFlags(), 0, Filter(obj.GetText()));
    line.m_strName = Msg(2211, Name(target));
    line.m_nReserved = LONG(OwnId());
    PostChatLine(line, -1, 0);
    m_host.AddRecentName(1, target);
    if (obj.GetResult() != 1) {
        const CString text = obj.GetResult() == -7004 ? Msg(2201) : Msg(2224, Name(target));
        PostSystemMessage(text, 2);
    }
}

// Three outcomes: a room id adds the room and announces it, success with id 0 gives message 4507,
// and failure gives 4504 as kind 2. If the host refuses the room, the text stays empty and nothing
// is posted.
void CChatRouting::OnCreateRoomAnswer(bool failed, const CRoomJoinNotifyObj& obj)
{
    const DWORD roomId = DWORD(obj.GetRoomID());
    CString text;
    LONG kind = -1;
    if (!failed && roomId != 0) {
        std::vector<SChatRoomMember> members;
        for (int i = 0; i < obj.GetCount(); ++i)
            members.push_back({DWORD(obj.GetMemberID(i)), obj.GetMemberName(i), obj.GetMemberState(i)});
        // The player is appended to the members from the answer with role 0, so that the player's
        // own lines and notices find a member record.
        members.push_back({OwnId(), OwnName(), 0});
        // A room the manager refuses is dropped; the wait still ends below.
        if (m_host.AddRoom(roomId, obj.GetRoomName(), DWORD(obj.GetOwner()), members))
            text = Msg(4503, Name(obj.GetRoomName()));
    } else if (!failed) {
        text = Msg(4507);
    } else {
        text = Msg(4504, Name(obj.GetRoomName()));
        kind = 2;
    }
    if (!text.IsEmpty()) PostSystemMessage(text, kind);
    m_controller.OnReply(obj.GetSerial(), TRUE);
    m_host.RefreshRoomWindow();
}

void CChatRouting::OnAnnounce(int nSubtype, void* pObject)
{
    const auto* obj = As<CChatNotifyObj>(pObject);
    // The object is tested inside the cases because subtype 3 shows a fixed error notice and needs
    // none.
    switch (nSubtype) {
    case 1:
        if (obj) PostSystemMessage(obj->GetText(), -1);
        break;
    case 2:
        if (obj) GetAffairStack().PushTextNotice(obj->GetText(), 3);
        break;
    case 3: m_host.ShowErrorNotice(1184); break;
    default: break;
    }
}
