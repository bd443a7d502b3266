// Where the reactions of the affairs go: chat lines, result notices and the
// map's answers (IAffairOutlets, the application's over the chat line store,
// the system message display, the flow manager and the map), the texts of
// the world map they quote (IAffairMapTexts), and what they show over
// characters and ships and play (IAffairCues: sounds, pop plates, numbers,
// state effects, balloons, HUD part commands, battle lines), which the HUD,
// the characters, the ships and the sound player take. The affair queue
// holds the registered ones; who takes part in a battle and who is in the
// party it asks the battle states and the party themselves.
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
    DestroyItem,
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
    // The sea scene's two map coordinates of a world position; FALSE when
    // the current main scene is not the sea scene.
    virtual BOOL GetSeaMapCoordinates(float x, float z, LONG& c1, LONG& c2) = 0;
    // The name of the map's current area (empty for none).
    virtual CString GetCurrentAreaName() = 0;

protected:
    ~IAffairOutlets() = default;
};

// The world map's texts the affairs quote (the queue may own the
// registered one).
class IAffairMapTexts {
public:
    // The map's text for a key; FALSE when it has none.
    virtual BOOL GetMapText(LONG key, CString& text) = 0;

    virtual ~IAffairMapTexts() = default;
};

// What the affairs show and play over characters and ships (the queue may
// own the registered one).
class IAffairCues {
public:
    // Plays a sound at once with a volume value (0 full, -5000 faintest).
    virtual void PlaySoundEffect(int sound, int volume) = 0;
    virtual void ShowPopPlate(DWORD charaId, int image, float seconds) = 0;
    virtual void ShowPopNumber(DWORD charaId, int value, DWORD colour, float seconds) = 0;
    // The still plate of a skill or item over the character.
    virtual void ShowStillPlate(DWORD charaId, int id) = 0;
    virtual void StartStateEffect(DWORD charaId, int effect) = 0;
    // A speech balloon with the text over the character; kind is the chat
    // kind of the line, whose chat colour the text takes (0 black).
    virtual void ShowSpeechBalloon(DWORD charaId, int kind, const CString& text) = 0;
    // The character talks (mouth motion) for the seconds.
    virtual void TalkFor(DWORD charaId, float seconds) = 0;
    // A command to a HUD part (part 0 the fleet panel) with two values.
    virtual void SendHudPartCommand(int part, int command, LONG a, LONG b) = 0;
    // The character's ship model plays a positional sound.
    virtual void PlayShipSound(DWORD charaId, int sound) = 0;
    // A line in the sea battle's message list.
    virtual void AddBattleLine(const CString& text) = 0;

    virtual ~IAffairCues() = default;
};
