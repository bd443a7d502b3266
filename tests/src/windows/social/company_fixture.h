// The company window rig: the facility window rig with the mirrored lists,
// the ignore list and their routing on the rig's socket, so that the lists
// fill from the test game server's scripted answers and the window answers
// reach the open windows through the command controller. Texts come from a
// message table whose templates name their id ("<id>:<d1>/<d2>/<d3>").
#pragma once

#include <string>
#include <vector>

#include "../../ui/command_window_fixture.h"
#include "game/model/ignorelist.h"
#include "game/model/mirroredlists.h"
#include "game/routing/listrouting.h"
#include "net/protocol/rysocket.h"
#include "tavern_messages.h"
#include "windows/social/companyoffice.h"
#include "windows/social/socialwindows.h"

namespace companytest {

// Big-endian hex of a 32-bit and a 16-bit value, as the wire carries them.
inline std::string Hex32(unsigned v)
{
    char b[16];
    std::snprintf(b, sizeof b, "%02X %02X %02X %02X ", (v >> 24) & 0xFF, (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    return b;
}
inline std::string Hex16(unsigned v)
{
    char b[8];
    std::snprintf(b, sizeof b, "%02X %02X ", (v >> 8) & 0xFF, v & 0xFF);
    return b;
}
inline std::string Hex8(unsigned v)
{
    char b[4];
    std::snprintf(b, sizeof b, "%02X ", v & 0xFF);
    return b;
}

// A company of the directory's scripted answers.
struct SCompany {
    unsigned id;
    unsigned members, capacity;
    bool recruiting;
    std::string name;
    unsigned hong;
    unsigned shop;
};

// The rules answering the company list (20/1) and the names (20/2) with
// the companies, and every detail request (20/16) with leader "Lead", home
// field home and the description "Desc".
inline std::string DirectoryScript(const std::vector<SCompany>& companies, unsigned home = 0)
{
    std::string ids = "on 20/1 : 14 01 {serial} 00 01 " + Hex8(unsigned(companies.size()));
    std::string names = "on 20/2 : 14 02 {serial} 00 01 " + Hex8(unsigned(companies.size()));
    std::string details;
    for (const SCompany& c : companies) {
        ids += Hex32(c.id);
        names += Hex16(c.id) + Hex8(c.members) + Hex8(c.capacity) + Hex8(c.recruiting ? 1 : 0) + "{str:" + c.name +
                 "} " + Hex16(c.hong) + Hex8(c.shop);
        details += "on 20/16 " + Hex16(c.id) + ": 14 10 {serial} 00 01 " + Hex16(c.id) + Hex32(home) +
                   "00 {str:Lead} {str:Desc}\n";
    }
    return ids + "\n" + names + "\n" + details;
}

class CompanyWindowTest : public uitest::CommandWindowTest {
protected:
    void SetUp() override
    {
        CommandWindowTest::SetUp();
        if (HasFatalFailure()) return;
        CDataContext::Current().SetGameMessageMap(0, Messages());
        ASSERT_TRUE(OpenBaseStillCaches());
        sock_.SetNotifySink(&sink_);
        Factory([&](CCommandWindowFactory& f) {
            RegisterSocialWindows(f, {}, &core_,
                                  SCompanyWindowServices{&lists_, &sock_, &core_, nullptr, nullptr, nullptr});
        });
    }
    void TearDown() override
    {
        controller_.EndCommand();
        windows_.DestroyAll();
        sock_.SetNotifySink(nullptr);
        CloseAllStillCaches();
        CommandWindowTest::TearDown();
    }
    static const CFormatMessageMap* Messages()
    {
        static const CFormatMessageMap* const messages = tavernmessages::Make(
            {424,  509,  608,  629,  711,  712,  713,  715,  716,  718,  719,  720,  721,  722,  723,
             726,  727,  729,  731,  732,  733,  735,  740,  741,  831,  861,  862,  1139, 1176, 4201,
             4202, 4203, 4204, 4205, 4206, 4207, 4208, 4213, 4214, 4215, 4216, 4218, 4219, 4220, 4221,
             4222, 4225, 4232, 9009, 9010, 9011, 9084, 9086, 9089, 9090, 9091, 9092});
        return messages;
    }
    // Ticks the window's timer and lets the answers of what it sent arrive.
    void Tick(CDxWindow* window, DWORD ms = 100, int times = 1)
    {
        for (int i = 0; i < times; ++i) {
            window->OnTimer(ms);
            sock_.Flush();
            for (int k = 0; k < 60; ++k) {
                sock_.Poll(1);
                usleep(500);
            }
            Settle();
        }
    }
    static bool Enabled(CDxWindow* window, int id)
    {
        CDxWindow* control = window->GetDlgItem(id);
        return control && control->IsWindowEnabled();
    }
    void Click(CDxWindow* window, int id, int code = 0)
    {
        window->PostCommand(id, code, 0);
        Settle();
    }
    // The next request of a category and subtype the server receives past
    // those taken (waiting for it), as hex without the serial; empty when
    // none comes. Every request up to it counts as taken.
    std::string Request(int category, int subtype)
    {
        std::string found;
        PollUntil([&] {
            sock_.Flush();
            const auto& messages = server_.Messages();
            for (; taken_ < messages.size(); ++taken_) {
                const auto& m = messages[taken_];
                if (m.size() >= 4 && m[0] == category && m[1] == subtype) {
                    found = testsupport::ToHex(testsupport::Bytes(m.begin() + 4, m.end()));
                    ++taken_;
                    return true;
                }
            }
            return false;
        });
        return found;
    }
    static bool Shows(CRyBaseWindow& window, int message)
    {
        return uitest::ShowsMessage(window.GetDrawLink(CRyBaseWindow::LIST_CLIENT), message);
    }

    SMirroredLists lists_{&sock_};
    // The ignore list the status window loads through the same routing.
    CIgnoreData ignore_{&sock_};
    CMirroredListRouting routing_{lists_, &ignore_, &controller_, &core_};
    struct SSink : ISocketNotifySink {
        explicit SSink(CMirroredListRouting& r) : routing(r) {}
        void OnSocketNotify(const SGameNotice& notice) override
        {
            routing.OnGameNotify(notice.event, notice.category, notice.subtype, notice.value,
                                 notice.object.GetAddress());
        }
        CMirroredListRouting& routing;
    } sink_{routing_};
};

}  // namespace companytest

namespace companytest {

// A member of the scripted roster: rank 1 is the id list's leading id, 2
// one of its sub-leaders.
struct SMember {
    unsigned id;
    unsigned rank;
    bool online;
    std::string name;
};

// The rules answering the member list (20/4), the names (20/5) and the
// details (20/6) with the members, the member limit and the list's 16-bit
// value; rules of the verb ("on", or "once" for one fetch).
inline std::string MemberListScript(const std::vector<SMember>& members, unsigned limit = 30, unsigned value = 0,
                                    const std::string& verb = "on")
{
    unsigned leader = 0;
    std::string subs;
    unsigned subCount = 0;
    for (const SMember& m : members) {
        if (m.rank == 1) leader = m.id;
        if (m.rank == 2) {
            subs += Hex32(m.id);
            ++subCount;
        }
    }
    std::string ids =
        verb + " 20/4 : 14 04 {serial} 00 01 " + Hex32(leader) + Hex8(subCount) + subs + Hex8(unsigned(members.size()));
    std::string names = verb + " 20/5 : 14 05 {serial} 00 01 " + Hex8(unsigned(members.size()));
    std::string details = verb + " 20/6 : 14 06 {serial} 00 01 " + Hex8(unsigned(members.size()));
    for (const SMember& m : members) {
        ids += Hex32(m.id);
        names += Hex32(m.id) + "{str:" + m.name + "} ";
        // Online, rank value 2, value A, flags A 0x03 and B 0x0E, two bytes,
        // value B, levels 11, 12, 13.
        details +=
            Hex32(m.id) + "{str:" + m.name + "} " + Hex8(m.online ? 1 : 0) + "02 00 00 00 07 03 0E 00 00 00 0B 0C 0D ";
    }
    ids += Hex8(limit) + Hex16(value) + "{str:CO}";
    return ids + "\n" + names + "\n" + details + "\n";
}

}  // namespace companytest
