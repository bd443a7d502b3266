#include "game/affairs/affairstack.h"

#include <algorithm>
#include <cstring>

#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "game/affairs/affairblock.h"
#include "game/affairs/affairrecipes.h"
#include "game/affairs/silentaffaircues.h"
#include "game/model/battlestate.h"
#include "game/model/party.h"
#include "net/protocol/worldconv.h"
#include "win32/fileapi.h"
#include "win32/runlog.h"

namespace {}  // namespace

// Without registered outlets and cues every reaction goes nowhere.
class CNoAffairOutlets final : public IAffairOutlets, public IAffairMapTexts {
public:
    // These answers report failure rather than success, so a caller can tell that a notice was not
    // shown or a text not found.
    void AddChatLine(const CNoticeTextPair&) override {}
    BOOL ShowNotice(const SAffairNotice&) override { return FALSE; }
    BOOL GetSeaMapCoordinates(float, float, LONG&, LONG&) override { return FALSE; }
    CString GetCurrentAreaName() override { return CString(); }
    BOOL GetMapText(LONG, CString&) override { return FALSE; }
};

namespace {

constexpr int kAffairSound = 1542;
constexpr int kSkillPlateShip13 = 195, kSkillPlateShip = 187, kSkillPlateLand22 = 188, kSkillPlateLand = 186;
constexpr int kItemEffectShip = 232, kItemEffectLand = 231;
constexpr int kLandBattleItemAction = 34;

D3DXVECTOR3 GroundPoint(const CCoreCharacter& c) { return {c.m_vPosition[0], c.m_vPosition[1], c.m_vPosition[2]}; }

// The squared ground distance to the player's character and the square of
// the view range.
float DistanceSquaredToPlayer(const CCoreCharacter& character, const CGameCore& core)
{
    // Left squared to spare the root; callers must compare it with a squared range.
    return geometry::GetDistanceSquaredXZ(GroundPoint(character), GroundPoint(*core.GetMyCharacter()));
}

}  // namespace

// ---- Entries ----------------------------------------------------------------------

void CAffairStack::CAffair::Clear()
{
    // Kind and code keep their values; only the character, the length and the block are reset.
    m_dwCharaId = 0;
    m_dwLength = 0;
    m_pBlock.reset();
}

// Frees the bytes but leaves the length as it was, so the length alone does not prove that a block
// exists.
void CAffairStack::CAffair::Release() { m_pBlock.reset(); }

void CAffairStack::CAffair::CopyFrom(const CAffair& other)
{
    m_nKind = other.m_nKind;
    m_dwCharaId = other.m_dwCharaId;
    m_wCode = other.m_wCode;
    // The copy gets a block of its own, since each entry owns its bytes. The source must be a
    // different entry: the old block is freed before the source is read.
    m_pBlock.reset();
    m_dwLength = 0;
    // Both are tested because a released entry can have a length without a block. Such a source
    // gives a copy with length 0.
    if (other.m_pBlock && other.m_dwLength) {
        m_pBlock = std::make_unique<BYTE[]>(other.m_dwLength);
        std::memcpy(m_pBlock.get(), other.m_pBlock.get(), other.m_dwLength);
        m_dwLength = other.m_dwLength;
    }
}

// ---- The queue ----------------------------------------------------------------------

CAffairStack::CAffairStack(CGameCore* core, CRySocket* socket)
    : m_pCore(core), m_pSocket(socket), m_pNoOutlets(std::make_unique<CNoAffairOutlets>()),
      m_pOutlets(m_pNoOutlets.get()), m_pNoCues(std::make_unique<CSilentAffairCues>()), m_pCues(m_pNoCues.get()),
      m_pMapTexts(m_pNoOutlets.get())
{}

// Defined here, where CNoAffairOutlets is a complete type; destroying the unique_ptr that holds it
// requires that.
CAffairStack::~CAffairStack() = default;

CAffairStack& CAffairStack::Instance() { return Current(); }

CAffairStack& GetAffairStack() { return CAffairStack::Instance(); }

// Null brings back the silent outlets, so the pointer is never null. The object is not owned and
// must live until it is replaced.
void CAffairStack::SetOutlets(IAffairOutlets* outlets) { m_pOutlets = outlets ? outlets : m_pNoOutlets.get(); }

void CAffairStack::SetCues(IAffairCues* cues)
{
    // Destroys cues handed over earlier with ownership, so the argument must not be that same
    // object. Cues given as a plain pointer stay the caller's.
    m_pOwnedCues.reset();
    m_pCues = cues ? cues : m_pNoCues.get();
}

void CAffairStack::SetMapTexts(IAffairMapTexts* texts)
{
    m_pOwnedMapTexts.reset();
    m_pMapTexts = texts ? texts : m_pNoOutlets.get();
}

void CAffairStack::SetMapTexts(std::unique_ptr<IAffairMapTexts> texts)
{
    // The order matters: the plain overload destroys the previously owned object and sets the
    // pointer, and only then is ownership taken. Stored first, the new object would be destroyed
    // by that reset.
    SetMapTexts(texts.get());
    m_pOwnedMapTexts = std::move(texts);
}

void CAffairStack::SetCues(std::unique_ptr<IAffairCues> cues)
{
    // Same order as for the map texts: the plain overload empties m_pOwnedCues, so the new object
    // may move in only afterwards.
    SetCues(cues.get());
    m_pOwnedCues = std::move(cues);
}

void CAffairStack::Push(int kind, DWORD charaId, WORD code, const void* bytes, DWORD length)
{
    // Only stores; nothing is played until ProcessAffairs runs. The bytes are copied, so the
    // caller's buffer may go away after the call. With null bytes or a length of 0 the entry has
    // no block.
    auto entry = std::make_unique<CAffair>();
    entry->m_nKind = kind;
    entry->m_dwCharaId = charaId;
    entry->m_wCode = code;
    if (bytes && length) {
        entry->m_pBlock = std::make_unique<BYTE[]>(length);
        std::memcpy(entry->m_pBlock.get(), bytes, length);
        entry->m_dwLength = length;
    }
    m_queue.push_back(std::move(entry));
}

void CAffairStack::PushAffair(DWORD charaId, WORD code, const void* block)
{
    // A block that is given must have at least AFFAIR_BLOCK_SIZE readable bytes, because that many
    // are copied whatever the code is. Shorter or longer data goes through PushAffairData.
    Push(KIND_AFFAIR, charaId, code, block, block ? AFFAIR_BLOCK_SIZE : 0);
}

void CAffairStack::PushAffairData(DWORD charaId, WORD code, const void* bytes, DWORD length)
{
    Push(KIND_AFFAIR, charaId, code, bytes, length);
}

// The skill id travels in the entry's code field, from where ProcessAffairs hands it to
// DispatchSkillAffair.
void CAffairStack::PushSkillAffair(DWORD charaId, WORD skillId) { Push(KIND_SKILL, charaId, skillId, nullptr, 0); }

void CAffairStack::PushItemAffair(DWORD charaId, WORD value, DWORD itemId)
{
    // The code field is taken by the value, so the item id goes into a block of four bytes.
    // ProcessAffairs reads it back with a single ReadDWord.
    CAffairBlockWriter block(4);
    block.WriteDWord(itemId);
    Push(KIND_ITEM, charaId, value, block.GetData(), block.GetSize());
}

std::vector<BYTE> MakeChatLineBlock(const CNoticeTextPair& line, LONG displayKind, DWORD speakerId)
{
    // The 24 is the six fields of four bytes written before the two texts. Whoever reads the block
    // must follow the order of these writes, as nothing in it marks the fields.
    CAffairBlockWriter block(24 + AffairTextBytes(line.m_strText) + AffairTextBytes(line.m_strName));
    block.WriteLong(displayKind);
    block.WriteDWord(speakerId);
    block.WriteLong(line.m_nKind);
    block.WriteLong(line.m_nListMask);
    block.WriteLong(line.m_nAttributes);
    block.WriteLong(line.m_nReserved);
    block.WriteText(line.m_strText);
    block.WriteText(line.m_strName);
    return block.GetBytes();
}

std::vector<BYTE> MakeTextNoticeBlock(const CString& text, LONG displayKind)
{
    // Four bytes for the display kind, then the text. The kind comes first here too, as in the
    // chat line block.
    CAffairBlockWriter block(4 + AffairTextBytes(text));
    block.WriteLong(displayKind);
    block.WriteText(text);
    return block.GetBytes();
}

void CAffairStack::PushChatLine(const CNoticeTextPair& line, LONG displayKind, DWORD speakerId)
{
    const std::vector<BYTE> block = MakeChatLineBlock(line, displayKind, speakerId);
    // Character id 0 means the line belongs to no character, so ProcessAffairs plays it without a
    // lookup. Push copies the bytes before the local vector ends.
    Push(KIND_AFFAIR, 0, AFFAIR_CHAT_LINE, block.data(), static_cast<DWORD>(block.size()));
}

namespace {
CNoticeTextPair MakeLine(LONG kind, LONG mask, const CString& name, const CString& text)
{
    // Attributes and the reserved field keep the defaults of the new line, and MakeChatLineBlock
    // writes them all the same.
    CNoticeTextPair line;
    line.m_nKind = kind;
    line.m_nListMask = mask;
    line.m_strName = name;
    line.m_strText = text;
    return line;
}
}  // namespace

void CAffairStack::PushInfoLine(const CString& text, LONG displayKind)
{
    PushChatLine(MakeLine(CNoticeTextPair::KIND_INFO, CNoticeTextPair::MASK_INFO, CString(), text), displayKind, 0);
}

void CAffairStack::PushSystemLine(const CString& text, LONG displayKind)
{
    PushChatLine(MakeLine(CNoticeTextPair::KIND_SYSTEM, CNoticeTextPair::MASK_SYSTEM, CString(), text), displayKind, 0);
}

void PostNotSavedMessage(const char* what, const std::string& gameFile)
{
    // The file as this system names it, where it names one.
    const std::string resolved = platform::ResolvePath(gameFile);
    // Refers to one of two strings that both outlive it. The log and the player's message then
    // name the same path.
    const std::string& file = resolved.empty() ? gameFile : resolved;
    platform::LogFormat(platform::LogLevel::Warning, "%s could not be saved to %s", what, file.c_str());
    // The answers' display kind: a line of the chat's system channel.
    constexpr LONG kDisplayKind = 2;
    const std::string text = std::string(what) + " could not be saved to " + file + ".";
    PostSystemMessage(CString(text.c_str()), kDisplayKind);
}

void PostNotSavedMessage(const char* what, const CString& file)
{
    // The temporary narrow string lives until the end of this statement, and std::string has
    // copied its text by then.
    PostNotSavedMessage(what, std::string(CStringA(file).GetString()));
}

void CAffairStack::PushServerLine(DWORD speakerId, const CString& name, const CString& text, LONG displayKind)
{
    // The speaker's id goes into the block, not into the entry's character id. The line is thus
    // played even if the speaker is not loaded.
    PushChatLine(MakeLine(CNoticeTextPair::KIND_SERVER, CNoticeTextPair::MASK_SERVER, name, text), displayKind,
                 speakerId);
}

void CAffairStack::PushTextNotice(const CString& text, LONG displayKind)
{
    // An empty notice is not queued at all, whereas the chat line functions queue their line
    // without looking at the text.
    if (text.IsEmpty()) return;
    const std::vector<BYTE> block = MakeTextNoticeBlock(text, displayKind);
    Push(KIND_AFFAIR, 0, AFFAIR_TEXT_NOTICE, block.data(), static_cast<DWORD>(block.size()));
}

void CAffairStack::Clear() { m_queue.clear(); }

const CAffairStack::CAffair* CAffairStack::GetAt(int index) const
{
    // Any index outside the queue, negative ones included, gives null. The entry still belongs to
    // the queue, so the pointer is good only until the entry is played or cleared.
    return index >= 0 && index < GetCount() ? m_queue[static_cast<std::size_t>(index)].get() : nullptr;
}

void CAffairStack::ProcessAffairs()
{
    // Runs until the queue is empty, including entries added meanwhile. A reaction that always
    // pushes another affair would keep this loop from ending.
    while (!m_queue.empty()) {
        // Taken out first: what the entry's reactions push lands behind it
        // and is played in this same drain.
        std::unique_ptr<CAffair> entry = std::move(m_queue.front());
        m_queue.pop_front();
        CCoreCharacter* character = nullptr;
        // Id 0 goes on with a null character. An entry that names a character who is not found or
        // not loaded is dropped for good, not kept for a later call.
        if (entry->m_dwCharaId != 0) {
            character = m_pCore ? m_pCore->FindCharacter(static_cast<int>(entry->m_dwCharaId)) : nullptr;
            if (!character || !character->IsActiveAndLoaded()) continue;
        }
        switch (entry->m_nKind) {
        case KIND_AFFAIR: DispatchAffair(character, entry->m_wCode, entry->m_pBlock.get(), entry->m_dwLength); break;
        case KIND_SKILL:
            // The dispatcher takes a reference, so a skill entry with character id 0 is skipped
            // here; item entries are treated the same way.
            if (character) DispatchSkillAffair(*character, entry->m_wCode);
            break;
        case KIND_ITEM:
            if (character) {
                CAffairReader block(entry->m_pBlock.get(), entry->m_dwLength);
                DispatchItemAffair(*character, entry->m_wCode, block.ReadDWord());
            }
            break;
        default: break;
        }
    }
}

// ---- Skill and item uses ----------------------------------------------------------

namespace {

// A running battle decides alone: its participants (the sea battle's) or
// members (the land battle's) count wherever they are, nobody else does.
// Undecided without a battle.
enum class EBattleWitness { Undecided, Yes, No };
EBattleWitness AskRunningBattle(DWORD id)
{
    // The sea battle is asked first, so it decides alone if both battles should be active.
    const CSeaBattleState& sea = GetSeaBattleState();
    if (sea.IsActive()) return sea.IsParticipantId(LONG(id)) ? EBattleWitness::Yes : EBattleWitness::No;
    const CLandBattleMembers& land = GetLandBattleMembers();
    if (land.IsActive()) return land.Contains(LONG(id)) ? EBattleWitness::Yes : EBattleWitness::No;
    return EBattleWitness::Undecided;
}

}  // namespace

BOOL IsInAffairRange(const CCoreCharacter& character)
{
    if (!character.IsActiveAndLoaded()) return FALSE;
    // Comes before the battle test, so the player's own character is in range whatever a battle's
    // lists say.
    if (character.IsOwnCharacter()) return TRUE;
    CAffairStack& stack = GetAffairStack();
    const EBattleWitness battle = AskRunningBattle(static_cast<DWORD>(character.GetId()));
    if (battle != EBattleWitness::Undecided) return battle == EBattleWitness::Yes;
    // Reached only without a battle; during one, characters of these types count if they are
    // listed in it.
    if (character.IsTypeOneToFive()) return FALSE;
    const CGameCore* core = stack.GetGameCore();
    if (!core) return FALSE;
    const float range = GetAffairViewRange(*core);
    // The factor applies to the squared range, so the reach is about 0.816 of it: a range of 100
    // gives a limit of 6660, or a distance of about 81.6.
    return DistanceSquaredToPlayer(character, *core) <= 0.666f * range * range;
}

BOOL IsAffairWitness(const CCoreCharacter& character)
{
    if (!character.IsActiveAndLoaded()) return FALSE;
    const DWORD id = static_cast<DWORD>(character.GetId());
    // The own character gets no special treatment here; the dispatchers test for it before they
    // ask. Outside a battle only party members are witnesses, at any distance, and without a party
    // nobody is.
    const EBattleWitness battle = AskRunningBattle(id);
    if (battle != EBattleWitness::Undecided) return battle == EBattleWitness::Yes;
    if (character.IsTypeOneToFive()) return FALSE;
    const CRyParty* party = GetAffairStack().GetParty();
    return party && party->Contains(id);
}

void PlayAffairSound(const CCoreCharacter& character)
{
    CAffairStack& stack = GetAffairStack();
    int volume = 0;
    if (!character.IsOwnCharacter() && stack.GetGameCore()) {
        const CGameCore& core = *stack.GetGameCore();
        const float range = GetAffairViewRange(core);
        // The floor of 1 prevents a division by zero when the range is 0.
        const float limit = std::max(range * range, 1.0f);
        // The volume falls with the square of the distance: with a range of 100, a distance of 50
        // gives -5000 * 2500 / 10000 = -1250. Battle members count at any distance, so values
        // below -5000 can occur.
        volume = static_cast<int>(-5000.0f * DistanceSquaredToPlayer(character, core) / limit);
    }
    stack.GetCues().PlaySoundEffect(kAffairSound, volume);
}

void DispatchSkillAffair(CCoreCharacter& character, WORD skillId)
{
    if (skillId == 0) return;
    CAffairStack& stack = GetAffairStack();
    CParamString skill(GetAffairSkillName(skillId));
    // Text and picture are decided separately. A distant party member outside a battle gives a
    // line and no plate, and a nearby stranger gives a plate and no line.
    if (character.IsOwnCharacter()) {
        AddSystemMessage(FormatGameMessage(2452, &skill));
    } else if (IsAffairWitness(character)) {
        CParamString name(character);
        AddSystemMessage(FormatGameMessage(2454, &name, &skill));
    }
    if (!IsInAffairRange(character)) return;
    IAffairCues& cues = stack.GetCues();
    const DWORD id = static_cast<DWORD>(character.GetId());
    cues.ShowStillPlate(id, skillId);
    int effect;
    // Each special skill counts on one side only: 13 gives effect 195 with a ship model but the
    // ordinary 186 without one, and 22 gives 188 on land but 187 with a ship.
    if (character.HasShipModel())
        effect = skillId == 13 ? kSkillPlateShip13 : kSkillPlateShip;
    else
        effect = skillId == 22 ? kSkillPlateLand22 : kSkillPlateLand;
    cues.StartStateEffect(id, effect);
    PlayAffairSound(character);
}

void DispatchItemAffair(CCoreCharacter& character, WORD value, DWORD itemId)
{
    // The value, not the item id, decides whether anything happens. It also picks the plate below,
    // while the item id supplies only the name.
    if (value == 0) return;
    CAffairStack& stack = GetAffairStack();
    CParamString item(GetAffairItemName(static_cast<LONG>(itemId)));
    if (character.IsOwnCharacter()) {
        AddSystemMessage(FormatGameMessage(2451, &item));
    } else if (IsAffairWitness(character)) {
        CParamString name(character);
        AddSystemMessage(FormatGameMessage(2453, &name, &item));
    }
    // Stands before the range test so that the action code is stored even when plate and sound are
    // left out.
    if (character.IsInLandBattle()) character.StoreActionCode(kLandBattleItemAction);
    if (!IsInAffairRange(character)) return;
    IAffairCues& cues = stack.GetCues();
    const DWORD id = static_cast<DWORD>(character.GetId());
    cues.ShowStillPlate(id, value);
    cues.StartStateEffect(id, character.HasShipModel() ? kItemEffectShip : kItemEffectLand);
    PlayAffairSound(character);
}

// ---- Weather ----------------------------------------------------------------------

void QueueConditionAffair(const CCoreCharacter& character)
{
    if (!character.IsOwnCharacter()) return;
    const DWORD id = static_cast<DWORD>(character.GetId());
    // Queues the entry for the condition already in force. Only 4 and 5 have affairs; other
    // conditions queue nothing.
    switch (character.GetWeatherCondition()) {
    case 4: GetAffairStack().PushAffair(id, AFFAIR_WEATHER_ENTER_4, nullptr); break;
    case 5: GetAffairStack().PushAffair(id, AFFAIR_WEATHER_ENTER_5, nullptr); break;
    default: break;
    }
}

void QueueConditionChangeAffair(const CCoreCharacter& character, int condition)
{
    if (!character.IsOwnCharacter()) return;
    // The character must still have its old condition when this is called, because the change is
    // found by comparing it with the new one.
    const int current = character.GetWeatherCondition();
    WORD code = 0;
    // Entering is tested before leaving, so one change gives at most one affair: 4 to 5 queues
    // only the entry into 5, 5 to 0 queues the leaving of 5, and 4 to 4 queues nothing.
    if (condition == 4 && current != 4)
        code = AFFAIR_WEATHER_ENTER_4;
    else if (condition == 5 && current != 5)
        code = AFFAIR_WEATHER_ENTER_5;
    else if (current == 4 && condition != 4)
        code = AFFAIR_WEATHER_LEAVE_4;
    else if (current == 5 && condition != 5)
        code = AFFAIR_WEATHER_LEAVE_5;
    if (code) GetAffairStack().PushAffair(static_cast<DWORD>(character.GetId()), code, nullptr);
}
