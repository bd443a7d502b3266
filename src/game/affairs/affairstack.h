// The deferred affair queue: server notifications, chat-line posters and a
// few client parts queue the reactions to what happened to a character, and
// the main scene plays them on its next frame, in arrival order. Besides the
// affair codes (kind 0, played by DispatchAffair) it carries skill uses
// (kind 1) and item uses (kind 2) of a character.
//
// The application owns the queue with the game core, the game socket and the
// outlets it plays through; the newest one alive is the one GetAffairStack
// answers.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "common/currentcontext.h"
#include "game/affairs/affairoutlets.h"
#include "game/affairs/noticetext.h"
#include "win32/windef.h"

class CCoreCharacter;
class CGameCore;
class CRyParty;
class CRySocket;

// Affair codes the queue writes itself.
enum : WORD {
    AFFAIR_TEXT_NOTICE = 247,
    AFFAIR_WEATHER_ENTER_4 = 252,
    AFFAIR_WEATHER_ENTER_5 = 253,
    AFFAIR_WEATHER_LEAVE_4 = 254,
    AFFAIR_WEATHER_LEAVE_5 = 255,
    AFFAIR_CHAT_LINE = 289,
};
// The fixed block PushAffair copies.
inline constexpr DWORD AFFAIR_BLOCK_SIZE = 64;

class CNoAffairOutlets;

class CAffairStack : public CCurrentContext<CAffairStack> {
public:
    enum { KIND_AFFAIR = 0, KIND_SKILL = 1, KIND_ITEM = 2 };

    // One queued entry; the queue owns it and its block.
    struct CAffair {
        int m_nKind = KIND_AFFAIR;
        DWORD m_dwCharaId = 0;
        // Affair code, skill id or the used item's value (16 bits).
        WORD m_wCode = 0;
        DWORD m_dwLength = 0;
        std::unique_ptr<BYTE[]> m_pBlock;

        // No character, no block.
        void Clear();
        void Release();
        void CopyFrom(const CAffair& other);
    };

    // Becomes the queue GetAffairStack answers, over the game core it finds
    // characters in and the socket it sends action codes with (either may be
    // null: no characters, nothing sent).
    explicit CAffairStack(CGameCore* core = nullptr, CRySocket* socket = nullptr);
    ~CAffairStack();
    CAffairStack(const CAffairStack&) = delete;
    CAffairStack& operator=(const CAffairStack&) = delete;

    static CAffairStack& Instance();

    // Where the reactions go (null: nowhere).
    void SetOutlets(IAffairOutlets* outlets);
    IAffairOutlets& GetOutlets() const { return *m_pOutlets; }
    // Who shows and plays the cues (null: nobody); the queue keeps the one
    // it is given whole until the next.
    void SetCues(IAffairCues* cues);
    void SetCues(std::unique_ptr<IAffairCues> cues);
    IAffairCues& GetCues() const { return *m_pCues; }
    // Whose texts the affairs quote (null: none); kept whole like the cues.
    void SetMapTexts(IAffairMapTexts* texts);
    void SetMapTexts(std::unique_ptr<IAffairMapTexts> texts);
    IAffairMapTexts& GetMapTexts() const { return *m_pMapTexts; }
    // The player's party the witness rule asks (null: none).
    void SetParty(const CRyParty* party) { m_pParty = party; }
    const CRyParty* GetParty() const { return m_pParty; }
    CGameCore* GetGameCore() const { return m_pCore; }
    CRySocket* GetSocket() const { return m_pSocket; }

    // ---- Pushers ---------------------------------------------------------------
    // Kind 0; a block is copied as 64 bytes.
    void PushAffair(DWORD charaId, WORD code, const void* block);
    // Kind 0; the bytes are copied when both the pointer and the length are
    // non-zero.
    void PushAffairData(DWORD charaId, WORD code, const void* bytes, DWORD length);
    void PushSkillAffair(DWORD charaId, WORD skillId);
    // Kind 2 with the item id as its 4-byte block.
    void PushItemAffair(DWORD charaId, WORD value, DWORD itemId);
    // Affair 289 without a character: the chat line block of the record.
    void PushChatLine(const CNoticeTextPair& line, LONG displayKind, DWORD speakerId);
    // Kind 3, list mask 3.
    void PushInfoLine(const CString& text, LONG displayKind);
    // Kind 10, list mask 63.
    void PushSystemLine(const CString& text, LONG displayKind);
    // Kind 11, list mask 0x8001, with the speaker.
    void PushServerLine(DWORD speakerId, const CString& name, const CString& text, LONG displayKind);
    // Affair 247 without a character; an empty text queues nothing.
    void PushTextNotice(const CString& text, LONG displayKind);

    // Removes and frees every entry without playing it.
    void Clear();
    // Plays every entry queued so far, and those queued while it runs.
    void ProcessAffairs();

    int GetCount() const { return static_cast<int>(m_queue.size()); }
    // The entry at a position from the front (tests and tools read it).
    const CAffair* GetAt(int index) const;

private:
    void Push(int kind, DWORD charaId, WORD code, const void* bytes, DWORD length);

    CGameCore* m_pCore;
    CRySocket* m_pSocket;
    std::unique_ptr<CNoAffairOutlets> m_pNoOutlets;
    IAffairOutlets* m_pOutlets;
    std::unique_ptr<IAffairCues> m_pNoCues;
    IAffairCues* m_pCues;
    std::unique_ptr<IAffairCues> m_pOwnedCues;
    IAffairMapTexts* m_pMapTexts;
    std::unique_ptr<IAffairMapTexts> m_pOwnedMapTexts;
    const CRyParty* m_pParty = nullptr;
    std::deque<std::unique_ptr<CAffair>> m_queue;
};

// The current queue.
CAffairStack& GetAffairStack();

// The chat line block of affair 289 and the text notice block of 247.
std::vector<BYTE> MakeChatLineBlock(const CNoticeTextPair& line, LONG displayKind, DWORD speakerId);
std::vector<BYTE> MakeTextNoticeBlock(const CString& text, LONG displayKind);

// ---- The reactions of the entry kinds -------------------------------------------
// Affair codes 0 to 301 have a meaning; higher codes do nothing.
inline constexpr WORD AFFAIR_CODE_COUNT = 302;
// Plays one affair: code, and its block of length bytes (nothing is read past
// it; a number past the end reads 0, a text ends at the end of the block).
// The character is null for affairs without one: only 218, 219, 237, 247
// and 289 act then. The scripted events call it directly for 293 to 297.
void DispatchAffair(CCoreCharacter* character, WORD code, const BYTE* block, DWORD length);
// Whether a code has a reaction at all.
BOOL IsAffairCodeUsed(WORD code);
void DispatchSkillAffair(CCoreCharacter& character, WORD skillId);
void DispatchItemAffair(CCoreCharacter& character, WORD value, DWORD itemId);
// Whether the character is close enough (or in the player's battle) for
// its visual reactions.
BOOL IsInAffairRange(const CCoreCharacter& character);
// Whether the player hears of the character's doings (its battle or party).
BOOL IsAffairWitness(const CCoreCharacter& character);
// Sound 1542, fainter with the distance to the player.
void PlayAffairSound(const CCoreCharacter& character);
// The weather affairs of the own character: its condition now, or the change
// to a new condition.
void QueueConditionAffair(const CCoreCharacter& character);
void QueueConditionChangeAffair(const CCoreCharacter& character, int condition);

// The chat-line posters: each queues its line on the current queue, so it
// shows on the next main-scene frame in order with the affairs around it.
inline void PostSystemMessage(const CString& text, LONG displayKind)
{
    GetAffairStack().PushSystemLine(text, displayKind);
}
// A save that failed in play: the player reads what was not kept and the
// file it was to go to (a game path, named as this system names it) as a
// system line ("<what> could not be saved to <file>."), and the log has it
// as a warning.
void PostNotSavedMessage(const char* what, const std::string& gameFile);
void PostNotSavedMessage(const char* what, const CString& gameFile);
inline void PostInfoMessage(const CString& text, LONG displayKind) { GetAffairStack().PushInfoLine(text, displayKind); }
inline void PostServerMessage(DWORD speakerId, const CString& name, const CString& text, LONG displayKind)
{
    GetAffairStack().PushServerLine(speakerId, name, text, displayKind);
}
inline void PostChatLine(const CNoticeTextPair& line, LONG displayKind, DWORD speakerId)
{
    GetAffairStack().PushChatLine(line, displayKind, speakerId);
}
