// The party list (order, leader, insertion, serialisation) and the party
// recruitment entry's validity, difference and loading rules.
#include "game/model/party.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "mfc/file.h"

namespace {

// Builds members and whole parties in memory to check that order and leadership stay consistent,
// then tests recruitment entries on their own. The party is an ordered list with unique ids whose
// first member is the leader, so promoting someone means moving them to the front. Its contents go
// through an archive and back. A recruitment entry has a mode that decides which settings count,
// both when it is validated and when it is compared.
CRyPartyMember Member(DWORD id, const char* name = "m")
{
    CRyPartyMember m;
    m.m_dwID = id;
    m.SetName(name);
    return m;
}

// Flattens the party into its ids from head to tail, so one comparison checks both content and
// order.
std::vector<DWORD> Ids(const CRyParty& party)
{
    std::vector<DWORD> ids;
    for (POSITION pos = party.GetHeadPosition(); pos;) ids.push_back(party.GetNext(pos).m_dwID);
    return ids;
}

TEST(RyParty, InsertPositionsAndDuplicates)
{
    CRyParty party;
    for (DWORD id : {1u, 2u, 3u}) party.AddMember(Member(id));
    // Position 0 means the end, not the front, so an insertion cannot displace the leader this
    // way. Position 1 places the member right after the first.
    party.InsertMember(Member(9), 0);
    EXPECT_EQ(Ids(party), (std::vector<DWORD>{1, 2, 3, 9}));
    party.InsertMember(Member(8), 1);
    EXPECT_EQ(Ids(party), (std::vector<DWORD>{1, 8, 2, 3, 9}));
    // A position beyond the list also appends.
    party.InsertMember(Member(7), 40);
    party.InsertMember(Member(2, "other"), 0);
    EXPECT_EQ(Ids(party), (std::vector<DWORD>{1, 8, 2, 3, 9, 7}));
    // The second member 2 was ignored, so the name is still the first one's.
    EXPECT_EQ(party.FindMember(2)->m_strName, CString(u"m"));
    // Adding a known id also answers 1, though the count stays at 6; the result does not tell
    // whether the party grew.
    EXPECT_EQ(party.AddMember(Member(2)), 1);
    EXPECT_EQ(party.GetCount(), 6);
    EXPECT_EQ(party.GetAt(-1), nullptr);
    EXPECT_EQ(party.GetAt(6), nullptr);
    EXPECT_EQ(party.GetAt(1)->m_dwID, 8u);
}

TEST(RyParty, LeaderMovesAndRemoval)
{
    CRyParty party;
    EXPECT_EQ(party.GetLeaderId(), 0u);
    EXPECT_EQ(party.GetLeader(), nullptr);
    // An empty party reports leader id 0, yet 0 must not pass as the leader.
    EXPECT_FALSE(party.IsLeader(0));
    for (DWORD id : {1u, 2u, 3u}) party.AddMember(Member(id));
    // Promoting the current leader succeeds and leaves the order alone.
    EXPECT_EQ(party.MakeLeader(1), 1);
    EXPECT_EQ(Ids(party), (std::vector<DWORD>{1, 2, 3}));
    EXPECT_EQ(party.MakeLeader(3), 1);
    // Member 3 moves to the front and the others keep their order.
    EXPECT_EQ(Ids(party), (std::vector<DWORD>{3, 1, 2}));
    EXPECT_TRUE(party.IsLeader(3));
    // An unknown id answers 0 and changes nothing.
    EXPECT_EQ(party.MakeLeader(5), 0);
    EXPECT_EQ(party.RemoveMember(1), 1);
    EXPECT_EQ(party.RemoveMember(1), 0);
    party.SetMemberFlag(2, 0x21);
    EXPECT_EQ(party.FindMember(2)->m_byFlag, 0x21);
    EXPECT_EQ(Ids(party), (std::vector<DWORD>{3, 2}));
}

TEST(RyParty, SerialisesAndLoadsBackEqual)
{
    CRyParty party;
    CRyPartyMember a = Member(70000, "Ann\xc3\xa9");
    a.m_byFlag = 3;
    a.m_wValue[0] = 1;
    a.m_wValue[1] = 2;
    a.m_wValue[2] = 300;
    a.m_wValue[3] = 65535;
    a.m_dwValue = 0xDEADBEEF;
    party.AddMember(a);
    party.AddMember(Member(5, "Bo"));
    CMemFile file;
    {
        // The archive lives in its own block because closing it writes out its buffer; the file
        // may be rewound only after that.
        CArchive ar(&file, CArchive::store);
        party.Serialize(ar);
    }
    file.SeekToBegin();
    CRyParty loaded;
    loaded.AddMember(Member(1));  // loading appends
    {
        CArchive ar(&file, CArchive::load);
        loaded.Serialize(ar);
    }
    // The member already present stays in front, so the loaded ones are found from index 1 on.
    ASSERT_EQ(Ids(loaded), (std::vector<DWORD>{1, 70000, 5}));
    const CRyPartyMember& b = *loaded.GetAt(1);
    EXPECT_EQ(b.m_strName, a.m_strName);
    EXPECT_EQ(b.m_byFlag, 3);
    EXPECT_EQ(std::memcmp(b.m_wValue, a.m_wValue, sizeof a.m_wValue), 0);
    EXPECT_EQ(b.m_dwValue, 0xDEADBEEFu);
    EXPECT_EQ(loaded.GetAt(2)->m_strName, CString(u"Bo"));
}

TEST(PartyRecruit, Validity)
{
    CPartyRecruit fresh;
    EXPECT_EQ(fresh.GetConditionMode(), 0);
    EXPECT_EQ(fresh.GetCondition(0), 0);
    EXPECT_EQ(fresh.GetCategory(), 4);
    EXPECT_TRUE(fresh.IsValid());

    struct Case {
        int mode, category;
        WORD lo, hi;
        bool zeroSwitches, valid;
    } cases[] = {
        {0, 3, 10, 150, false, true}, {0, 3, 10, 151, false, false}, {0, 1, 10, 60, false, false},
        {0, 1, 60, 10, false, false}, {0, 0, 50, 50, false, true},   {1, 4, 0, 50, true, false},
        {1, 3, 0, 10, true, false},   {1, 2, 40, 5, false, true},
    };
    // In mode 0 the range counts: 10 to 150 passes for category 3, 10 to 151 does not, and the
    // reversed 60 to 10 fails. In mode 1 the reversed 40 to 5 passes, but both entries with all
    // six switches at zero fail.
    for (const Case& c : cases) {
        CPartyRecruit r;
        r.SetConditionMode(c.mode);
        r.SetCategory(c.category);
        r.SetRangeMin(c.lo);
        r.SetRangeMax(c.hi);
        if (c.zeroSwitches)
            for (int i = 0; i < 6; ++i) r.SetCondition(i, 0);
        EXPECT_EQ(bool(r.IsValid()), c.valid) << c.mode << " " << c.category << " " << c.lo << ".." << c.hi;
    }
}

TEST(PartyRecruit, DifferenceAndCopy)
{
    CPartyRecruit a, b;
    a.SetConditionMode(1);
    b.SetConditionMode(2);
    a.SetCondition(2, 1);
    b.SetCondition(2, 5);
    // Modes 1 and 2 count as equal here, and so do the condition values 1 and 5; what matters for
    // a condition is whether it is zero.
    EXPECT_FALSE(a.IsDifferent(b));
    b.SetCondition(3, 0);
    // Condition 3 was not zero to begin with, so clearing it on one side makes a difference.
    EXPECT_TRUE(a.IsDifferent(b));
    CPartyRecruit c = a;
    EXPECT_FALSE(c.IsDifferent(a));
    c.SetComment(u"x");
    EXPECT_TRUE(c.IsDifferent(a));
    c = a;
    c.SetRangeMax(49);
    EXPECT_TRUE(c.IsDifferent(a));
    c = a;
    // Unlike the step from 1 to 2, going to mode 0 is a difference.
    c.SetConditionMode(0);
    EXPECT_TRUE(c.IsDifferent(a));
}

TEST(PartyRecruit, LoadsTheAnswerRecord)
{
    struct Case {
        BYTE flags, bits;
        int mode, category, condition0, condition5;
    } cases[] = {
        {0x06, 0x3F, 0, 0, 0, 0},
        {0x09, 0x21, 1, 2, 1, 1},
        {0x01, 0x00, 1, 4, 0, 0},
        {0x11, 0x02, 1, 3, 0, 0},
    };
    // The lowest flag bit gives the mode. Of the bits above it, 0x08 selects category 2, 0x10
    // category 3, and none of them category 4; 0x06 has two set and yields 0.
    for (const Case& c : cases) {
        SPartyRecruitData data{};
        std::strcpy(data.szName, "Crew \xe2\x98\x85");
        std::strcpy(data.szComment, "hi");
        data.byOptionFlags = c.flags;
        data.byConditionBits[0] = c.bits;
        data.wValue1 = 12;
        data.wValue2 = 99;
        CPartyRecruit r;
        r.Load(data);
        EXPECT_EQ(r.GetConditionMode(), c.mode) << int(c.flags);
        EXPECT_EQ(r.GetCategory(), c.category) << int(c.flags);
        // With bits 0x21 conditions 0 and 5 are on. In the first case all six bits are set, but
        // mode 0 makes both read 0.
        EXPECT_EQ(r.GetCondition(0), c.condition0) << int(c.flags);
        EXPECT_EQ(r.GetCondition(5), c.condition5) << int(c.flags);
        // The record holds UTF-8 bytes, which loading converts: three bytes become the single
        // character U+2605.
        EXPECT_EQ(r.GetName(), CString(u"Crew \u2605"));
        EXPECT_EQ(r.GetComment(), CString(u"hi"));
        EXPECT_EQ(r.GetRangeMin(), 12);
        EXPECT_EQ(r.GetRangeMax(), 99);
    }
}

}  // namespace
