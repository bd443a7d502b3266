// The facility window rig with the command routing on the socket: the
// test game server's answers (17/5 detail answers, 109 records and lists)
// reach the real windows through the controller's openers and deliveries.
// Detail answers are written field by field as the server sends them.
#pragma once

#include <string>
#include <vector>

#include "../../game/lists/wire_message.h"
#include "../../ui/command_window_fixture.h"
#include "game/routing/commandrouting.h"
#include "windows/service/servicewindows.h"

namespace questtest {

// A quest's details as the server writes them.
struct SQuestDetail {
    WORD id = 0;
    BYTE kind = 1;
    LONG term = 5;
    BYTE difficulty = 3;
    LONG reward1 = 1000;
    LONG reward2 = 2000;
    struct SSkill {
        WORD id = 0;
        BYTE required = 0, own = 0;
    } skills[3];
    std::string name = "Quest";
    std::string text = "Sail north.";
    BYTE grade = 1, mark1 = 0, mark2 = 0;
};

inline void AppendQuest(Wire& w, const SQuestDetail& q)
{
    w.U16(q.id).U8(q.kind).U32(DWORD(q.term)).U8(q.difficulty).U32(DWORD(q.reward1)).U32(DWORD(q.reward2));
    w.U16(0).U16(0).U16(0);
    for (const auto& s : q.skills) w.U16(s.id).U8(s.required).U8(s.own);
    w.Text(q.name).Text(q.text).U8(q.grade).U8(q.mark1).U8(q.mark2);
}

// The 17/5 answer of a request (serial) with a kind's entries.
inline Wire DetailAnswer(unsigned serial, BYTE kind, unsigned count, int result = 1)
{
    Wire w;
    w.U8(17).U8(5).U16(serial).U16(unsigned(result) & 0xFFFF).U8(kind);
    if (result == 1) w.U8(count);
    return w;
}

inline Wire QuestAnswer(unsigned serial, const std::vector<SQuestDetail>& quests)
{
    Wire w = DetailAnswer(serial, 21, unsigned(quests.size()));
    for (const auto& q : quests) AppendQuest(w, q);
    return w;
}

// The details the server sends unasked (109/5).
inline Wire QuestNotice(const std::vector<SQuestDetail>& quests)
{
    Wire w;
    w.U8(109).U8(5).U8(21).U8(unsigned(quests.size()));
    for (const auto& q : quests) AppendQuest(w, q);
    return w;
}

// A keyed item of kind group 3 (kind 15): key, available flag, id, a, count.
inline void AppendTonic(Wire& w, DWORD key, unsigned count, BYTE available = 1, LONG id = 1500001)
{
    w.Key(key).U8(available).U32(DWORD(id)).U16(7).U16(count);
}

// A keyed piece of equipment with its mark byte and slot.
inline void AppendEquip(Wire& w, DWORD key, LONG id, BYTE mark, BYTE quality, BYTE slot)
{
    w.Key(key).U8(1).U32(DWORD(id)).U16(0).U8(mark).U8(2).U8(3).U8(4).U8(5).U8(quality).U8(6).U8(7).U32(8).U8(9);
    w.U16(0).U8(0).U16(0).U8(0).U16(0).U8(0);
    w.U32(0).U8(slot);
}

// The serial of a 17/5 request.
inline unsigned ListSerial(const testsupport::Bytes& request)
{
    return request.size() > 4 ? unsigned(request[3]) << 8 | request[4] : 0;
}

// The 32-bit values of a 17/5 request's counted array (a one-byte count).
inline std::vector<DWORD> ListIds(const testsupport::Bytes& request)
{
    std::vector<DWORD> out;
    if (request.size() < 6) return out;
    const std::size_t count = request[5];
    for (std::size_t i = 0; i < count && 6 + 4 * i + 3 < request.size(); ++i) {
        const std::size_t at = 6 + 4 * i;
        out.push_back(DWORD(request[at]) << 24 | DWORD(request[at + 1]) << 16 | DWORD(request[at + 2]) << 8 |
                      request[at + 3]);
    }
    return out;
}

// The first words of the keys of a 17/5 key request (a 32-bit count).
inline std::vector<DWORD> ListKeys(const testsupport::Bytes& request)
{
    std::vector<DWORD> out;
    if (request.size() < 9) return out;
    const DWORD count = DWORD(request[5]) << 24 | DWORD(request[6]) << 16 | DWORD(request[7]) << 8 | request[8];
    for (std::size_t i = 0; i < count && 9 + 12 * i + 11 < request.size(); ++i) {
        const std::size_t at = 9 + 12 * i;
        out.push_back(DWORD(request[at]) << 24 | DWORD(request[at + 1]) << 16 | DWORD(request[at + 2]) << 8 |
                      request[at + 3]);
    }
    return out;
}

class RoutedWindowTest : public uitest::CommandWindowTest {
protected:
    class Sink : public ISocketNotifySink {
    public:
        IGameNotifyHandler* handler = nullptr;
        void OnSocketNotify(const SGameNotice& notice) override
        {
            if (handler && (notice.category == 17 || notice.category == 109)) handler->OnGameNotice(notice);
        }
    };

    void SetUp() override
    {
        CommandWindowTest::SetUp();
        if (HasFatalFailure()) return;
        LoadTreeTables();
        Factory([&](CCommandWindowFactory& f) { RegisterServiceWindows(f, &core_, nullptr); });
        sink_.handler = &routing_;
        sock_.SetNotifySink(&sink_);
    }
    void TearDown() override
    {
        sock_.SetNotifySink(nullptr);
        CommandWindowTest::TearDown();
    }
    // Runs the windows' frames (their timers) a few times.
    void Frames(int count = 3)
    {
        for (int i = 0; i < count; ++i) windows_.Update();
    }
    // Sends a message to the client and polls until done holds.
    template <class Done>
    bool Answer(const Wire& message, Done done)
    {
        if (!server_.Push({message.b})) return false;
        return PollUntil(done);
    }
    // The next request the client sends, after the windows' frames.
    testsupport::Bytes NextRequest()
    {
        Frames();
        const auto sent = TakeRequests(1);
        return sent.empty() ? testsupport::Bytes{} : sent.back();
    }

    CCommandRouting routing_{controller_, &core_};
    Sink sink_;
};

}  // namespace questtest
