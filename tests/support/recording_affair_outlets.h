// A recording double of the affair queue's outlets and cues: every reaction
// as one line of text, in the order the affairs make them ("line 10/63 ...",
// "still 100 13", "SE 1542 v-1250", ...). A test registers it on a queue as
// all three (SetOutlets, SetCues and SetMapTexts) and reads or takes the
// lines.
#pragma once

#include <string>
#include <vector>

#include "game/affairs/affairoutlets.h"

namespace affairtest {

// Works one UTF-16 unit at a time, so the result has as many characters as GetLength() counts.
// Units below 0x80 pass unchanged and the others become '?'; a surrogate pair therefore gives two
// marks.
inline std::string Narrow(const CString& text)
{
    std::string out;
    for (int i = 0; i < text.GetLength(); ++i) {
        const char16_t c = text.GetString()[i];
        out += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return out;
}

// The kind's value is the index, so the names must stand in the order of EFlowNotice's values: 0
// gives "sentence", 24 gives "lbsupply". A kind put in the middle of the enum needs its name at
// the same place here.
inline const char* NoticeName(EFlowNotice kind)
{
    static const char* const kNames[] = {"sentence",    "sailor",      "gold",         "questgold",   "buildship",
                                         "birth",       "appropriate", "discovergold", "discover",    "itemget",
                                         "lostitem",    "losttrade",   "lost",         "bazaar",      "product",
                                         "productfail", "productbig",  "catchfish",    "centerimage", "assistant",
                                         "fortune",     "event",       "itemdb",       "lbresult",    "lbsupply"};
    return kNames[static_cast<int>(kind)];
}

// One object takes all three interfaces so that their calls land in one list and keep their order
// among each other. The queries that hand back a value (GetSeaMapCoordinates, GetCurrentAreaName,
// GetMapText) add no line; they answer from the fields at the end, which a test sets.
class RecordingOutlets : public IAffairOutlets, public IAffairCues, public IAffairMapTexts {
public:
    std::vector<std::string> calls;
    // FALSE makes ShowNotice answer FALSE and leave no line, as if the notice could not be shown.
    BOOL noticesWork = TRUE;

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
        // A negative sound number is left out, while 0 is written as " s0". The "s2:" mark keeps a
        // second sound from being read as the first.
        if (notice.sound >= 0) call += " s" + std::to_string(notice.sound);
        if (notice.sound2 >= 0) call += " s2:" + std::to_string(notice.sound2);
        for (LONG v : notice.values) call += " " + std::to_string(v);
        // Just the record's size is written, so two records of equal length give the same line.
        if (!notice.record.empty()) call += " record" + std::to_string(notice.record.size());
        if (noticesWork) calls.push_back(call);
        return noticesWork;
    }
    void PlaySoundEffect(int sound, int volume) override
    {
        // Volume 0 adds nothing: 1542 at 0 gives "SE 1542", at -1250 "SE 1542 v-1250".
        calls.push_back("SE " + std::to_string(sound) + (volume ? " v" + std::to_string(volume) : ""));
    }
    void ShowPopPlate(DWORD chara, int image, float) override
    {
        calls.push_back("pop " + std::to_string(chara) + " " + std::to_string(image));
    }
    void ShowPopNumber(DWORD chara, int value, DWORD colour, float) override
    {
        // The colour is written as a word, with "?" for one that is neither constant; the float is
        // not recorded.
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
    // "balloon <speaker> <chat kind> <text>".
    void ShowSpeechBalloon(DWORD chara, int kind, const CString& text) override
    {
        calls.push_back("balloon " + std::to_string(chara) + " " + std::to_string(kind) + " " + Narrow(text));
    }
    void TalkFor(DWORD chara, float seconds) override
    {
        // Written in tenths of a second, rounded to the nearest, which keeps float noise out of
        // the text: 1.26 gives 12.6 + 0.5 = 13.1, so "13".
        calls.push_back("talk " + std::to_string(chara) + " " +
                        std::to_string(static_cast<int>(seconds * 10.0f + 0.5f)));
    }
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
        // Outside a sea scene c1 and c2 stay untouched. Otherwise x and z come back cut toward
        // zero, so 12.9 gives 12.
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
    // The one key GetMapText answers; for other keys it returns FALSE and leaves the text as it
    // was.
    LONG mapKey = -1;
};

}  // namespace affairtest
