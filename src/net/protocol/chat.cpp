// Chat, dice and chat room requests and answers (category 11), chat, dice and
// GM command notices (104), announcements (120) and the chat commands.
#include <cstdint>
#include <string>
#include <vector>

#include "data/clientflags.h"
#include "data/formatmsg.h"
#include "data/wordcheck.h"
#include "common/textconv.h"
#include "common/utf8.h"
#include "net/protocol/noticereaders.h"
#include "net/protocol/notify_chat.h"
#include "net/protocol/rysocket.h"
#include "net/protocol/sendrequest.h"

namespace {

constexpr BYTE kChat = 11;
constexpr BYTE kChatNotify = 104;
constexpr BYTE kAnnounce = 120;

// Buffer sizes are template arguments of the senders, so each must be a compile-time constant;
// SendChatRequest maps a runtime size onto three of them, and SendTell names kTellBuffer itself.
constexpr int kChatBuffer = 465;
constexpr int kTellBuffer = 529;
constexpr int kSmallBuffer = 16;
constexpr int kNameBuffer = 80;

// A chat text must stay below this many UTF-8 bytes; a whisper target below
// kMaxTargetBytes.
constexpr int kMaxTextBytes = 385;
// Both limits are tested with >=, so the longest that pass are 384 and 63 bytes, the same figures
// as kTextCap and kNameCap for received strings.
constexpr int kMaxTargetBytes = 64;
// Characters sent of a name and of a room line.
constexpr int kNameChars = 20;
// Counted in UTF-16 units, not bytes, and applied by cutting the text short, where the byte limits
// above refuse the whole message.
constexpr int kRoomTextChars = 128;

// Text capacities in bytes of the received messages.
constexpr int kNameCap = 63;
constexpr int kTextCap = 384;
constexpr int kAnnounceCap = 1023;

// Flags of the client's option record that silence a channel.
constexpr DWORD kFlagNoShout = 0x10000;
constexpr DWORD kFlagNoNShout = 0x20000;
constexpr DWORD kFlagNoCompany = 0x40000;

// Format messages of the chat commands.
constexpr DWORD kMsgTellTooLong = 2202;
constexpr DWORD kMsgShoutOff = 2232;
constexpr DWORD kMsgNShoutOff = 2233;
constexpr DWORD kMsgCompanyOff = 2234;
constexpr DWORD kMsgNoCompany = 2918;
constexpr DWORD kMsgNoRoom = 4514;
constexpr DWORD kMsgKickNotMember = 4515;
constexpr DWORD kMsgAlreadyMember = 4516;
constexpr DWORD kMsgInviteRoomName = 4517;
constexpr DWORD kMsgKickOwner = 4518;
constexpr DWORD kMsgAlreadyInvited = 4521;
constexpr DWORD kMsgNotActive = 4523;
constexpr DWORD kMsgDiceFaces = 4901;

// Postures: the first value of an emotion record below this.
constexpr WORD kPostureLimit = 61;

using Text = std::u16string;

// Only these two characters separate words. Trimmed also strips tabs and line ends, but from the
// ends of a line; a tab in the middle stays part of its word.
bool IsWordBlank(char16_t c) { return c == u' ' || c == u'\u3000'; }

// Null becomes an empty text, so the senders can measure and cut an optional name without testing
// the pointer first.
Text ToText(LPCWSTR s) { return s ? Text(s) : Text(); }

// The text without leading and trailing blanks (tab, line feed, carriage
// return, space, U+3000).
CString Trimmed(LPCWSTR text)
{
    CString out;
    TrimBlanks(text, out);
    return out;
}

CString ToCString(const Text& s) { return CString(s.c_str(), int(s.size())); }

bool EqualsNoCase(const Text& a, const char16_t* b) { return CString(a.c_str(), int(a.size())).CompareNoCase(b) == 0; }

// The limits are in encoded bytes, so the text has to be converted to be measured: 21 characters
// of three bytes each make 63 and pass as a whisper target, 22 make 66 and do not.
int Utf8Length(const CString& s)
{
    CStringA utf8;
    EncodeUtf8(s.GetString(), utf8, s.GetLength());
    return utf8.GetLength();
}

// The host that knows nothing, used when none is registered.
class CNoChatHost final : public CRySocket::IChatCommandHost {
public:
    CString GetTargetName() override { return CString(); }
    CString GetRecentWhisperName() override { return CString(); }
    BOOL HasOwnCharacter() override { return FALSE; }
    CString GetOwnName() override { return CString(); }
    LONG GetOwnCompanyValue() override { return 0; }
    void SetOwnActionCode(int) override {}
    BOOL FindEmotion(DWORD, WORD&, WORD&) override { return FALSE; }
    // Zero is what CmdRoom takes for "no room", so with this host the room commands stop at their
    // first check, and the message they raise goes nowhere because ShowSystemLine is empty.
    LONG GetRoomIdAt(int) override { return 0; }
    LONG FindRoomByName(const CString&) override { return 0; }
    CString GetRoomName(LONG) override { return CString(); }
    BOOL IsRoomOwner(LONG, const CString&) override { return FALSE; }
    int GetRoomMemberState(LONG, const CString&) override { return -1; }
    int GetRoomOwnState(LONG) override { return -1; }
    void SetChatFilterName(const CString&) override {}
    void ShowSystemLine(const CString&, int) override {}
};

// Gives a usable reference whether or not a host is registered, so callers need no null test. The
// host is looked up on every call, so one registered later takes effect at once; the fallback
// holds no state and can be shared by all sockets.
CRySocket::IChatCommandHost& HostOf(CRySocket& sock)
{
    static CNoChatHost none;
    CRySocket::IChatCommandHost* host = sock.GetChatCommandHost();
    return host ? *host : none;
}

// Parameters are passed on as given. CmdRoom passes addresses of its local CParamString objects,
// which therefore have to stay alive until this call returns.
template <class... P>
void ShowMessage(CRySocket& sock, DWORD id, int colour, P... params)
{
    HostOf(sock).ShowSystemLine(CString(FormatGameMessage(id, params...)), colour);
}

// A target word: "%target" or "%t" the command target, "%reply" or "%r" the
// newest whisper sender, otherwise the word itself.
Text ResolveTarget(CRySocket& sock, const Text& word)
{
    // The keywords match in any case, so "%T" works too, unlike command words, which must match
    // exactly. The name may come back empty: SendTell then sends nothing, while an emotion goes
    // out without a target.
    if (EqualsNoCase(word, u"%target") || EqualsNoCase(word, u"%t")) {
        const CString name = HostOf(sock).GetTargetName();
        return Text(name.GetString(), std::size_t(name.GetLength()));
    }
    if (EqualsNoCase(word, u"%reply") || EqualsNoCase(word, u"%r")) {
        const CString name = HostOf(sock).GetRecentWhisperName();
        return Text(name.GetString(), std::size_t(name.GetLength()));
    }
    return word;
}

// Picks the template instance for a runtime size. Any size other than 16 or 80 gets the large chat
// buffer, so a new small size needs its own line here.
template <class F>
int SendChatRequest(CRySocket& sock, BYTE subtype, int size, F&& fields)
{
    if (size == kSmallBuffer) return sendrequest::SendSerial<kSmallBuffer>(sock, kChat, subtype, 0, fields);
    if (size == kNameBuffer) return sendrequest::SendSerial<kNameBuffer>(sock, kChat, subtype, 0, fields);
    return sendrequest::SendSerial<kChatBuffer>(sock, kChat, subtype, 0, fields);
}

// ---- Chat commands --------------------------------------------------------

using Words = std::vector<Text>;
using CommandFn = void (*)(CRySocket& sock, const Words& words, int param);

// One row of the command table. least and most bound the words after the command, and the last one
// allowed takes the rest of the line, so a message keeps its blanks. param lets several commands
// share one function. With most at 0 extra words are ignored: "/sit now" still sits.
struct ChatCommand {
    const char16_t* word;
    int least;
    int most;
    int param;
    CommandFn fn;
    const char16_t* usage;
};

// These functions index w without a test; ExecuteChatCommand has already checked the count against
// the table's least. Lowering least in the table means adding a test here.
void CmdSay(CRySocket& sock, const Words& w, int) { sock.SendSay(w[0].c_str()); }
// "/tell Ann hello there" arrives as "Ann" and "hello there"; a target typed this way cannot
// contain a blank. Keywords such as %r are resolved in SendTell, not here.
void CmdTell(CRySocket& sock, const Words& w, int) { sock.SendTell(w[0].c_str(), w[1].c_str()); }
void CmdParty(CRySocket& sock, const Words& w, int) { sock.SendPartyChat(w[0].c_str()); }

// The option flag stops the typed command only; SendShout does not look at it, so other callers
// are not held back by it.
void CmdShout(CRySocket& sock, const Words& w, int)
{
    if (GetClientFlags().IsSet(kFlagNoShout)) {
        ShowMessage(sock, kMsgShoutOff, CRySocket::IChatCommandHost::COLOUR_NOTICE);
        return;
    }
    sock.SendShout(w[0].c_str());
}

void CmdNShout(CRySocket& sock, const Words& w, int)
{
    if (GetClientFlags().IsSet(kFlagNoNShout)) {
        ShowMessage(sock, kMsgNShoutOff, CRySocket::IChatCommandHost::COLOUR_NOTICE);
        return;
    }
    sock.SendNShout(w[0].c_str());
}

// Checks the option flag before membership, so a player who has silenced the channel sees that
// message even without a company. A missing own character counts as having no company.
void CmdCompany(CRySocket& sock, const Words& w, int)
{
    if (GetClientFlags().IsSet(kFlagNoCompany)) {
        ShowMessage(sock, kMsgCompanyOff, CRySocket::IChatCommandHost::COLOUR_NOTICE);
        return;
    }
    CRySocket::IChatCommandHost& host = HostOf(sock);
    if (!host.HasOwnCharacter() || host.GetOwnCompanyValue() == 0) {
        ShowMessage(sock, kMsgNoCompany, CRySocket::IChatCommandHost::COLOUR_NOTICE);
        return;
    }
    sock.SendCompanyChat(w[0].c_str());
}

// A room word: a decimal number that prints back the same is a 1-based
// position in the room list (so "007" is a name); anything else a name.
LONG FindRoom(CRySocket& sock, const Text& word)
{
    CRySocket::IChatCommandHost& host = HostOf(sock);
    // Nine digits at most keep the value at 999999999 or less, which fits a 32-bit long; a longer
    // run of digits is looked up as a name.
    bool number = !word.empty() && word.size() <= 9;
    for (char16_t c : word) number = number && c >= u'0' && c <= u'9';
    // A leading zero makes the word a name, except for "0" alone, which counts as a number and
    // yields position 0, hence no room.
    if (number && (word.size() == 1 || word[0] != u'0')) {
        long position = 0;
        // "12" builds 1, then 12, and asks the host for index 11.
        for (char16_t c : word) position = position * 10 + (c - u'0');
        return position >= 1 ? host.GetRoomIdAt(int(position - 1)) : 0;
    }
    return host.FindRoomByName(ToCString(word));
}

// Parameters 0 room line, 1 invitation, 2 leave, 3 removal.
void CmdRoom(CRySocket& sock, const Words& w, int param)
{
    CRySocket::IChatCommandHost& host = HostOf(sock);
    constexpr int colour = CRySocket::IChatCommandHost::COLOUR_NOTICE;
    const LONG room = FindRoom(sock, w[0]);
    if (room == 0) {
        ShowMessage(sock, kMsgNoRoom, colour);
        return;
    }
    const CString roomName = host.GetRoomName(room);
    switch (param) {
    // A room line goes out without a look at the own state in the room, unlike an invitation or a
    // removal.
    case 0: sock.SendRoomChat(room, w[1].c_str()); return;
    case 1: {
        const int own = host.GetRoomOwnState(room);
        // States -1 and 1 let the command go on; any other is refused here before the target is
        // looked at. The removal branch applies the same test.
        if (own != -1 && own != 1) {
            ShowMessage(sock, kMsgNotActive, colour);
            return;
        }
        const CString target = ToCString(w[1]);
        // Typing the room's name in the target's place is caught here, before the member lookup,
        // and gets its own message.
        if (target == roomName) {
            ShowMessage(sock, kMsgInviteRoomName, colour);
            return;
        }
        // Named locals, because ShowMessage receives their addresses.
        const CParamString roomParam(roomName.GetString());
        const CParamString targetParam(target.GetString());
        // The state decides the outcome: -1 means the target is not listed and may be invited, 0
        // and 1 count as members, 2 as already invited. Any other value ends the command silently.
        switch (host.GetRoomMemberState(room, target)) {
        case -1: sock.SendRoomInvite(room, target.GetString()); return;
        case 0:
        case 1: ShowMessage(sock, kMsgAlreadyMember, colour, &roomParam, &targetParam); return;
        case 2: ShowMessage(sock, kMsgAlreadyInvited, colour, &targetParam); return;
        default: return;
        }
    }
    case 2: sock.SendRoomExit(room); return;
    // Reached with parameter 3, the removal. The tests run from membership to owner to self, so
    // the first that applies decides which message appears.
    default: {
        const int own = host.GetRoomOwnState(room);
        if (own != -1 && own != 1) {
            ShowMessage(sock, kMsgNotActive, colour);
            return;
        }
        const CString target = ToCString(w[1]);
        const int state = host.GetRoomMemberState(room, target);
        // State 2, invited but not yet joined, counts as no member here, so such a target gets the
        // "not a member" message rather than a removal.
        if (state == -1 || state == 2) {
            const CParamString roomParam(roomName.GetString());
            const CParamString targetParam(target.GetString());
            ShowMessage(sock, kMsgKickNotMember, colour, &roomParam, &targetParam);
            return;
        }
        if (host.IsRoomOwner(room, target)) {
            ShowMessage(sock, kMsgKickOwner, colour);
            return;
        }
        // Removing oneself is refused with the same message as an inactive state; leaving goes
        // through parameter 2.
        if (host.HasOwnCharacter() && target == host.GetOwnName()) {
            ShowMessage(sock, kMsgNotActive, colour);
            return;
        }
        sock.SendRoomKick(room, target.GetString());
        return;
    }
    }
}

void CmdFilter(CRySocket& sock, const Words& w, int)
{
    // Without a word the host gets an empty name. The single word takes the rest of the line, so
    // "/filter Ann Lee" passes "Ann Lee" whole.
    HostOf(sock).SetChatFilterName(w.empty() ? CString() : ToCString(w[0]));
}

void CmdDice(CRySocket& sock, const Words& w, int)
{
    // Six faces when no number is typed.
    LONG faces = 6;
    if (!w.empty()) {
        const Text& word = w[0];
        bool number = !word.empty() && word.size() <= 3;
        for (char16_t c : word) number = number && c >= u'0' && c <= u'9';
        // Zero stands for "not a number" and fails the range test below, so "abc", "1000" and "6
        // 6" all end in the same message as "1". Leading zeros are accepted here: "020" gives 20.
        faces = 0;
        if (number)
            for (char16_t c : word) faces = faces * 10 + (c - u'0');
        if (faces < 2 || faces > 100) {
            ShowMessage(sock, kMsgDiceFaces, CRySocket::IChatCommandHost::COLOUR_NOTICE);
            return;
        }
    }
    sock.SendDice(faces);
}

void CmdPosture(CRySocket& sock, const Words&, int param)
{
    WORD first = 0;
    WORD second = 0;
    // The emotion record's first value is the mode to send, and it counts as a posture only below
    // 61. An unknown id or a record above that does nothing. SendChat applies the opposite test,
    // so a record goes out one way or the other.
    if (!HostOf(sock).FindEmotion(DWORD(param), first, second) || first >= kPostureLimit) return;
    sock.SendCharaMode(first, TRUE);
}

// Sends an emotion as a say message with param as its emotion id. The message may be empty,
// because SendChatLine accepts empty text as long as the emotion id is not 0.
void CmdEmotion(CRySocket& sock, const Words& w, int param)
{
    Text target;
    Text message;
    // With nothing typed the emotion goes to the current command target, if there is one.
    if (w.empty()) {
        const CString name = HostOf(sock).GetTargetName();
        target.assign(name.GetString(), std::size_t(name.GetLength()));
    } else {
        // A pair of straight or right curly quotes leaves the target empty, which is how a message
        // can follow without naming anyone: /wave "" hello.
        if (w[0] != u"\"\"" && w[0] != u"\u201d\u201d") target = ResolveTarget(sock, w[0]);
        if (w.size() > 1) message = w[1];
    }
    sock.SendSay(message.c_str(), param, target.c_str());
}

// Declared ahead because the table needs its address while its body walks the table.
void CmdHelp(CRySocket& sock, const Words&, int);

// The first exact match on word is taken. What param means depends on the function: a room action
// for CmdRoom, an emotion id for CmdPosture and CmdEmotion; the values given to CmdFilter and
// CmdDice are not read.
const ChatCommand kCommands[] = {
    {u"say", 1, 1, 0, CmdSay, u"/say <message>"},
    {u"tell", 2, 2, 0, CmdTell, u"/tell <target name> <message>"},
    {u"shout", 1, 1, 0, CmdShout, u"/shout <message>"},
    {u"nshout", 1, 1, 0, CmdNShout, u"/nshout <message>"},
    {u"party", 1, 1, 0, CmdParty, u"/party <message>"},
    {u"company", 1, 1, 0, CmdCompany, u"/company <message>"},
    {u"room", 2, 2, 0, CmdRoom, u"/room <room number | room name> <message>"},
    {u"invite", 2, 2, 1, CmdRoom, u"/invite <room number | room name> <target name>"},
    {u"exit", 1, 1, 2, CmdRoom, u"/exit <room number | room name>"},
    {u"kick", 2, 2, 3, CmdRoom, u"/kick <room number | room name> <target name>"},
    {u"filter", 0, 1, 4, CmdFilter, u"/filter [name]"},
    {u"dice", 0, 1, 5, CmdDice, u"/dice [face number]"},
    {u"stand", 0, 0, 1, CmdPosture, u"/stand"},
    {u"sit", 0, 0, 2, CmdPosture, u"/sit"},
    {u"kneel", 0, 0, 3, CmdPosture, u"/kneel"},
    {u"laugh", 0, 2, 101, CmdEmotion, u"/laugh [target name] [message]"},
    {u"joy", 0, 2, 102, CmdEmotion, u"/joy [target name] [message]"},
    {u"angry", 0, 2, 103, CmdEmotion, u"/angry [target name] [message]"},
    {u"cry", 0, 2, 104, CmdEmotion, u"/cry [target name] [message]"},
    {u"depress", 0, 2, 105, CmdEmotion, u"/depress [target name] [message]"},
    {u"nod", 0, 2, 106, CmdEmotion, u"/nod [target name] [message]"},
    {u"deny", 0, 2, 107, CmdEmotion, u"/deny [target name] [message]"},
    {u"shrug", 0, 2, 108, CmdEmotion, u"/shrug [target name] [message]"},
    {u"surprised", 0, 2, 109, CmdEmotion, u"/surprised [target name] [message]"},
    {u"shy", 0, 2, 110, CmdEmotion, u"/shy [target name] [message]"},
    {u"think", 0, 2, 111, CmdEmotion, u"/think [target name] [message]"},
    {u"wave", 0, 2, 112, CmdEmotion, u"/wave [target name] [message]"},
    {u"point", 0, 2, 113, CmdEmotion, u"/point [target name] [message]"},
    {u"clap", 0, 2, 114, CmdEmotion, u"/clap [target name] [message]"},
    {u"bow", 0, 2, 115, CmdEmotion, u"/bow [target name] [message]"},
    {u"salute", 0, 2, 116, CmdEmotion, u"/salute [target name] [message]"},
    {u"guts", 0, 2, 117, CmdEmotion, u"/guts [target name] [message]"},
    {u"toast", 0, 2, 118, CmdEmotion, u"/toast [target name] [message]"},
    {u"help", 0, 0, 0, CmdHelp, u"/help"},
    {u"?", 0, 0, 0, CmdHelp, u"/?"},
};

// Lists the usage texts in table order on the local screen and sends nothing, so a new table row
// shows up in the help by itself.
void CmdHelp(CRySocket& sock, const Words&, int)
{
    for (const ChatCommand& c : kCommands)
        HostOf(sock).ShowSystemLine(CString(c.usage), CRySocket::IChatCommandHost::COLOUR_DEFAULT);
}

// The word list holds at most this many words.
constexpr int kMaxWords = 16;
// Characters of a typed line the interpreter looks at.
constexpr std::size_t kMaxCommandChars = 128;

// ---- notification readers, one per message ----

// Subtype 1: kind; flags; second value; speaker; emotion; speaker name; two extra names; text
int ReadChat(CMsgReader& in, const SNoticeTarget& target)
{
    // The readers share one pattern: fields are read in wire order without testing each, and a
    // single Ok() at the end decides. On failure the reader's error is returned and nothing is
    // handed on, so listeners do not see a half-filled object.
    CChatNotifyObj obj;
    in.ByteU(obj.m_nKind);
    in.ShortS(obj.m_nFlags);
    in.ShortS(obj.m_nValue2);
    in.Long(obj.m_nCharaID);
    in.Long(obj.m_nEmotionID);
    in.String(obj.m_strName, kNameCap);
    in.String(obj.m_strExtraName1, kNameCap);
    in.String(obj.m_strExtraName2, kNameCap);
    in.String(obj.m_strText, kTextCap);
    if (!in.Ok()) return in.Error();
    return target.Hand(obj);
}

// Subtype 2.
int ReadDice(CMsgReader& in, const SNoticeTarget& target)
{
    CDiceNotifyObj obj;
    in.String(obj.m_strName, kNameCap);
    in.ByteU(obj.m_nValue1);
    in.ByteU(obj.m_nValue2);
    if (!in.Ok()) return in.Error();
    return target.Hand(obj);
}

// Subtype 3.
int ReadGMCommand(CMsgReader& in, const SNoticeTarget& target)
{
    CGMCommandNotifyObj obj;
    in.Word(obj.m_wCode);
    in.String(obj.m_strText, kTextCap);
    if (!in.Ok()) return in.Error();
    return target.Hand(obj);
}

// Subtype 4.
int ReadChat4(CMsgReader& in, const SNoticeTarget& target)
{
    CChatNotifyObj obj;
    // Only the text is on the wire; speaker, kind and the other fields keep the object's defaults.
    if (!in.String(obj.m_strText, kTextCap)) return in.Error();
    return target.Hand(obj);
}

// Subtypes 20 and 29: room id; character id; name
int ReadRoom(CMsgReader& in, const SNoticeTarget& target)
{
    CRoomNotifyObj obj;
    in.Long(obj.m_nRoomID);
    in.Long(obj.m_nCharaID);
    in.String(obj.m_strName2, kNameCap);
    if (!in.Ok()) return in.Error();
    return target.Hand(obj);
}

// Subtypes 21, 24, 28 and 30: room id; character id
int ReadRoom21(CMsgReader& in, const SNoticeTarget& target)
{
    CRoomNotifyObj obj;
    in.Long(obj.m_nRoomID);
    in.Long(obj.m_nCharaID);
    if (!in.Ok()) return in.Error();
    return target.Hand(obj);
}

// Subtype 22: room id; speaker; emotion; speaker name; text
int ReadChat22(CMsgReader& in, const SNoticeTarget& target)
{
    CChatNotifyObj obj;
    // This message carries no kind, so it is set here to let a listener treat room lines like the
    // chat of subtype 1.
    obj.m_nKind = CChatNotifyObj::KIND_ROOM;
    in.Long(obj.m_nRoomID);
    in.Long(obj.m_nCharaID);
    in.Long(obj.m_nEmotionID);
    in.String(obj.m_strName, kNameCap);
    in.String(obj.m_strText, kTextCap);
    if (!in.Ok()) return in.Error();
    return target.Hand(obj);
}

// Subtype 23: first value; a name not used; second value; name
int ReadReply(CMsgReader& in, const SNoticeTarget& target)
{
    CReplyNotifyObj obj;
    CString unused;
    LONG first = 0;
    in.Long(first);
    // Has to be read although it is dropped, because the fields after it can only be reached past
    // it.
    in.String(unused, kNameCap);
    in.Long(obj.m_nID);
    in.String(obj.m_strName, kNameCap);
    if (!in.Ok()) return in.Error();
    // The kind is fixed for this subtype. Mind the crossing: the first number on the wire ends up
    // in m_nID2, the later one in m_nID.
    obj.m_nKind = 4;
    obj.m_nID2 = first;
    return target.Hand(obj);
}

// Subtype 25: character id; name; room id
int ReadRoom25(CMsgReader& in, const SNoticeTarget& target)
{
    CRoomNotifyObj obj;
    // The room id comes last here, while the other room notices start with it, so this reader
    // cannot be merged with ReadRoom although both fill the same fields.
    in.Long(obj.m_nCharaID);
    in.String(obj.m_strName2, kNameCap);
    in.Long(obj.m_nRoomID);
    if (!in.Ok()) return in.Error();
    return target.Hand(obj);
}

// Subtype 26: room id; room name; character id; name
int ReadRoom26(CMsgReader& in, const SNoticeTarget& target)
{
    CRoomNotifyObj obj;
    in.Long(obj.m_nRoomID);
    // The room's name goes to m_strName1 and the character's to m_strName2, where the other room
    // readers put it too.
    in.String(obj.m_strName1, kNameCap);
    in.Long(obj.m_nCharaID);
    in.String(obj.m_strName2, kNameCap);
    if (!in.Ok()) return in.Error();
    return target.Hand(obj);
}

// Subtypes 27 and 33.
int ReadRoom27(CMsgReader& in, const SNoticeTarget& target)
{
    CRoomNotifyObj obj;
    if (!in.Long(obj.m_nRoomID)) return in.Error();
    return target.Hand(obj);
}

// Subtype 31: room id; flag
int ReadRoom31(CMsgReader& in, const SNoticeTarget& target)
{
    CRoomNotifyObj obj;
    in.Long(obj.m_nRoomID);
    in.Byte(obj.m_byFlag);
    if (!in.Ok()) return in.Error();
    return target.Hand(obj);
}

// Subtype 32: room id; character id; flag
int ReadRoom32(CMsgReader& in, const SNoticeTarget& target)
{
    CRoomNotifyObj obj;
    in.Long(obj.m_nRoomID);
    in.Long(obj.m_nCharaID);
    in.Byte(obj.m_byFlag);
    if (!in.Ok()) return in.Error();
    return target.Hand(obj);
}

// Subtype 40: speaker; speaker name; second id; second name; text; extra
int ReadPeepChat(CMsgReader& in, const SNoticeTarget& target)
{
    CPeepChatNotifyObj obj;
    in.Long(obj.m_nCharaID);
    // The speaker's name is stored in m_strExtraName1, the field that subtype 41 fills last;
    // m_strName2 belongs to the second id.
    in.String(obj.m_strExtraName1, kNameCap);
    in.Long(obj.m_nCharaID2);
    in.String(obj.m_strName2, kNameCap);
    in.String(obj.m_strText, kTextCap);
    in.Byte(obj.m_byExtra);
    if (!in.Ok()) return in.Error();
    return target.HandAs(obj, 40);
}

// Subtype 41: speaker; extra; emotion; second extra name; first extra name; passed on as 40
int ReadPeepChat41(CMsgReader& in, const SNoticeTarget& target)
{
    CPeepChatNotifyObj obj;
    in.Long(obj.m_nCharaID);
    in.Byte(obj.m_byExtra);
    in.Long(obj.m_nEmotionID);
    // The second extra name precedes the first on the wire, so these two lines must keep this
    // order.
    in.String(obj.m_strExtraName2, kNameCap);
    in.String(obj.m_strExtraName1, kNameCap);
    if (!in.Ok()) return in.Error();
    // Handed on under 40, so listeners handle one subtype for both forms. This form fills the
    // emotion id and leaves the text empty, the other does the reverse.
    return target.HandAs(obj, 40);
}

// The chat, dice and GM command notices (104) by subtype.
constexpr SNoticeReaderEntry kChatNotifyReaders[] = {
    {1, ReadChat},    {2, ReadDice},    {3, ReadGMCommand}, {4, ReadChat4},     {20, ReadRoom},
    {21, ReadRoom21}, {22, ReadChat22}, {23, ReadReply},    {24, ReadRoom21},   {25, ReadRoom25},
    {26, ReadRoom26}, {27, ReadRoom27}, {28, ReadRoom21},   {29, ReadRoom},     {30, ReadRoom21},
    {31, ReadRoom31}, {32, ReadRoom32}, {33, ReadRoom27},   {40, ReadPeepChat}, {41, ReadPeepChat41},
};

}  // namespace

// ---- Requests ---------------------------------------------------------------

int CRySocket::SendChat(int kind, LONG value, LPCWSTR savedName, LPCSTR utf8Text, LPCWSTR text, LONG emotionId,
                        LPCWSTR targetName)
{
    const std::string utf8 = utf8Text ? utf8Text : "";
    // The kind is also the subtype sent, so the range test keeps this function to subtypes 1 to 6;
    // SendTell builds 7 itself. A text of 384 bytes passes, one of 385 is dropped with a return of
    // 0 and no message.
    if (int(utf8.size()) >= kMaxTextBytes || kind < 1 || kind > 6) return 0;
    IChatCommandHost& host = HostOf(*this);
    // Without an own character the emotion id goes out unchecked, and so does an id the host does
    // not know.
    if (emotionId != 0 && host.HasOwnCharacter()) {
        WORD first = 0;
        WORD second = 0;
        if (host.FindEmotion(DWORD(emotionId), first, second)) {
            // Postures do not travel as chat; CmdPosture sends them with SendCharaMode.
            if (first < kPostureLimit) return 0;
            // The own action code is set before the request is built, so it does not wait for the
            // server's answer.
            host.SetOwnActionCode(second);
        }
    }
    const Text target = ToText(targetName);
    const int targetChars = int(target.size() < std::size_t(kNameChars) ? target.size() : std::size_t(kNameChars));
    return sendrequest::SendResult<kChatBuffer>(*this, kChat, BYTE(kind), 1, [&](CMsgWriter& out, SHORT serial) {
        out.Long(emotionId);
        out.String(target.c_str(), targetChars);
        // The text is already UTF-8 and is written as a block of bytes, while the target goes
        // through the writer's string form.
        out.Block(utf8.data(), int(utf8.size()));
        out.Long(value);
        // Nothing is remembered unless every field was written, so a message that did not fit
        // leaves no pending entry behind.
        if (!out.Ok()) return false;
        CCmdParams params;
        // Kinds 3 and 6 are saved because their answers are turned back into chat objects from
        // these values. The slots must match cases 3 and 6 of ReceiveChatReply: for kind 6 the
        // saved name, text and target become m_strExtraName2, m_strText and m_strName.
        if (kind == 6) {
            params.m_nParam[0] = value;
            params.m_nParam[1] = emotionId;
            params.m_strParam[0] = savedName;
            params.m_strParam[1] = text;
            params.m_strParam[2] = targetName;
            AddPendingRequest(serial, kChat, BYTE(kind), params);
        } else if (kind == 3) {
            // Party chat uses fewer slots, so here the text is string 0 and the target string 1,
            // one lower than for kind 6.
            params.m_nParam[0] = emotionId;
            params.m_strParam[0] = text;
            params.m_strParam[1] = targetName;
            AddPendingRequest(serial, kChat, BYTE(kind), params);
        }
        return true;
    });
}

int CRySocket::SendTell(LPCWSTR targetName, LPCWSTR text)
{
    // Keywords are resolved here, so "%r" works for any caller, not just for the typed command. An
    // empty result, such as no whisper received yet, sends nothing and shows nothing.
    const CString target = ToCString(ResolveTarget(*this, ToText(targetName)));
    if (target.IsEmpty()) return 0;
    // Masking comes before measuring, so the length tested is that of the text actually sent.
    const CString body = MaskBadWords(text ? text : u"");
    if (Utf8Length(target) >= kMaxTargetBytes || Utf8Length(body) >= kMaxTextBytes) {
        ShowMessage(*this, kMsgTellTooLong, IChatCommandHost::COLOUR_NOTICE);
        return 0;
    }
    return sendrequest::SendResult<kTellBuffer>(*this, kChat, 7, 1, [&](CMsgWriter& out, SHORT serial) {
        // A zero emotion id and an empty target fill the places they have in SendChat; the whisper
        // target's name then follows the text where SendChat writes its number.
        out.Long(0);
        out.String(u"", 0);
        out.String(body);
        out.String(target);
        if (!out.Ok()) return false;
        CCmdParams params;
        // Slot order for case 7 of ReceiveChatReply: number 0 is read back as the emotion id,
        // string 0 as m_strExtraName2 and string 1 as the text. The masked body is stored, so the
        // echo shows what was sent.
        params.m_nParam[0] = 0;
        params.m_strParam[0] = target;
        params.m_strParam[1] = body;
        AddPendingRequest(serial, kChat, 7, params);
        return true;
    });
}

// The number goes out as given; the range 2 to 100 is enforced in CmdDice, so another caller has
// to check it beforehand.
int CRySocket::SendDice(LONG faces)
{
    return SendChatRequest(*this, 8, kSmallBuffer, [&](CMsgWriter& out, SHORT) { return out.Long(faces); });
}

int CRySocket::SendRoomInviteAnswer(LONG roomId, BOOL accept)
{
    // The flag is reduced to 1 or 0, since a BOOL may hold other non-zero values that a byte would
    // cut.
    return SendChatRequest(*this, 20, kSmallBuffer,
                           [&](CMsgWriter& out, SHORT) { return out.Long(roomId) && out.Byte(accept ? 1 : 0); });
}

int CRySocket::SendRoomExit(LONG roomId)
{
    return SendChatRequest(*this, 21, kSmallBuffer, [&](CMsgWriter& out, SHORT) { return out.Long(roomId); });
}

int CRySocket::SendRoomChat(LONG roomId, LPCWSTR text)
{
    const CString masked = MaskBadWords(text ? text : u"");
    const Text body(masked.GetString(), std::size_t(masked.GetLength()));
    // A long line is cut to 128 characters and still sent. The cut follows the masking, so it
    // applies to the text as masked.
    const int chars = int(body.size() < std::size_t(kRoomTextChars) ? body.size() : std::size_t(kRoomTextChars));
    return SendChatRequest(*this, 22, kChatBuffer, [&](CMsgWriter& out, SHORT) {
        // The zero and the empty string stand where a chat request has its emotion id and target.
        // The chain stops at the first write that fails.
        return out.Long(roomId) && out.Long(0) && out.String(u"", 0) && out.String(body.c_str(), chars);
    });
}

namespace {

// 11/23 and 11/24: [room id][name, 20 characters at most]; the name is
// remembered for the answer.
int SendRoomName(CRySocket& sock, BYTE subtype, LONG roomId, LPCWSTR name)
{
    const Text text = ToText(name);
    const int chars = int(text.size() < std::size_t(kNameChars) ? text.size() : std::size_t(kNameChars));
    return SendChatRequest(sock, subtype, kNameBuffer, [&](CMsgWriter& out, SHORT serial) {
        if (!out.Long(roomId) || !out.String(text.c_str(), chars)) return false;
        CRySocket::CCmdParams params;
        // The name is saved as passed in, while the wire carries its first 20 characters at most;
        // the answer therefore reports the full name in m_strName2.
        params.m_strParam[0] = name;
        sock.AddPendingRequest(serial, kChat, subtype, params);
        return true;
    });
}

}  // namespace

int CRySocket::SendRoomInvite(LONG roomId, LPCWSTR name) { return SendRoomName(*this, 23, roomId, name); }
int CRySocket::SendRoomKick(LONG roomId, LPCWSTR name) { return SendRoomName(*this, 24, roomId, name); }

int CRySocket::SendRoomWithdrawInvite(LONG roomId, LONG charaId, LPCWSTR name)
{
    return SendChatRequest(*this, 25, kSmallBuffer, [&](CMsgWriter& out, SHORT serial) {
        if (!out.Long(roomId) || !out.Long(charaId)) return false;
        CCmdParams params;
        // The answer handler takes the room id and name from these slots, as it reads neither from
        // the message. The character's id is not kept, so it is missing from the resulting notice.
        params.m_nParam[0] = roomId;
        params.m_strParam[0] = name;
        AddPendingRequest(serial, kChat, 25, params);
        return true;
    });
}

// Nothing is remembered for this request: its answer passes the serial number on, and that is what
// a caller has to match against.
int CRySocket::SendRoomCreate(LPCWSTR name)
{
    const Text text = ToText(name);
    const int chars = int(text.size() < std::size_t(kNameChars) ? text.size() : std::size_t(kNameChars));
    return SendChatRequest(*this, 26, kNameBuffer,
                           [&](CMsgWriter& out, SHORT) { return out.String(text.c_str(), chars); });
}

int CRySocket::SendRoomFlag(LONG roomId, BYTE flag)
{
    return SendChatRequest(*this, 27, kSmallBuffer,
                           [&](CMsgWriter& out, SHORT) { return out.Long(roomId) && out.Byte(flag); });
}

int CRySocket::SendRoomMemberFlag(LONG roomId, LONG charaId, BYTE flag)
{
    return SendChatRequest(*this, 28, kSmallBuffer, [&](CMsgWriter& out, SHORT serial) {
        if (!out.Long(roomId) || !out.Long(charaId) || !out.Byte(flag)) return false;
        CCmdParams params;
        // Both ids are kept, in this order, because the handler for answer 28 fills the room from
        // number 0 and the character from number 1.
        params.m_nParam[0] = roomId;
        params.m_nParam[1] = charaId;
        AddPendingRequest(serial, kChat, 28, params);
        return true;
    });
}

int CRySocket::SendChatLine(int kind, LONG value, LPCWSTR savedName, LPCWSTR text, LONG emotionId, LPCWSTR targetName)
{
    // Listed words of the text go to the server masked.
    const CString trimmed = MaskBadWords(Trimmed(text).GetString());
    // Tested after trimming and masking. Blank text is dropped unless an emotion goes with it,
    // which is what allows "/wave" alone.
    if (trimmed.IsEmpty() && emotionId == 0) return 0;
    CStringA utf8;
    EncodeUtf8(trimmed.GetString(), utf8, trimmed.GetLength());
    // The same text goes along twice: the UTF-8 form is what gets sent and measured, the wide form
    // is kept for the answer of a party line or whisper.
    return SendChat(kind, value, savedName, utf8.GetString(), trimmed.GetString(), emotionId, targetName);
}

// These wrappers fix the kind, and through it the subtype and the handling of the answer. Say is
// the one that takes an emotion and a target.
int CRySocket::SendSay(LPCWSTR text, LONG emotionId, LPCWSTR targetName)
{
    return SendChatLine(1, 0, nullptr, text, emotionId, targetName);
}
int CRySocket::SendShout(LPCWSTR text) { return SendChatLine(2, 0, nullptr, text, 0, nullptr); }
int CRySocket::SendPartyChat(LPCWSTR text) { return SendChatLine(3, 0, nullptr, text, 0, nullptr); }
int CRySocket::SendCompanyChat(LPCWSTR text) { return SendChatLine(4, 0, nullptr, text, 0, nullptr); }
int CRySocket::SendNShout(LPCWSTR text) { return SendChatLine(5, 0, nullptr, text, 0, nullptr); }

// savedName is not sent; it is kept with the request and comes back in the answer's
// m_strExtraName2. value is sent and also returned as m_nEchoValue.
int CRySocket::SendWhisperById(LONG value, LPCWSTR savedName, LPCWSTR text)
{
    return SendChatLine(6, value, savedName, text, 0, nullptr);
}

int CRySocket::SendGMText(LPCSTR text, BOOL world)
{
    // The command travels as an ordinary say line that starts with a slash word, past
    // ExecuteChatCommand. The prefix counts towards the text limit: "/gmworldmsg " takes 12 of the
    // 384 bytes and leaves 372.
    std::string line = world ? "/gmworldmsg " : "/gmzonemsg ";
    line += text ? text : "";
    CString wide;
    // The incoming text is in the socket's code page and is widened first, because SendChatLine
    // trims, masks and encodes wide text.
    AnsiToWide(line.c_str(), wide, GetCodePage());
    return SendChatLine(1, 0, nullptr, wide.GetString(), 0, nullptr);
}

// ---- Chat commands ------------------------------------------------------------

int CRySocket::ExecuteChatCommand(LPCWSTR typed)
{
    // A return of 0 means the line was not carried out as a command; 1 means a handler ran, even
    // if that handler then refused and only showed a message.
    const CString trimmed = Trimmed(typed);
    Text line(trimmed.GetString(), std::size_t(trimmed.GetLength()));
    if (line.empty()) return 0;
    // The cut comes before parsing, so the 128 characters include the slash and the command word,
    // and a longer message loses its end.
    if (line.size() > kMaxCommandChars) line.resize(kMaxCommandChars);
    std::size_t pos = 0;
    while (pos < line.size() && IsWordBlank(line[pos])) ++pos;
    if (pos >= line.size() || line[pos] != u'/') return 0;
    ++pos;
    std::size_t end = pos;
    while (end < line.size() && !IsWordBlank(line[end])) ++end;
    // "/say hi" gives "say". A slash followed by a blank gives an empty word, which matches no
    // row.
    const Text word = line.substr(pos, end - pos);

    const ChatCommand* command = nullptr;
    for (const ChatCommand& c : kCommands)
        if (word == c.word) {
            command = &c;
            break;
        }
    if (!command) return 0;

    // Words split at runs of blanks; the last word collected takes the rest
    // of the line with its blanks.
    Words words;
    // The number of words wanted is the command's own maximum; at 0 the loop below does not run
    // and the rest of the line is ignored.
    const int most = command->most < kMaxWords ? command->most : kMaxWords;
    pos = end;
    while (int(words.size()) < most) {
        while (pos < line.size() && IsWordBlank(line[pos])) ++pos;
        if (pos >= line.size()) break;
        // The last word allowed swallows the remainder: for "/tell Ann hello  there" the first
        // round takes "Ann", the second finds one word collected and takes "hello  there" with
        // both blanks.
        if (int(words.size()) == most - 1) {
            words.push_back(line.substr(pos));
            break;
        }
        std::size_t stop = pos;
        while (stop < line.size() && !IsWordBlank(line[stop])) ++stop;
        words.push_back(line.substr(pos, stop - pos));
        pos = stop;
    }
    // A negative least would mean that all words are required; the rows of the table all give 0 or
    // more.
    const int least = command->least < 0 ? command->most : command->least;
    // Too few words looks the same to the caller as an unknown command, and no usage text is shown
    // here.
    if (int(words.size()) < least) return 0;
    command->fn(*this, words, command->param);
    return 1;
}

// ---- Answers and notices ---------------------------------------------------------

// [11][subtype][16-bit serial][16-bit result][fields]
int CRySocket::ReceiveChatReply(const BYTE* data, int length)
{
    // Starts at offset 1, past the category byte, which the caller has already used to get here.
    CMsgReader in(data, length, 1);
    BYTE subtype = 0;
    SHORT serial = 0;
    SHORT result = 0;
    if (!sendrequest::ReadAnswerHead(in, subtype, serial, result)) return in.Error();
    const int event = sendrequest::ResultEvent(result);

    CCmdParams saved;
    // Looks up the request by serial, category and subtype. The cases call it after their own
    // fields have been read, so a malformed answer returns first and leaves the entry pending. If
    // nothing is found, saved is used as it stands.
    auto takeSaved = [&] { TakePendingRequest(serial, kChat, subtype, saved); };

    switch (subtype) {
    // Say, shout and nshout save nothing when sent, so a plain result object is all there is to
    // report.
    case 1:
    case 2:
    case 5: {
        CResultNotifyObj obj;
        return sendrequest::NotifyResult(*this, obj, kChat, subtype, serial, result);
    }
    case 3: {
        takeSaved();
        CChatNotifyObj obj;
        obj.m_nResult = result;
        obj.m_nKind = CChatNotifyObj::KIND_PARTY;
        obj.m_nFlags = 3;
        // Read back from the slots that SendChat fills for kind 3.
        obj.m_nEmotionID = saved.m_nParam[0];
        obj.m_strText = saved.m_strParam[0];
        obj.m_strName = saved.m_strParam[1];
        Notify(event, kChat, subtype, result, &obj);
        return 0;
    }
    case 6:
    case 7: {  // 7 carries the echoed value on the wire
        LONG echo = 0;
        // Read before the saved request is taken, so that a truncated answer does not use it up.
        if (subtype == 7 && !in.Long(echo)) return in.Error();
        takeSaved();
        CChatNotifyObj obj;
        obj.m_nResult = result;
        obj.m_nKind = CChatNotifyObj::KIND_WHISPER;
        obj.m_nFlags = 127;
        // The two whispers differ in where the echoed value comes from: for 6 it was saved with
        // the request and the emotion id sits in slot 1, for 7 it is on the wire and the emotion
        // id sits in slot 0.
        if (subtype == 6) {
            obj.m_nEchoValue = saved.m_nParam[0];
            obj.m_nEmotionID = saved.m_nParam[1];
        } else {
            obj.m_nEchoValue = echo;
            obj.m_nEmotionID = saved.m_nParam[0];
        }
        obj.m_strExtraName2 = saved.m_strParam[0];
        obj.m_strText = saved.m_strParam[1];
        // SendTell fills no third string, so for subtype 7 this copies the slot's initial value.
        obj.m_strName = saved.m_strParam[2];
        Notify(event, kChat, subtype, result, &obj);
        return 0;
    }
    case 20: {  // room id; room name; owner; 16-bit count (<= 20); per member: id; state; name
        CRoomJoinNotifyObj obj;
        int count = 0;
        in.Long(obj.m_nRoomID);
        in.String(obj.m_strRoomName, kNameCap);
        in.Long(obj.m_nOwner);
        // Must succeed before the loop, because count indexes the fixed m_members array; the
        // reader is given the array's size as its limit.
        if (!in.Count16(count, CRoomJoinNotifyObj::MAX_MEMBERS)) return in.Error();
        for (int i = 0; i < count; ++i) {
            in.Long(obj.m_members[i].m_nCharaID);
            in.Byte(obj.m_members[i].m_byState);
            in.String(obj.m_members[i].m_strName, kNameCap);
        }
        if (!in.Ok()) return in.Error();
        // The count is set after all members were read without error, so it matches the filled
        // part of the array.
        obj.m_nCount = count;
        obj.m_nSerial = serial;
        Notify(event, kChat, subtype, result, &obj);
        return 0;
    }
    case 23:
    case 24:
    case 25:
    case 28: {
        CRoomNotifyObj obj;
        // Subtype 23 alone in this group carries a field of its own, the character's id; the rest
        // comes from the saved request.
        if (subtype == 23 && !in.Long(obj.m_nCharaID)) return in.Error();
        takeSaved();
        // What was saved differs by subtype: 23 and 24 keep a name only, 25 a room id and a name,
        // 28 a room id and a character id. A new subtype here needs its sender to fill the same
        // slots.
        if (subtype == 25 || subtype == 28) obj.m_nRoomID = saved.m_nParam[0];
        if (subtype == 28)
            obj.m_nCharaID = saved.m_nParam[1];
        else
            obj.m_strName2 = saved.m_strParam[0];
        Notify(event, kChat, subtype, result, &obj);
        return 0;
    }
    case 26:  // the serial itself in place of an object
        Notify(event, kChat, subtype, result, CNoticeObject::Number(serial));
        return 0;
    case 4:
    case 8:
    case 21:
    case 22:
    // These answers report the result alone; listeners get a null object and must not read from
    // it.
    case 27: Notify(event, kChat, subtype, result, nullptr); return 0;
    // An unknown subtype is reported to the caller and raises no notification.
    default: return -1;
    }
}

// [104][subtype][fields]; event 4, value 0.
int CRySocket::ReceiveChatNotify(const BYTE* data, int length)
{
    CMsgReader in(data, length, 1);
    BYTE subtype = 0;
    if (!in.Byte(subtype)) return in.Error();
    // The subtype picks the reader from the table and also travels in the target, which is how
    // readers shared by several subtypes, such as ReadRoom21, still report the one received.
    return RunReader(kChatNotifyReaders, in, SNoticeTarget{*this, kChatNotify, subtype});
}

// [120][subtype][fields]; event 4, value 0.
int CRySocket::ReceiveAnnounce(const BYTE* data, int length)
{
    CMsgReader in(data, length, 1);
    BYTE subtype = 0;
    if (!in.Byte(subtype)) return in.Error();
    switch (subtype) {
    // Both forms carry one text and differ for the listener by the subtype alone. The text may run
    // to 1023 bytes here, well beyond the 384 of a chat line.
    case 1:
    case 2: {
        CChatNotifyObj obj;
        if (!in.String(obj.m_strText, kAnnounceCap)) return in.Error();
        Notify(EVENT_GAME_OK, kAnnounce, subtype, 0, &obj);
        return 0;
    }
    // Carries no fields, so the listener gets a null object and acts on the subtype.
    case 3: Notify(EVENT_GAME_OK, kAnnounce, subtype, 0, nullptr); return 0;
    default: return -1;
    }
}
