// What the affair tests share: the recording outlets and cues of
// tests/support, and a fixture with a game core (the own character 100 "Me" and
// another, 200 "Bob", both active and loaded), a queue over it, and message
// templates that show their id and arguments: "#1204(Sail,,7,0)" is message
// 1204 with the texts "Sail" and "" and the numbers 7 and 0. The fixture's
// sea battle, land battle and party are the ones the rules ask.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/clientflags.h"
#include "data/datacontext.h"
#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "game/affairs/affairoutlets.h"
#include "game/affairs/affairstack.h"
#include "game/model/battlestate.h"
#include "game/model/party.h"
#include "recording_affair_outlets.h"
#include "text_tables.h"

namespace affairtest {

// A message table of templates "#<id>(s1,s2,d1,d2)" for the id ranges
// given (first, last).
inline const CFormatMessageMap* MakeShowingMessages(
    std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> ranges)
{
    using datagen::Lit;
    using datagen::Par;
    std::vector<datagen::Message> messages;
    for (const auto& [first, last] : ranges) {
        for (std::uint32_t id = first; id <= last; ++id) {
            std::u16string head = u"#";
            for (char c : std::to_string(id)) head += static_cast<char16_t>(c);
            messages.push_back({id,
                                {Lit(head + u"("), Par(0, 1, u"%s"), Lit(u","), Par(0, 2, u"%s"), Lit(u","),
                                 Par(0, 1, u"%d"), Lit(u","), Par(0, 2, u"%d"), Lit(u")")}});
        }
    }
    const auto bytes = datagen::MakeMessageTable(messages, 6);
    auto* loaded = new CFormatMessageMap;
    loaded->LoadFromMemory(bytes.data(), static_cast<DWORD>(bytes.size()));
    return loaded;
}

// Message templates for the ids of the affairs.
inline const CFormatMessageMap& ShowingMessages()
{
    static const CFormatMessageMap* const map = MakeShowingMessages({
        {700, 710},   {1000, 1002}, {1200, 1540},   {2400, 2410},   {2450, 2455},   {3240, 3250},   {3430, 3445},
        {4220, 4230}, {4350, 4360}, {4650, 4710},   {4750, 4755},   {4800, 4830},   {4850, 4852},   {5000, 5020},
        {5200, 5270}, {9583, 9583}, {20076, 20077}, {22000, 22004}, {29108, 29109}, {29202, 29203},
    });
    return *map;
}

class AffairFixture : public ::testing::Test {
protected:
    static constexpr DWORD kOwn = 100, kOther = 200;

    AffairFixture()
    {
        context.SetGameMessageMap(0, &ShowingMessages());
        context.GetClientFlags().SetRangeValue(4, 10);  // view range 100 on land
        stack.SetOutlets(&outlets);
        stack.SetCues(&outlets);
        stack.SetMapTexts(&outlets);
        stack.SetParty(&party);
        core.GetMyCharacter()->SetId(static_cast<int>(kOwn));
        own = AddCharacter(kOwn, u"Me");
        other = AddCharacter(kOther, u"Bob");
    }

    CCoreCharacter* AddCharacter(DWORD id, const char16_t* name)
    {
        CCoreCharacter* c = core.FindOrCreateCharacter(static_cast<int>(id));
        c->SetName(name);
        c->AddStateFlags(CHARA_STATE_ACTIVE | CHARA_STATE_LOADED);
        return c;
    }
    // The party holds only these members.
    void SetParty(std::initializer_list<DWORD> ids)
    {
        party.RemoveAll();
        for (DWORD id : ids) {
            CRyPartyMember member;
            member.m_dwID = id;
            party.AddMember(member);
        }
    }
    // Puts the other character at a ground distance from the own one.
    void PlaceOther(float distance) { other->m_vPosition[0] = own->m_vPosition[0] + distance; }
    // The area kind: 0 at sea, -1 none (land).
    void SetAtSea(bool sea) { core.SetCurrentAreaKind(sea ? 0 : -1); }
    std::vector<std::string> Take()
    {
        std::vector<std::string> calls;
        calls.swap(outlets.calls);
        return calls;
    }

    CDataContext context;
    CGameCore core;
    RecordingOutlets outlets;
    CAffairStack stack{&core, nullptr};
    // The battles and the party the range and witness rules ask.
    CSeaBattleState sea;
    CLandBattleMembers land;
    CRyParty party;
    CCoreCharacter* own = nullptr;
    CCoreCharacter* other = nullptr;
};

using Calls = std::vector<std::string>;

}  // namespace affairtest
