// Arbitrary bytes as an affair: the first byte picks the character (the own
// one, another one or none), the next two the affair code (little-endian),
// the rest is the parameter block of any length. The affair goes through the
// queue and its drain into the dispatcher, which must read only the block;
// the outlets touch every text they are handed.
#include <cstddef>
#include <cstdint>

#include "data/datacontext.h"
#include "data/gamecore.h"
#include "game/affairs/affairoutlets.h"
#include "game/affairs/affairstack.h"
#include "game/model/party.h"

namespace {

class TouchingOutlets : public IAffairOutlets, public IAffairCues, public IAffairMapTexts {
public:
    unsigned total = 0;
    void Touch(const CString& text)
    {
        for (int i = 0; i < text.GetLength(); ++i) total += text.GetString()[i];
    }
    void AddChatLine(const CNoticeTextPair& line) override
    {
        Touch(line.m_strText);
        Touch(line.m_strName);
    }
    BOOL ShowNotice(const SAffairNotice& notice) override
    {
        Touch(notice.text);
        for (BYTE b : notice.record) total += b;
        return TRUE;
    }
    void PlaySoundEffect(int sound, int volume) override { total += static_cast<unsigned>(sound + volume); }
    void ShowPopPlate(DWORD, int image, float) override { total += static_cast<unsigned>(image); }
    void ShowPopNumber(DWORD, int value, DWORD, float) override { total += static_cast<unsigned>(value); }
    void ShowStillPlate(DWORD, int id) override { total += static_cast<unsigned>(id); }
    void StartStateEffect(DWORD, int effect) override { total += static_cast<unsigned>(effect); }
    void ShowSpeechBalloon(DWORD, int kind, const CString& text) override
    {
        total += static_cast<unsigned>(kind);
        Touch(text);
    }
    void TalkFor(DWORD, float) override {}
    void SendHudPartCommand(int, int, LONG, LONG) override {}
    void PlayShipSound(DWORD, int) override {}
    void AddBattleLine(const CString& text) override { Touch(text); }
    BOOL GetSeaMapCoordinates(float, float, LONG& c1, LONG& c2) override
    {
        c1 = c2 = 1;
        return TRUE;
    }
    CString GetCurrentAreaName() override { return CString(u"area"); }
    BOOL GetMapText(LONG, CString& text) override
    {
        text = u"map";
        return TRUE;
    }
};

struct World {
    CDataContext context;
    CGameCore core;
    TouchingOutlets outlets;
    CAffairStack stack{&core, nullptr};
    // Both characters are in the player's party.
    CRyParty party;
    World()
    {
        stack.SetOutlets(&outlets);
        stack.SetCues(&outlets);
        stack.SetMapTexts(&outlets);
        stack.SetParty(&party);
        for (DWORD id : {100u, 200u}) {
            CRyPartyMember member;
            member.m_dwID = id;
            party.AddMember(member);
        }
        core.GetMyCharacter()->SetId(100);
        for (int id : {100, 200}) {
            CCoreCharacter* c = core.FindOrCreateCharacter(id);
            c->SetName(u"Name");
            c->AddStateFlags(CHARA_STATE_ACTIVE | CHARA_STATE_LOADED);
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static World world;
    if (size < 3) return 0;
    static const DWORD kCharacters[3] = {100, 200, 0};
    const DWORD chara = kCharacters[data[0] % 3];
    const WORD code = static_cast<WORD>(data[1] | (data[2] << 8));
    world.stack.PushAffairData(chara, code, data + 3, static_cast<DWORD>(size - 3));
    world.stack.ProcessAffairs();
    return 0;
}
