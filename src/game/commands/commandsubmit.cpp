// The submissions of the command windows: the ending ones check that the
// command is still the one the window was opened for, send, wait and end
// the command; the others send for a window that stays open.
#include "common/utf8.h"
#include "data/gamecore.h"
#include "data/rulehelpers.h"
#include "game/commands/commandcontroller.h"
#include "net/protocol/notify_party.h"
#include "net/protocol/rysocket.h"
#include "net/protocol/uifields.h"

namespace {

// No command code to compare.
constexpr int kAnyCode = -1;
// The most UTF-8 bytes a text with a signed one-byte count carries.
constexpr int kShortTextBytes = 127;
// The own character's state flags the submissions clear.
constexpr DWORD kStateShipLook = 8;
// A separate bit from kStateShipLook, so clearing one leaves the other. The submissions clear this
// one only while the core reports being at sea.
constexpr DWORD kStateLookAtSea = 4;
// The company request run after the company windows close.
constexpr int kCommandCompany = 103;
// The notice a company shop window gets.
constexpr int kHongShopControl = 30080;

// Clamps while the amount is still 64 bits wide and narrows afterwards. A bare cast would wrap:
// 5,000,000,000 would become 705,032,704.
DWORD Clamp(LONGLONG amount) { return DWORD(ClampInt64To999999999(amount)); }

// count keys with counts (and prices) after a one-byte count.
CUIFields& CountedKeys(CUIFields& fields, const std::vector<SCountedKey>& items)
{
    // The count has to come before the entries, and an empty list still writes its count. The same
    // fields object is returned so that a caller can chain more values after the list, as
    // SubmitDump does.
    fields.ByteCount(int(items.size()));
    for (const SCountedKey& item : items) fields.Key(item.key).Word(item.wCount);
    return fields;
}

// Differs from CountedKeys in the price after each count. The parameter is a non-const reference,
// so callers pass a named CUIFields and not a temporary.
CUIFields& PricedKeys(CUIFields& fields, const std::vector<SPricedKey>& items)
{
    fields.ByteCount(int(items.size()));
    for (const SPricedKey& item : items) fields.Key(item.key).Word(item.wCount).Dword(item.dwPrice);
    return fields;
}

}  // namespace

// ---- The common form ----------------------------------------------------------------

int CCommandController::Submit(int code, BOOL needTarget, BOOL valuesOk, const std::function<int()>& send)
{
    // All conditions must hold before anything is sent: a target where one is needed, values the
    // caller accepted, and a command code that still matches. kAnyCode skips the last test, for
    // windows not tied to one code.
    const BOOL ok = (!needTarget || m_target.IsSet()) && valuesOk && (code == kAnyCode || m_nCommandCode == code);
    // send runs only here, after the socket test, which is why the callers' lambdas use m_pSocket
    // without a check of their own. It also runs before EndCommand, so a lambda may still read
    // m_target, which ending the command clears.
    if (ok && m_pSocket) BeginWaiting(send(), TIMEOUT_DEFAULT);
    // Reached on every path, so a refused submission closes the command just as a sent one does.
    return EndCommand();
}

// The short form for requests where the code compared with the running command is also the code
// sent, addressed to the current target. Where the two codes differ, or the request goes to
// another target, callers use Submit directly. The fields are built by the caller even when the
// checks then refuse them.
int CCommandController::SubmitFields(int code, BOOL valuesOk, const CUIFields& fields)
{
    return Submit(code, TRUE, valuesOk,
                  [&] { return m_pSocket->SendUISubmit(code, m_target.kind, m_target.id, fields); });
}

BOOL CCommandController::CheckShortText(const CString& text)
{
    // The limit counts encoded bytes, not characters: 42 characters of three bytes each make 126
    // and pass, while 43 make 129 and are refused. A text that cannot be encoded is refused with
    // the same message.
    CStringA bytes;
    if (EncodeUtf8(text.GetString(), bytes, text.GetLength()) && bytes.GetLength() <= kShortTextBytes) return TRUE;
    Host().ShowSystemLine(CString(u"The text is too long: at most 127 bytes can be sent."));
    return FALSE;
}

void CCommandController::ClearOwnStateFlag(DWORD flag)
{
    // Does nothing while there is no core or no own character, so callers need not check for
    // either.
    if (m_pCore && m_pCore->GetMyCharacter()) m_pCore->GetMyCharacter()->ClearStateFlags(flag);
}

// ---- Ending submissions ----------------------------------------------------------------

int CCommandController::SubmitDrink(int a, int b)
{
    // Only the low bytes are tested, and one of them must be non-zero: 256 and 0 count as nothing
    // chosen, while 0 and 3 are sent.
    return SubmitFields(1, (a & 0xFF) || (b & 0xFF), CUIFields().Byte(a).Byte(b));
}

int CCommandController::SubmitTradeGoodsSell(const std::vector<STradeGoodsSellChoice>& goods)
{
    std::vector<CSellTradeGoodsSocketUI> elements;
    // Prices are clamped here, on the way from the window's 64-bit value to the DWORD of the wire
    // element.
    for (const STradeGoodsSellChoice& choice : goods)
        elements.push_back({choice.key, choice.wCount, Clamp(choice.llPrice)});
    CUIFields fields;
    fields.ByteCount(int(elements.size()));
    for (const auto& e : elements) fields.Key(e.key).Word(e.wCount).Dword(e.dwPrice);
    // No sale list: the command ends without a request.
    return SubmitFields(17, !elements.empty(), fields);
}

int CCommandController::SubmitSupply(const WORD (&values)[4])
{
    const BOOL any = values[0] || values[1] || values[2] || values[3];
    // All four quantities go out, zeros included, because their place tells them apart: 0, 5, 0, 0
    // is sent as it stands.
    return SubmitFields(14, any, CUIFields().Word(values[0]).Word(values[1]).Word(values[2]).Word(values[3]));
}

int CCommandController::DepositGold(LONG amount)
{
    // The sign is tested before the cast to unsigned; otherwise -1 would go out as 4294967295.
    return SubmitFields(36, amount > 0, CUIFields().Dword(DWORD(amount)));
}

int CCommandController::WithdrawGold(LONG amount)
{
    // Has the same sign test as DepositGold; only the command code differs. The amount is not
    // compared with any balance here.
    return SubmitFields(37, amount > 0, CUIFields().Dword(DWORD(amount)));
}

int CCommandController::SubmitInsurance(int value)
{
    // 0 is a valid choice here, unlike in most submissions: 0 to 20 are sent, while -1 and 21 only
    // end the command.
    return SubmitFields(38, value >= 0 && value <= 20, CUIFields().Byte(value));
}

int CCommandController::SubmitEmploySailor(const WORD* record)
{
    CUIFields fields;
    // The fields are filled before SubmitFields can refuse, so the null test is needed here as
    // well as in the condition passed on.
    if (record) fields.Word(record[0]).Word(record[1]).Word(record[2]);
    return SubmitFields(28, record != nullptr, fields);
}

// Only a negative value means nothing chosen; 0 is sent.
int CCommandController::SubmitFireSailor(int value) { return SubmitFields(29, value >= 0, CUIFields().Word(value)); }

int CCommandController::SubmitPresent(const CItemID* item)
{
    CUIFields fields;
    // A single item still travels as a list, so the count of 1 goes before the key.
    if (item) fields.ByteCount(1).Key(*item);
    return SubmitFields(3, item != nullptr, fields);
}

int CCommandController::SubmitQuest(int value) { return SubmitFields(21, value > 0, CUIFields().Word(value)); }

int CCommandController::SubmitSkill(int code, int value)
{
    // The caller names the code, but it must be 22 or 23 and also be the running command's. The
    // mask clears bits 8 to 15, so the word carries just the low byte: 0x1234 goes out as 0x0034.
    return SubmitFields(code, (code == 22 || code == 23) && value != 0, CUIFields().Word(value & ~0xFF00));
}

int CCommandController::SubmitJob(int value) { return SubmitFields(25, value != 0, CUIFields().Byte(value)); }

int CCommandController::SubmitQuestGiveItem()
{
    // Read before Submit, because ending the command clears the target.
    const DWORD former = m_target.IsSet() ? m_target.id : 0;
    // The running command must be 27, but the request sent is 84, so SubmitFields does not fit.
    // The result of ending the command is dropped, and the method returns 1 in every case.
    Submit(27, TRUE, TRUE, [&] { return m_pSocket->SendUISubmit(84, m_target.kind, m_target.id, CUIFields()); });
    // Leaves the former id as a character target for whatever follows, even when nothing was sent.
    // Without a former target the id is 0.
    m_target = {SCommandTarget::KIND_CHARACTER, former};
    return 1;
}

int CCommandController::SubmitShipRepair(BOOL first, BOOL second, BOOL third)
{
    // Packs the choices into bits 0 to 2: first and third together give 1 + 4 = 5. No choice gives
    // 0, which ends the command without a request.
    const int mask = (first ? 1 : 0) | (second ? 2 : 0) | (third ? 4 : 0);
    return SubmitFields(11, mask != 0, CUIFields().Byte(mask));
}

int CCommandController::SubmitShipPaint(DWORD value, const BYTE (&bytes)[2])
{
    // Cleared before the checks, so the flag goes even when the submission is then refused.
    ClearOwnStateFlag(kStateShipLook);
    const SCommandTarget own = OwnTarget();
    // The window must have been opened for the player's own character: any other target ends the
    // command without a request.
    return Submit(80, TRUE, m_target == own, [&] {
        return m_pSocket->SendUISubmit(80, own.kind, own.id, CUIFields().Dword(value).Byte(bytes[0]).Byte(bytes[1]));
    });
}

int CCommandController::SubmitSailDesign(int first, int second, int third, DWORD fourth)
{
    ClearOwnStateFlag(kStateShipLook);
    const SCommandTarget own = OwnTarget();
    return Submit(79, TRUE, m_target == own, [&] {
        return m_pSocket->SendUISubmit(79, own.kind, own.id,
                                       CUIFields().Dword(fourth).Byte(first).Byte(second).Byte(third));
    });
}

int CCommandController::SubmitTailor(const CItemID& key, DWORD first, DWORD second)
{
    const SCommandTarget own = OwnTarget();
    const int result = Submit(78, TRUE, m_target == own, [&] {
        // second goes out before the key and first after it. Swapping the two DWORDs would still
        // compile, so keep the order in step with the protocol.
        return m_pSocket->SendUISubmit(78, own.kind, own.id, CUIFields().Dword(second).Key(key).Dword(first));
    });
    // Runs after Submit and whatever its outcome, so the flag is cleared at sea even if no request
    // was sent.
    if (m_pCore && m_pCore->IsAtSea()) ClearOwnStateFlag(kStateLookAtSea);
    return result;
}

int CCommandController::SubmitHairColor(DWORD first, DWORD second)
{
    const SCommandTarget own = OwnTarget();
    const int result = Submit(81, TRUE, m_target == own, [&] {
        // second precedes first on the wire, as in SubmitTailor.
        return m_pSocket->SendUISubmit(81, own.kind, own.id, CUIFields().Dword(second).Dword(first));
    });
    if (m_pCore && m_pCore->IsAtSea()) ClearOwnStateFlag(kStateLookAtSea);
    return result;
}

int CCommandController::SubmitSDBox(int value, const std::vector<SCountedKey>& items)
{
    CUIFields fields;
    fields.Byte(value);
    // An empty list is sent too, since only the target and the command code are checked.
    return SubmitFields(39, TRUE, CountedKeys(fields, items));
}

int CCommandController::SubmitShipRace(DWORD first, DWORD second)
{
    // A copy taken before SubmitFields, which ends the command and with it clears the target.
    const SCommandTarget before = m_target;
    const int result = SubmitFields(60, TRUE, CUIFields().Dword(first).Byte(int(second)));
    // Tests the low byte of second. With 1 the former target is put back after the command has
    // ended; with 0 it stays cleared. This does not depend on whether the request was sent.
    if (second & 0xFF) m_target = before;
    return result;
}

int CCommandController::SubmitAutoCruising(DWORD value)
{
    return Submit(kAnyCode, TRUE, TRUE, [&] {
        // The request is addressed to the character named by value. The current target must be set
        // for the checks to pass, but it is not the one addressed.
        return m_pSocket->SendUISubmit(83, SCommandTarget::KIND_CHARACTER, value, CUIFields().Byte(1));
    });
}

int CCommandController::SubmitAssistantRecruit(DWORD first, DWORD second)
{
    return Submit(kAnyCode, TRUE, TRUE, [&] {
        // first becomes the id of the addressed character, and only second travels in the fields.
        return m_pSocket->SendUISubmit(90, SCommandTarget::KIND_CHARACTER, first, CUIFields().Dword(second));
    });
}

int CCommandController::SubmitAssistantEquip(DWORD value, BYTE slotFlags, const CItemID (&keys)[5])
{
    CUIFields fields;
    fields.Dword(value);
    // Every slot writes a presence byte, and a key follows only where it is 1, so the length
    // varies. For slotFlags 0x05 the slots give: 1 and keys[0], 0, 1 and keys[2], 0, 0. Bits 5 to
    // 7 are not read.
    for (int i = 0; i < 5; ++i) {
        const BOOL present = (slotFlags >> i) & 1;
        fields.Byte(present ? 1 : 0);
        if (present) fields.Key(keys[i]);
    }
    const SCommandTarget own = OwnTarget();
    // Needs no current target, because the request is addressed to the player's own character.
    return Submit(kAnyCode, FALSE, TRUE, [&] { return m_pSocket->SendUISubmit(92, own.kind, own.id, fields); });
}

int CCommandController::SubmitHairType(DWORD first, int second)
{
    const SCommandTarget own = OwnTarget();
    // A target must be set, but it is not compared with the own character, to which the request
    // goes.
    return Submit(kAnyCode, TRUE, TRUE,
                  [&] { return m_pSocket->SendUISubmit(99, own.kind, own.id, CUIFields().Dword(first).Byte(second)); });
}

int CCommandController::SubmitBuyShip(int value) { return SubmitFields(6, value != 0, CUIFields().Byte(value)); }

int CCommandController::SubmitSellShip(DWORD value) { return SubmitFields(7, value != 0, CUIFields().Dword(value)); }

int CCommandController::SubmitCurrentShip(DWORD value)
{
    return SubmitFields(15, value != 0, CUIFields().Dword(value));
}

int CCommandController::SubmitEquipBuy(const std::vector<DWORD>& values, const std::vector<WORD>& counts)
{
    CUIFields fields;
    fields.ByteCount(int(values.size()));
    // The fields are built before the sizes are compared, so counts may still be shorter here; the
    // index test prevents a read past its end. Such a mismatched pair is then refused below.
    for (std::size_t i = 0; i < values.size(); ++i) fields.Dword(values[i]).Word(i < counts.size() ? counts[i] : 0);
    // An empty cart: the command ends without a request.
    return SubmitFields(19, !values.empty() && values.size() == counts.size(), fields);
}

int CCommandController::SubmitEquipSell(const std::vector<CItemID>& keys, const std::vector<WORD>& counts)
{
    CUIFields fields;
    fields.ByteCount(int(keys.size()));
    // Guards the index for the same reason as in SubmitEquipBuy: the size comparison comes only
    // afterwards.
    for (std::size_t i = 0; i < keys.size(); ++i) fields.Key(keys[i]).Word(i < counts.size() ? counts[i] : 0);
    // An empty sale list: the command ends without a request.
    return SubmitFields(20, !keys.empty() && keys.size() == counts.size(), fields);
}

int CCommandController::SubmitInvestment(DWORD value)
{
    // The amount is unsigned on the wire: every amount above 0 is sent.
    return SubmitFields(30, value != 0, CUIFields().Dword(value));
}

// -1 stands for nothing chosen, so 0 is a valid value and is sent.
int CCommandController::SubmitAdvice(int value) { return SubmitFields(33, value != -1, CUIFields().Word(value)); }

int CCommandController::SubmitAdviceUnion(int value) { return SubmitFields(34, value != -1, CUIFields().Word(value)); }

int CCommandController::SubmitPeruse(int value) { return SubmitFields(40, value != 0, CUIFields().Word(value)); }

// With FALSE the command just ends; the flag itself is not sent.
int CCommandController::SubmitFortune(BOOL flag) { return SubmitFields(24, flag, CUIFields()); }

int CCommandController::SubmitDrinkOrder() { return SubmitFields(2, TRUE, CUIFields()); }

int CCommandController::SubmitNewShip(int byteValue, int value, int wordValue, const CString& name)
{
    // A refused text is checked only for the window's own command.
    const BOOL fits = m_nCommandCode != 5 || CheckShortText(name);
    // For another command fits is TRUE, yet nothing goes out, as SubmitFields compares code 5
    // itself. A refused name still ends the command, after the message has been shown.
    return SubmitFields(5, fits, CUIFields().Byte(byteValue).Byte(value).Word(wordValue).ShortText(name));
}

int CCommandController::SubmitShipRemodel(int first, int second, int third)
{
    // third is written before second; both are words, so a swap would go unnoticed by the
    // compiler. No value is checked.
    return SubmitFields(12, TRUE, CUIFields().Byte(first).Word(third).Word(second));
}

int CCommandController::SubmitPartyLeader(DWORD value)
{
    // Needs neither a target nor a certain command code; only a value of 0 is refused.
    return Submit(kAnyCode, FALSE, value != 0, [&] { return m_pSocket->SendParty14(value); });
}

int CCommandController::SubmitPartyLayoff(DWORD value)
{
    return Submit(kAnyCode, FALSE, value != 0, [&] { return m_pSocket->SendParty12(value); });
}

int CCommandController::SubmitPartyJoin()
{
    // The id is read from m_target inside the lambda, which runs before the command ends and the
    // target is cleared.
    return Submit(59, TRUE, TRUE, [&] { return m_pSocket->SendParty6(m_target.id); });
}

int CCommandController::SubmitShipPartBuy(const std::vector<DWORD>& itemIds)
{
    // Nothing chosen: the command ends without a request.
    return SubmitFields(8, !itemIds.empty(), CUIFields().DwordArray(itemIds.data(), int(itemIds.size())));
}

int CCommandController::SubmitShipPartSell(const std::vector<CItemID>& keys)
{
    CUIFields fields;
    fields.ByteCount(int(keys.size())).Keys(keys.data(), int(keys.size()));
    return SubmitFields(9, !keys.empty(), fields);
}

// Does not go through Submit, because the wait depends on whether a battle is running. The command
// code is not compared either.
int CCommandController::SubmitUseItem(const CItemID* item)
{
    int result = 1;
    if (item && m_target.IsSet() && m_pSocket) {
        // Movement on land is stopped before the request goes out.
        World().StopLandMovement();
        const int serial = m_pSocket->SendChara66(item->m_dwKey);
        // During a sea or land battle the request is sent without waiting for its answer.
        if (!SeaBattleRunning() && !LandBattleRunning()) BeginWaiting(serial, TIMEOUT_DEFAULT);
    }
    result = EndCommand();
    // Must follow EndCommand, which clears the target. It runs even when no item was used, so the
    // saved target returns in every case.
    m_target = m_saved;
    return result;
}

int CCommandController::SubmitQuickSlot(const DWORD* values, const BYTE* bytes, int count)
{
    // Both arrays are required, but count is passed on unchecked, so the caller must make sure
    // that both hold that many entries.
    return Submit(kAnyCode, FALSE, values && bytes, [&] { return m_pSocket->SendQuickSlotData(values, bytes, count); });
}

int CCommandController::AnswerTrade(BOOL accept)
{
    // A refusal is a request as well: 8 goes out for accept and 2 otherwise, with no target or
    // command code needed.
    return Submit(kAnyCode, FALSE, TRUE, [&] { return m_pSocket->SendTradeAction(accept ? 8 : 2); });
}

int CCommandController::SubmitCompanyCare(int value)
{
    return Submit(kAnyCode, TRUE, TRUE, [&] {
        // value is sent as the command code and is not compared with the running command. The
        // field is the player's own id, while the request is addressed to the current target.
        return m_pSocket->SendUISubmit(value, m_target.kind, m_target.id, CUIFields().Dword(OwnId()));
    });
}

int CCommandController::CloseAndRequestCompany()
{
    // Ending the command clears the target; the company request goes to the
    // company the window was opened for.
    const SCommandTarget company = m_target;
    const int result = EndCommand();
    m_target = company;
    // The target has to be back in place before this call, since the request is made for it.
    OnCommandButton(kCommandCompany);
    return result;
}

int CCommandController::SubmitBuyHong(DWORD record)
{
    return Submit(kAnyCode, TRUE, TRUE,
                  [&] { return m_pSocket->SendUISubmit(46, m_target.kind, m_target.id, CUIFields().Dword(record)); });
}

int CCommandController::SubmitHongShopExhibit(const std::vector<SPricedKey>& items)
{
    CUIFields fields;
    PricedKeys(fields, items);
    // Compares with 54 but sends 56, so it calls Submit directly.
    return Submit(54, TRUE, TRUE, [&] { return m_pSocket->SendUISubmit(56, m_target.kind, m_target.id, fields); });
}

int CCommandController::SubmitTradeGoodsBuy(const std::vector<STradeShipChoice>& ships)
{
    std::vector<CBuyTradeGoodsSocketUI> elements;
    // Flattens eight slots per ship into one list and skips slots with a count of 0. One ship with
    // counts in slots 0 and 3 and another with one in slot 5 give three elements. Each repeats its
    // ship id, so the list needs no grouping.
    for (const STradeShipChoice& ship : ships)
        for (WORD slot = 0; slot < 8; ++slot)
            if (ship.wCount[slot])
                elements.push_back({ship.dwShipId, slot, ship.wCount[slot], Clamp(ship.llPrice[slot])});
    CUIFields fields;
    fields.ByteCount(int(elements.size()));
    for (const auto& e : elements) fields.Dword(e.dwShipId).Byte(e.wSlot).Word(e.wCount).Dword(e.dwPrice);
    // No plan: the command ends without a request.
    return SubmitFields(16, !elements.empty(), fields);
}

int CCommandController::SubmitQuestGiveItems(int value, const std::vector<CItemID>& keys)
{
    // Without a target the method leaves here, so m_target is not rewritten as a character target
    // the way SubmitQuestGiveItem does it.
    if (!m_target.IsSet()) return EndCommand();
    if (m_nCommandCode == 27 && m_pSocket) {
        CUIFields fields;
        fields.Word(value).ByteCount(int(keys.size())).Keys(keys.data(), int(keys.size()));
        // Its serial is not kept: the wait that follows is for request 84, sent by
        // SubmitQuestGiveItem. The keys have to go out first, because that call ends the command.
        m_pSocket->SendUISubmit(27, m_target.kind, m_target.id, fields);
    }
    return SubmitQuestGiveItem();
}

int CCommandController::SubmitDeparture(BOOL flag)
{
    // needTarget is FALSE, so the request goes out with whatever kind and id the target holds.
    // flag only decides whether to send; the byte is the constant 1.
    return Submit(13, FALSE, flag,
                  [&] { return m_pSocket->SendUISubmit(13, m_target.kind, m_target.id, CUIFields().Byte(1)); });
}

int CCommandController::SubmitChangeEquip(const CItemID (&keys)[6])
{
    const SCommandTarget own = OwnTarget();
    const int result =
        Submit(kAnyCode, TRUE, m_target == own, [&] { return m_pSocket->SendUIChangeEquip(own.id, keys); });
    // Both branches run even if the submission was refused, so movement on land resumes in any
    // case. The else branch also covers a missing core.
    if (m_pCore && m_pCore->IsAtSea())
        ClearOwnStateFlag(kStateLookAtSea);
    else
        World().ResumeLandMove();
    return result;
}

int CCommandController::SubmitShipEquip(const std::vector<CItemID>& keys)
{
    const SCommandTarget own = OwnTarget();
    return Submit(kAnyCode, TRUE, m_target == own, [&] {
        // No ByteCount is written before the keys, and an empty list is not refused.
        return m_pSocket->SendUISubmit(71, own.kind, own.id, CUIFields().Keys(keys.data(), int(keys.size())));
    });
}

int CCommandController::SubmitQuestInfo()
{
    const SCommandTarget own = OwnTarget();
    return Submit(kAnyCode, TRUE, m_target == own, [&] { return m_pSocket->SendUIQuestInfoRequest(own.id); });
}

int CCommandController::SubmitDump(const std::vector<SCountedKey>& items, const std::vector<BYTE>& bytes)
{
    const SCommandTarget own = OwnTarget();
    CUIFields fields;
    // The two lists have separate counts, so they may differ in length. CountedKeys returns
    // fields, which lets the second count follow the first list directly.
    CountedKeys(fields, items).ByteCount(int(bytes.size()));
    for (BYTE b : bytes) fields.Byte(b);
    return Submit(kAnyCode, TRUE, m_target == own,
                  [&] { return m_pSocket->SendUISubmit(68, own.kind, own.id, fields); });
}

int CCommandController::SubmitBagBinder(const std::vector<DWORD>& itemIds, const std::vector<WORD>& counts,
                                        const std::vector<CItemID>& keys)
{
    const SCommandTarget own = OwnTarget();
    CUIFields fields;
    fields.ByteCount(int(itemIds.size()));
    for (std::size_t i = 0; i < itemIds.size(); ++i) fields.Dword(itemIds[i]).Word(i < counts.size() ? counts[i] : 0);
    fields.ByteCount(int(keys.size())).Keys(keys.data(), int(keys.size()));
    // Lists of different lengths are refused only here, after the loop has filled in 0 for missing
    // counts; those zeros are never sent.
    return Submit(kAnyCode, TRUE, m_target == own && itemIds.size() == counts.size(),
                  [&] { return m_pSocket->SendUISubmit(82, own.kind, own.id, fields); });
}

int CCommandController::SubmitStatusSetting(int value1, int value2, const CString& text)
{
    // Both values are cut to one byte, so 256 would go out as 0. The text is passed on without
    // CheckShortText.
    return Submit(kAnyCode, TRUE, TRUE,
                  [&] { return m_pSocket->SendStatusSetting(BYTE(value1), BYTE(value2), text.GetString()); });
}

int CCommandController::SubmitBazaarWatch(DWORD value, const std::vector<SPricedKey>& items)
{
    std::vector<CItemID> keys;
    std::vector<WORD> counts;
    std::vector<DWORD> prices;
    // Splits the items into three arrays of equal length, where index i is the same item in each.
    // The raw pointers taken from them stay valid because Submit calls the lambda before it
    // returns.
    for (const SPricedKey& item : items) {
        keys.push_back(item.key);
        counts.push_back(item.wCount);
        prices.push_back(item.dwPrice);
    }
    return Submit(kAnyCode, FALSE, TRUE, [&] {
        return m_pSocket->SendUIBazaarWatch(value, keys.data(), counts.data(), prices.data(), int(keys.size()));
    });
}

int CCommandController::SubmitBazaarSetting(int flag, const std::vector<SPricedKey>& items, const CString& text)
{
    // The text is dropped for flag 0 before the length check, so a long text left in the window is
    // not measured then.
    const CString sent = flag ? text : CString();
    const BOOL fits = CheckShortText(sent);
    const SCommandTarget own = OwnTarget();
    CUIFields fields;
    fields.Byte(flag);
    PricedKeys(fields, items).ShortText(sent);
    // The fields are complete by now, but a text that did not fit stops the request; the command
    // ends all the same.
    return Submit(kAnyCode, FALSE, fits, [&] { return m_pSocket->SendUISubmit(75, own.kind, own.id, fields); });
}

int CCommandController::SubmitCompanyCreate(const CString& name, const CString& text)
{
    // Only the name is required. Both strings use Text and skip the check for 127 bytes.
    return SubmitFields(43, !name.IsEmpty(), CUIFields().Text(name).Text(text));
}

int CCommandController::SubmitPartyRecruit(const SPartyRecruitRecord* record)
{
    // Either way a request is sent and waited for; the record only decides which one.
    return Submit(kAnyCode, FALSE, TRUE,
                  [&] { return record ? m_pSocket->SendPartyRecruit(*record) : m_pSocket->SendPartyRecruitCancel(); });
}

// ---- Sends for windows that stay open --------------------------------------------------

int CCommandController::SendItemList(const DWORD* values, int count)
{
    // Sends under whatever command is running, with no check of the code or the target. It neither
    // waits nor ends the command, and -1 means there is no socket.
    return m_pSocket ? m_pSocket->SendUIItemList(m_nCommandCode, values, count) : -1;
}

int CCommandController::SendCommandData(const void* data, int length)
{
    return m_pSocket ? m_pSocket->SendUICommandData(m_nCommandCode, data, length) : -1;
}

int CCommandController::SendCommandItems(const SUICommandItems& lists)
{
    return m_pSocket ? m_pSocket->SendUICommandItems(m_nCommandCode, lists) : -1;
}

int CCommandController::SendItemKeys(const CItemID* keys, int count)
{
    return m_pSocket ? m_pSocket->SendUIItemKeys(m_nCommandCode, keys, count) : -1;
}

void CCommandController::SendReportValue(int value)
{
    // Here 0 means nothing to send. The serial is dropped, so the caller cannot tell a sent value
    // from a refused one.
    if (value && m_target.IsSet() && m_nCommandCode == 32 && m_pSocket)
        m_pSocket->SendUISubmit(32, m_target.kind, m_target.id, CUIFields().Word(value));
}

void CCommandController::SendDiscoveryTalkValue(int value)
{
    if (value && m_target.IsSet() && m_nCommandCode == 4 && m_pSocket)
        m_pSocket->SendUISubmit(4, m_target.kind, m_target.id, CUIFields().Word(value));
}

void CCommandController::SubmitHongShopBuy(int value, const std::vector<SPricedKey>& items)
{
    if (!m_target.IsSet() || m_nCommandCode != 53 || !m_pSocket) return;
    CUIFields fields;
    fields.Word(value);
    PricedKeys(fields, items);
    // Waits for the answer but does not call EndCommand, unlike the other Submit methods, so the
    // window stays open. The running command is 53 and the request is 55.
    BeginWaiting(m_pSocket->SendUISubmit(55, m_target.kind, m_target.id, fields), TIMEOUT_DEFAULT);
}

int CCommandController::SendGoodsBuyQuery()
{
    if (!IsCharacterTarget() || !m_pSocket) return 0;
    m_pSocket->SendUITradeGoodsBuyRequest(OwnId(), m_target.id);
    // 1 only says that the query was sent; it is not the serial that other sends return.
    return 1;
}

int CCommandController::SendGoodsSellQuery()
{
    if (!IsCharacterTarget() || !m_pSocket) return 0;
    m_pSocket->SendUITradeGoodsSellRequest(OwnId(), m_target.id);
    return 1;
}

namespace {
// The commands under which both discovery requests below may be sent. The request carries the
// running code itself, so a code added here goes out on the wire too.
bool IsDiscoveryCode(int code) { return code == 4 || code == 32 || code == 62; }
}  // namespace

int CCommandController::RequestDiscoveryList(int value)
{
    if (!m_target.IsSet() || !IsDiscoveryCode(m_nCommandCode) || !m_pSocket) return -1;
    return m_pSocket->SendUIQuery(m_nCommandCode, m_target.kind, m_target.id, CUIFields().Byte(value).Byte(1));
}

int CCommandController::RequestDiscoveryInfo(const WORD* ids, int count)
{
    // No target is tested, because none is part of this request; RequestDiscoveryList needs one.
    if (!IsDiscoveryCode(m_nCommandCode) || !m_pSocket) return -1;
    return m_pSocket->SendUIDiscoveryList(m_nCommandCode, ids, count);
}

int CCommandController::SendCompanyValue(int value)
{
    if (!m_target.IsSet() || m_nCommandCode != 41 || !m_pSocket) return -1;
    // The cast keeps the low 16 bits: 65536 would go out as 0.
    return m_pSocket->SendCompanyCommand(m_target.id, WORD(value));
}

int CCommandController::SendTradeItems(const DWORD* keys, int keyCount, const DWORD* secondKeys, int secondCount,
                                       const DWORD* values, int valueCount)
{
    return m_pSocket ? m_pSocket->SendTradeContents(keys, keyCount, secondKeys, secondCount, values, valueCount) : -1;
}

void CCommandController::SendChatRoomText(const CString& text)
{
    // Starts a wait without ending the command, so the window is still open when the answer comes.
    if (m_pSocket) BeginWaiting(m_pSocket->SendRoomCreate(text.GetString()), TIMEOUT_DEFAULT);
}

int CCommandController::SendQuestStepText(DWORD questId, DWORD stepId)
{
    // The request takes an array of step ids; the address of the parameter serves as an array of
    // one.
    return m_pSocket ? m_pSocket->SendUIQuestProgress(questId, &stepId, 1) : -1;
}

int CCommandController::SendShipPartsValue(DWORD value)
{
    const SCommandTarget own = OwnTarget();
    // Uses the own character whatever the current target is, and does not look at the running
    // command.
    return m_pSocket ? m_pSocket->SendUISubmit(74, own.kind, own.id, CUIFields().Dword(value)) : -1;
}

int CCommandController::SendDivertCargo(const std::vector<SCountedKey>& goods)
{
    const SCommandTarget own = OwnTarget();
    CUIFields fields;
    return m_pSocket ? m_pSocket->SendUISubmit(72, own.kind, own.id, CountedKeys(fields, goods)) : -1;
}

int CCommandController::SendDestroyCargo(const WORD (&supplies)[4], const std::vector<SCountedKey>& goods)
{
    const SCommandTarget own = OwnTarget();
    CUIFields fields;
    // The four supplies have no count before them, as their number is fixed; the goods follow with
    // one. Supplies 0, 10, 0, 0 and no goods give those four words and then a count of 0.
    for (WORD quantity : supplies) fields.Word(quantity);
    return m_pSocket ? m_pSocket->SendUISubmit(73, own.kind, own.id, CountedKeys(fields, goods)) : -1;
}

int CCommandController::SendShipName(const CString& name)
{
    const SCommandTarget own = OwnTarget();
    return m_pSocket ? m_pSocket->SendUISubmit(61, own.kind, own.id, CUIFields().ShortText(name)) : -1;
}

void CCommandController::NotifyHongShopWindow(ICommandWindow* window, int code)
{
    if (!window) {
        EndCommand();
        return;
    }
    // The window is told before the code changes. From then on the submissions compare with the
    // new code: SubmitHongShopBuy passes only for 53 and SubmitHongShopExhibit sends only for 54.
    window->PostCommand(kHongShopControl, 1, 0);
    m_nCommandCode = code;
}
