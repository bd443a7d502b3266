/*
 * Holds an in-memory mailbox and friend list for one character and turns binary requests into
 * binary answers. LoadEntry fills the friends and the mail time before play; after that Answer
 * picks a handler by the request's first byte and the handler switches on the second. Each handler
 * reads its arguments through SFields, starts its reply with Head, and appends the payload. Sent
 * and received mails share one vector, told apart by a flag, and their ids come from one counter.
 * Nothing is answered until SetOwn has given an own id other than 0.
 */
#include "world_mail.h"

#include <algorithm>

#include "net/tern/tern_marshal.h"
#include "wirebytes.h"

namespace testserver {

namespace {

constexpr std::uint8_t kMail = 15;
constexpr std::uint8_t kFriend = 19;
constexpr std::uint8_t kSignal = 115;
// Bounds three things together: the friends loaded, the buffer of the 19/1 answer, and the entries
// of a names answer, whose count must fit in one byte.
constexpr int kMaxFriends = 128;
// What one header answer holds at most (received, sent), and the most ids
// a request may carry.
constexpr std::size_t kReceivedHeaders = 13;
constexpr std::size_t kSentHeaders = 2;
constexpr int kMaxIds = 200;
constexpr int kMaxText = 1024;
// A refused mail's result.
constexpr unsigned kRefused = 2;

// The request's fields after its serial, read in order; ok turns false at
// the first that is not there.
struct SFields {
    // Only a reference, so the request must outlive the reader.
    const Bytes& data;
    // Skips category, subtype and the two serial bytes; Answer has already made sure that these
    // four are there.
    int at = 4;
    bool ok = true;

    std::uint32_t U8()
    {
        std::uint8_t v = 0;
        Step(tern_pop_u8(data.data(), int(data.size()), at, &v));
        return v;
    }
    std::uint32_t U32()
    {
        std::uint32_t v = 0;
        Step(tern_pop_u32(data.data(), int(data.size()), at, &v));
        return v;
    }
    // The count goes in as the room available and comes back as the number read. The vector is cut
    // to it, or emptied after a failure, so that callers don't see the zero padding.
    std::vector<std::uint32_t> Ids()
    {
        std::vector<std::uint32_t> ids(kMaxIds);
        int count = kMaxIds;
        Step(tern_pop_u32_array(data.data(), int(data.size()), at, ids.data(), &count));
        ids.resize(ok ? std::size_t(count) : 0);
        return ids;
    }
    std::string Text()
    {
        std::string text(kMaxText, '\0');
        int size = kMaxText;
        Step(tern_pop_bytes(data.data(), int(data.size()), at, text.data(), &size));
        text.resize(ok ? std::size_t(size) : 0);
        return text;
    }
    // A negative position means the field could not be read. Once ok is false it stays false and
    // the position no longer moves, so a caller may read several fields in a row and test ok once
    // at the end.
    void Step(int next)
    {
        if (!ok || next < 0)
            ok = false;
        else
            at = next;
    }
};

// An answer's head: [category][subtype][serial][result].
Bytes Head(const Bytes& request, unsigned result)
{
    // Needs a request of at least four bytes, which Answer checks before it calls a handler.
    Bytes answer{request[0], request[1], request[2], request[3]};
    Put16(answer, result);
    return answer;
}

void PutText(Bytes& out, const std::string& text)
{
    PutCounted(out, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

}  // namespace

int CTestPost::LoadEntry(const std::string& kind, std::istringstream& words, std::string& error)
{
    long long a = 0;
    if (kind == "friend") {
        SFriend one;
        // Read into a wider signed type so that a value outside 32 bits is refused instead of
        // wrapped: 4294967296 fails here, as do 0 and -1.
        if (!(words >> a) || a <= 0 || a > 0xFFFFFFFF) {
            error = "a friend needs an id";
            return -1;
        }
        one.id = std::uint32_t(a);
        // Takes the rest of the line after the blanks, so a name may hold spaces: "friend 12 Ana
        // Maria" gives "Ana Maria".
        std::getline(words >> std::ws, one.name);
        if (one.name.empty() || one.name.size() > 32) {
            error = "a friend needs a name of at most 32 bytes";
            return -1;
        }
        if (FindFriend(one.id)) {
            error = "a friend given twice";
            return -1;
        }
        if (m_friends.size() >= std::size_t(kMaxFriends)) {
            error = "at most 128 friends";
            return -1;
        }
        m_friends.push_back(one);
        return 1;
    }
    if (kind == "mailtime") {
        if (!(words >> a) || a < 0 || a > 0x7FFFFFFF) {
            error = "a mail time in seconds since 1970";
            return -1;
        }
        // A later mailtime entry replaces an earlier one.
        m_time = std::uint32_t(a);
        return 1;
    }
    return 0;
}

const CTestPost::SFriend* CTestPost::FindFriend(std::uint32_t id) const
{
    for (const SFriend& one : m_friends)
        if (one.id == id) return &one;
    return nullptr;
}

// Both the id and the box must match, so a received mail's id finds nothing among the sent ones.
// The pointer holds only until m_mail next grows or shrinks.
CTestPost::SMail* CTestPost::FindMail(std::uint32_t id, bool sent)
{
    for (SMail& mail : m_mail)
        if (mail.id == id && mail.sent == sent) return &mail;
    return nullptr;
}

int CTestPost::Received() const
{
    return int(std::count_if(m_mail.begin(), m_mail.end(), [](const SMail& m) { return !m.sent; }));
}

int CTestPost::Unread() const
{
    return int(std::count_if(m_mail.begin(), m_mail.end(), [](const SMail& m) { return !m.sent && m.unread; }));
}

int CTestPost::Sent() const
{
    return int(std::count_if(m_mail.begin(), m_mail.end(), [](const SMail& m) { return m.sent; }));
}

bool CTestPost::Answer(const Bytes& request, std::vector<Bytes>& answers)
{
    if (request.size() < 4 || m_ownId == 0) return false;
    if (request[0] == kFriend) return AnswerFriends(request, answers);
    if (request[0] == kMail) return AnswerMail(request, answers);
    return false;
}

bool CTestPost::AnswerFriends(const Bytes& request, std::vector<Bytes>& answers) const
{
    SFields in{request};
    switch (request[1]) {
    case 1: {
        // The ids.
        std::vector<std::uint32_t> ids;
        for (const SFriend& one : m_friends) ids.push_back(one.id);
        Bytes answer = Head(request, 1);
        // 512 bytes for 128 ids and 20 to spare for the array's own framing.
        std::uint8_t array[4 + kMaxFriends * 4 + 16];
        const int n = tern_push_u32_array(array, 0, int(sizeof array), ids.data(), int(ids.size()));
        if (n < 0) return false;
        answer.insert(answer.end(), array, array + n);
        answers.push_back(answer);
        return true;
    }
    case 2:
    case 8: {
        // The names, or the details (on line, no more than the name), of
        // the friends asked for.
        const std::vector<std::uint32_t> ids = in.Ids();
        if (!in.ok) return false;
        // Built apart from the head because the count goes before the entries and is known only
        // after the loop.
        Bytes entries;
        int count = 0;
        for (std::uint32_t id : ids) {
            const SFriend* one = FindFriend(id);
            // An unknown id is left out without failing the request, so the answer may hold fewer
            // entries than were asked for; an id asked twice is answered twice.
            if (!one || count == kMaxFriends) continue;
            Put32(entries, one->id);
            if (request[1] == 8) {
                Put8(entries, 1);
                Put8(entries, 0);
                Put32(entries, 0);
                for (int i = 0; i < 8; ++i) Put8(entries, 0);
            }
            PutText(entries, one->name);
            ++count;
        }
        Bytes answer = Head(request, 1);
        Put8(answer, unsigned(count));
        answer.insert(answer.end(), entries.begin(), entries.end());
        answers.push_back(answer);
        return true;
    }
    default: return false;
    }
}

bool CTestPost::AnswerMail(const Bytes& request, std::vector<Bytes>& answers)
{
    SFields in{request};
    const std::uint8_t subtype = request[1];
    switch (subtype) {
    case 1: {
        // [count][ids][subject][body]: the sender's copy, and one for the
        // own character when it is an addressee.
        in.U8();
        // The leading count is read only to step over it; the array carries the length that is
        // used.
        const std::vector<std::uint32_t> to = in.Ids();
        SMail mail;
        mail.subject = in.Text();
        mail.body = in.Text();
        if (!in.ok) return false;
        // All or nothing: an empty list or a single unknown addressee refuses the whole mail, and
        // nothing is stored. The own id is accepted without being a friend.
        bool known = !to.empty();
        for (std::uint32_t id : to)
            if (id != m_ownId && !FindFriend(id)) known = false;
        Bytes answer = Head(request, known ? 1 : kRefused);
        if (!known) {
            Put32(answer, 0);
            answers.push_back(answer);
            return true;
        }
        mail.sender = m_ownId;
        mail.addressees = to;
        mail.sent = true;
        // Each copy gets an id of its own. The first mail, sent to oneself, is kept as sent mail 1
        // and received mail 2, and the answer names 1.
        mail.id = m_nextId++;
        m_mail.push_back(mail);
        Put32(answer, mail.id);
        answers.push_back(answer);
        // One received copy is made even if the own id is listed twice. The signal is queued after
        // the answer and, unlike it, has no serial or result.
        if (std::find(to.begin(), to.end(), m_ownId) != to.end()) {
            mail.sent = false;
            mail.unread = true;
            mail.id = m_nextId++;
            m_mail.push_back(mail);
            answers.push_back(Bytes{kSignal, 1});
        }
        return true;
    }
    case 2:
    case 7: {
        // The received list {id, time, unread} or the sent list {id, time}.
        const bool sent = subtype == 7;
        Bytes answer = Head(request, 1);
        Bytes entries;
        std::uint32_t count = 0;
        for (const SMail& mail : m_mail) {
            if (mail.sent != sent) continue;
            Put32(entries, mail.id);
            // The time is not kept per mail; every entry shows the single m_time.
            Put32(entries, m_time);
            if (!sent) Put8(entries, mail.unread ? 1 : 0);
            ++count;
        }
        Put32(answer, count);
        answer.insert(answer.end(), entries.begin(), entries.end());
        answers.push_back(answer);
        return true;
    }
    case 5:
    case 8: {
        // The headers of the mails asked for: received {id, sender, name,
        // subject}, sent {id, a value, addressees, subject}.
        const bool sent = subtype == 8;
        const std::vector<std::uint32_t> ids = in.Ids();
        if (!in.ok) return false;
        Bytes answer = Head(request, 1);
        Bytes entries;
        std::uint32_t count = 0;
        for (std::uint32_t id : ids) {
            const SMail* mail = FindMail(id, sent);
            // Ids past the limit are dropped like unknown ones, and the count covers only what was
            // written: three sent mails asked for give a count of 2.
            if (!mail || count == (sent ? kSentHeaders : kReceivedHeaders)) continue;
            Put32(entries, mail->id);
            if (sent) {
                Put32(entries, std::uint32_t(mail->addressees.size()));
                // Room for 200 ids, the most that Ids lets into a stored mail, and 8 bytes more.
                std::uint8_t array[8 + 4 * kMaxIds];
                const int n = tern_push_u32_array(array, 0, int(sizeof array), mail->addressees.data(),
                                                  int(mail->addressees.size()));
                if (n < 0) return false;
                entries.insert(entries.end(), array, array + n);
            } else {
                const SFriend* from = FindFriend(mail->sender);
                Put32(entries, mail->sender);
                PutText(entries, mail->sender == m_ownId ? m_ownName : from ? from->name : std::string());
            }
            PutText(entries, mail->subject);
            ++count;
        }
        Put32(answer, count);
        answer.insert(answer.end(), entries.begin(), entries.end());
        answers.push_back(answer);
        return true;
    }
    case 6:
    case 9: {
        // A body: the mail's id, then its text; a mail the post does not
        // hold is refused.
        const std::uint32_t id = in.U32();
        if (!in.ok) return false;
        // Reading a body leaves the unread flag alone; only request 15/4 clears it.
        const SMail* mail = FindMail(id, subtype == 9);
        Bytes answer = Head(request, mail ? 1 : kRefused);
        Put32(answer, id);
        if (mail) PutText(answer, mail->body);
        answers.push_back(answer);
        return true;
    }
    case 3:
    case 4:
    case 10: {
        // Deleting a received (3) or sent (10) mail, or marking a received
        // one read (4): the answer carries the mail's id.
        const std::uint32_t id = in.U32();
        if (!in.ok) return false;
        const bool sent = subtype == 10;
        SMail* mail = FindMail(id, sent);
        Bytes answer = Head(request, mail ? 1 : kRefused);
        Put32(answer, id);
        answers.push_back(answer);
        // The refusal is already queued, so the request counts as answered.
        if (!mail) return true;
        if (subtype == 4) {
            mail->unread = false;
        } else {
            // The search cannot miss, since FindMail has just found the same id and box. Erasing
            // invalidates the mail pointer, which must not be used afterwards.
            m_mail.erase(std::find_if(m_mail.begin(), m_mail.end(),
                                      [&](const SMail& m) { return m.id == id && m.sent == sent; }));
        }
        return true;
    }
    default: return false;
    }
}

}  // namespace testserver
