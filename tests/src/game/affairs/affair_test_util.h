// What the affair tests share: outlets that record every reaction as a line
// of text, and a fixture with a game core (the own character 100 "Me" and
// another, 200 "Bob", both active and loaded), a queue over it, and message
// templates that show their id and arguments: "#1204(Sail,,7,0)" is message
// 1204 with the texts "Sail" and "" and the numbers 7 and 0.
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
#include "text_tables.h"

namespace affairtest {

inline std::string Narrow(const CString& text)
{
    std::string out;
    for (int i = 0; i < text.GetLength(); ++i) {
        const char16_t c = text.GetString()[i];
        out += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return out;
}

inline const char* NoticeName(EFlowNotice kind)
{
    static const char* const kNames[] = {"sentence",    "sailor",      "gold",         "questgold",   "buildship",
                                         "birth",       "appropriate", "discovergold", "discover",    "itemget",
                                         "lostitem",    "losttrade",   "lost",         "bazaar",      "product",
                                         "productfail", "productbig",  "catchfish",    "centerimage", "assistant",
                                         "fortune",     "event",       "itemdb",       "lbresult",    "lbsupply"};
    return kNames[static_cast<int>(kind)];
}

class RecordingOutlets : public IAffairOutlets {
public:
    std::vector<std::string> calls;
    BOOL noticesWork = TRUE;
    BOOL seaBattle = FALSE, landBattle = FALSE;
    std::vector<DWORD> battleMembers, party;

    void AddChatLine(const CNoticeTextPair& line) override
    {
        std::string call = "line " + std::to_string(line.m_nKind) + "/" + std::to_string(line.m_nListMask) + " " +
                           Narrow(line.m_strText);
        if (!line.m_strName.IsEmpty()) call += " by " + Narrow(line.m_strName);
        calls.push_back(call);
    }
    BOOL ShowNotice(const SAffairNotice& notice) override
    {
        std::string call = std::string(NoticeName(notice.kind)) + " '" + Narrow(notice.text) + "'";
        if (notice.sound >= 0) call += " s" + std::to_string(notice.sound);
        if (notice.sound2 >= 0) call += " s2:" + std::to_string(notice.sound2);
        for (LONG v : notice.values) call += " " + std::to_string(v);
        if (!notice.record.empty()) call += " record" + std::to_string(notice.record.size());
        if (noticesWork) calls.push_back(call);
        return noticesWork;
    }
    void PlaySoundEffect(int sound, int volume) override
    {
        calls.push_back("SE " + std::to_string(sound) + (volume ? " v" + std::to_string(volume) : ""));
    }
    void ShowPopPlate(DWORD chara, int image, float) override
    {
        calls.push_back("pop " + std::to_string(chara) + " " + std::to_string(image));
    }
    void ShowPopNumber(DWORD chara, int value, DWORD colour, float) override
    {
        calls.push_back("number " + std::to_string(chara) + " " + std::to_string(value) +
                        (colour == AFFAIR_NUMBER_GREEN ? " green"
                         : colour == AFFAIR_NUMBER_RED ? " red"
                                                       : " ?"));
    }
    void ShowStillPlate(DWORD chara, int id) override
    {
        calls.push_back("still " + std::to_string(chara) + " " + std::to_string(id));
    }
    void StartStateEffect(DWORD chara, int effect) override
    {
        calls.push_back("effect " + std::to_string(chara) + " " + std::to_string(effect));
    }
    void ShowSpeechBalloon(DWORD chara, const CString& text) override
    {
        calls.push_back("balloon " + std::to_string(chara) + " " + Narrow(text));
    }
    void TalkFor(DWORD chara, float seconds) override
    {
        calls.push_back("talk " + std::to_string(chara) + " " +
                        std::to_string(static_cast<int>(seconds * 10.0f + 0.5f)));
    }
    BOOL IsSeaBattleActive() override { return seaBattle; }
    BOOL IsSeaBattleParticipant(DWORD id) override { return Has(battleMembers, id); }
    BOOL IsLandBattleActive() override { return landBattle; }
    BOOL IsLandBattleMember(DWORD id) override { return Has(battleMembers, id); }
    BOOL IsPartyMember(DWORD id) override { return Has(party, id); }
    BOOL PartyHasMembers() override { return !party.empty(); }
    void SendHudPartCommand(int part, int command, LONG a, LONG b) override
    {
        calls.push_back("hud " + std::to_string(part) + " " + std::to_string(command) + " " + std::to_string(a) + " " +
                        std::to_string(b));
    }
    void PlayShipSound(DWORD chara, int sound) override
    {
        calls.push_back("shipsound " + std::to_string(chara) + " " + std::to_string(sound));
    }
    void AddBattleLine(const CString& text) override { calls.push_back("battle " + Narrow(text)); }
    BOOL GetSeaMapCoordinates(float x, float z, LONG& c1, LONG& c2) override
    {
        if (!seaScene) return FALSE;
        c1 = static_cast<LONG>(x);
        c2 = static_cast<LONG>(z);
        return TRUE;
    }
    CString GetCurrentAreaName() override { return areaName; }
    BOOL GetMapText(LONG key, CString& text) override
    {
        if (key != mapKey) return FALSE;
        text = u"MapText";
        return TRUE;
    }
    BOOL seaScene = FALSE;
    CString areaName;
    LONG mapKey = -1;

private:
    static BOOL Has(const std::vector<DWORD>& ids, DWORD id)
    {
        for (DWORD i : ids)
            if (i == id) return TRUE;
        return FALSE;
    }
};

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
    CCoreCharacter* own = nullptr;
    CCoreCharacter* other = nullptr;
};

using Calls = std::vector<std::string>;

}  // namespace affairtest
