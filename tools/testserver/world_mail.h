// The post of the test world: the own character's friends, who make its
// address book, and the mail between the characters, read from the world
// file's entries (world.h takes the file, this part the post's lines):
//
//     friend <id> <name>       a friend of the own character, on line (the
//                              own character may be one: the address book
//                              offers only friends and company members)
//     mailtime <seconds>       the time the post stamps on the mail it
//                              takes (seconds since 1970), so that the
//                              world stays the same from run to run
//
// The friend list's requests (19/1 the ids, 19/2 the names, 19/8 the
// details) are answered from the friends. A mail sent (15/1) is kept as
// the sender's sent mail and, for each addressee who is the own
// character, as a received mail, unread; the answer carries the sent
// mail's id, and a mail that reached the own character is announced with
// the new-mail signal (115/1). The lists (15/2 received, 15/7 sent), the
// headers (15/5, 15/8), the bodies (15/6, 15/9), the mark-read (15/4) and
// the deletions (15/3, 15/10) are answered from the mail kept. A mail to
// someone the world does not know is refused.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "testserver.h"

namespace testserver {

class CTestPost {
public:
    // One entry of the world file: 1 taken, 0 not an entry of the post, -1
    // a bad entry (error says why).
    int LoadEntry(const std::string& kind, std::istringstream& words, std::string& error);
    // The own character, who sends and receives.
    void SetOwn(std::uint32_t id, const std::string& name)
    {
        m_ownId = id;
        m_ownName = name;
    }
    // The post's answers to one request; false when it does not answer it.
    bool Answer(const Bytes& request, std::vector<Bytes>& answers);

    // The mails the own character holds: received (unread or read) and sent.
    int Received() const;
    int Unread() const;
    int Sent() const;

private:
    struct SFriend {
        std::uint32_t id = 0;
        std::string name;
    };
    struct SMail {
        std::uint32_t id = 0;
        bool sent = false;  // the own character's sent copy, else a received one
        bool unread = false;
        std::uint32_t sender = 0;
        std::vector<std::uint32_t> addressees;
        std::string subject, body;
    };

    const SFriend* FindFriend(std::uint32_t id) const;
    SMail* FindMail(std::uint32_t id, bool sent);
    bool AnswerFriends(const Bytes& request, std::vector<Bytes>& answers) const;
    bool AnswerMail(const Bytes& request, std::vector<Bytes>& answers);

    std::uint32_t m_ownId = 0;
    std::string m_ownName;
    std::vector<SFriend> m_friends;
    std::vector<SMail> m_mail;
    std::uint32_t m_nextId = 1;
    std::uint32_t m_time = 0;
};

}  // namespace testserver
