// Where the reactions of the affairs go: chat lines, result notices, sounds,
// pop plates, state effects and the battle and party questions they ask.
// The application implements it over the chat line store, the system
// message display and the flow manager, and records what has no subsystem to
// show it yet; the affair queue holds the registered one.
#pragma once

#include <vector>

#include "game/affairs/noticetext.h"
#include "mfc/string.h"
#include "win32/windef.h"

// The kinds of result notice the flow manager shows.
enum class EFlowNotice {
    Sentence,
    Sailor,
    GetGold,
    QuestGold,
    BuildShip,
    Birth,
    Appropriate,
    DiscoverGold,
    Discover,
    ItemGet,
    LostItem,
    LostTrade,
    Lost,
    Bazaar,
    Product,
    ProductFail,
    ProductBigSuccess,
    CatchFish,
    CenterImage,
    Assistant,
    Fortune,
    Event,
    ItemDB,
    LandBattleResult,
    LandBattleSupplyResult,
};

// One result notice: its kind, its text, the sounds of its two slots (played
// once when it is first drawn; -1 none) and the numbers its kind shows, in
// the order the kind takes them (a bazaar notice carries its record bytes).
struct SAffairNotice {
    EFlowNotice kind = EFlowNotice::Sentence;
    CString text;
    int sound = -1;
    int sound2 = -1;
    std::vector<LONG> values;
    std::vector<BYTE> record;
};

// Colours of the numbers over characters.
inline constexpr DWORD AFFAIR_NUMBER_GREEN = 0xFF009900;
inline constexpr DWORD AFFAIR_NUMBER_RED = 0xFFFF0000;
// How long pop plates and numbers stay, in seconds.
inline constexpr float AFFAIR_POP_SECONDS = 5.0f;

class IAffairOutlets {
public:
    // A line for the chat log (the store drops an empty text).
    virtual void AddChatLine(const CNoticeTextPair& line) = 0;
    // Shows a result notice; FALSE when it could not be created (its sounds
    // are then lost with it).
    virtual BOOL ShowNotice(const SAffairNotice& notice) = 0;
    // Plays a sound at once with a volume value (0 full, -5000 faintest).
    virtual void PlaySoundEffect(int sound, int volume) = 0;
    virtual void ShowPopPlate(DWORD charaId, int image, float seconds) = 0;
    virtual void ShowPopNumber(DWORD charaId, int value, DWORD colour, float seconds) = 0;
    // The still plate of a skill or item over the character.
    virtual void ShowStillPlate(DWORD charaId, int id) = 0;
    virtual void StartStateEffect(DWORD charaId, int effect) = 0;
    // A speech balloon with the text over the character.
    virtual void ShowSpeechBalloon(DWORD charaId, const CString& text) = 0;
    // The character talks (mouth motion) for the seconds.
    virtual void TalkFor(DWORD charaId, float seconds) = 0;

    // A command to a HUD part (part 0 the fleet panel) with two values.
    virtual void SendHudPartCommand(int part, int command, LONG a, LONG b) = 0;
    // The character's ship model plays a positional sound.
    virtual void PlayShipSound(DWORD charaId, int sound) = 0;
    // A line in the sea battle's message list.
    virtual void AddBattleLine(const CString& text) = 0;
    // The sea scene's two map coordinates of a world position; FALSE when
    // the current main scene is not the sea scene.
    virtual BOOL GetSeaMapCoordinates(float x, float z, LONG& c1, LONG& c2) = 0;
    // The name of the map's current area (empty for none).
    virtual CString GetCurrentAreaName() = 0;
    // The map's text for a key; FALSE when it has none.
    virtual BOOL GetMapText(LONG key, CString& text) = 0;

    // The battle and party questions of the range and witness tests.
    virtual BOOL IsSeaBattleActive() = 0;
    virtual BOOL IsSeaBattleParticipant(DWORD charaId) = 0;
    virtual BOOL IsLandBattleActive() = 0;
    virtual BOOL IsLandBattleMember(DWORD charaId) = 0;
    virtual BOOL IsPartyMember(DWORD charaId) = 0;
    virtual BOOL PartyHasMembers() = 0;

protected:
    ~IAffairOutlets() = default;
};
