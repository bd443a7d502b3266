// DispatchAffair: one affair code with its parameter block turned into what
// the player sees and hears.
#include "data/gamecore.h"
#include "game/affairblock.h"
#include "game/affairrecipes.h"
#include "game/affairstack.h"

namespace {

constexpr float kTalkSecondsPerChar = 0.3f;

// 247: a sentence with the received text and the display kind's sound.
void TextNotice(CAffairReader& in)
{
    const LONG kind = in.ReadLong();
    const CString text = in.ReadText();
    const int sound = kind != -1 ? GetDisplayKindSound(kind) : -1;
    ShowAffairNotice(EFlowNotice::Sentence, text, sound);
}

// 289: the chat line into the log, its sound, and the speaker's balloon.
void ChatLine(CAffairReader& in)
{
    const LONG kind = in.ReadLong();
    const DWORD speaker = in.ReadDWord();
    CNoticeTextPair line;
    line.m_nKind = in.ReadLong();
    line.m_nListMask = in.ReadLong();
    line.m_nAttributes = in.ReadLong();
    line.m_nReserved = in.ReadLong();
    line.m_strText = in.ReadText();
    line.m_strName = in.ReadText();
    CAffairStack& stack = GetAffairStack();
    IAffairOutlets& outlets = stack.GetOutlets();
    outlets.AddChatLine(line);
    const int sound = GetDisplayKindSound(kind);
    if (sound >= 0) outlets.PlaySoundEffect(sound, 0);
    if (speaker == 0) return;
    outlets.ShowSpeechBalloon(speaker, line.m_strText);
    const CGameCore* core = stack.GetGameCore();
    if (core && core->FindCharacter(static_cast<int>(speaker)))
        outlets.TalkFor(speaker, kTalkSecondsPerChar * static_cast<float>(line.m_strText.GetLength()));
}

}  // namespace

void DispatchAffair(CCoreCharacter* character, WORD code, const BYTE* block, DWORD length)
{
    CAffairReader in(block, length);
    switch (code) {
    case AFFAIR_TEXT_NOTICE: TextNotice(in); return;
    case AFFAIR_CHAT_LINE: ChatLine(in); return;
    default: break;
    }
    (void)character;
}
