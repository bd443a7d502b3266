// Character notifications (category 101), character requests and their
// answers (category 10), the world conversions, the appearance record and
// the outline caches.
#include <set>

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <functional>

#include "data/rulehelpers.h"
#include "net/protocol/characache.h"
#include "net/protocol/msgio.h"
#include "net/protocol/notify_chara.h"
#include "net/protocol/notify_field.h"
#include "net/protocol/notify_seabattle.h"
#include "net/protocol/worldconv.h"
#include "net/tern/tern_log.h"
#include "net/tern/tern_tcp.h"
#include "chara_loopback.h"
#include "protocol_test_util.h"
#include "testserver.h"

using prototest::Event;
using prototest::Narrow;
using testsupport::Bytes;
using testsupport::Hex;
using testsupport::ToHex;

namespace {

// Formats into a fixed buffer, so one call yields at most 511 characters; anything longer is cut
// without notice, which is why descriptions with lists are built by adding up several calls. The
// arguments pass through the ellipsis unchecked, so each must have the type its format letter
// expects: strings go in as c_str(), and INT_PTR sizes are cast to int.
std::string F(const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    // The size given includes the terminator, so the text is closed even when it is cut.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// %g prints six significant digits and drops trailing zeros, so a point reads (100,0,200,1). It
// prints a negative zero as -0, so the expected strings also tell a true zero from a negative one.
std::string V(const D3DXVECTOR4& v) { return F("(%g,%g,%g,%g)", v.x, v.y, v.z, v.w); }

// Number first, then the four colour bytes in index order: number 700 with colours 1 to 4 reads
// 700:1.2.3.4. An entry nobody has set reads 0:255.255.255.255.
std::string Look(const SLookEntry& e)
{
    return F("%u:%u.%u.%u.%u", e.wNumber, e.byColour[0], e.byColour[1], e.byColour[2], e.byColour[3]);
}

// What a character object held during its notification.
std::string DescribeChara(CObject* o)
{
    // The first cast that succeeds decides the text, so the order of these tests matters. A ship
    // object is also a CCharaActionNotifyObj, and a status object is also a
    // CCharaBaseInfoNotifyObj, as StartValuesAndBitAccessors checks, so the derived class has to
    // be tested before its base or it would be described as the base. A new branch belongs above
    // the branches of its base classes. A null object fails each cast and falls through to the
    // last line.
    if (auto* s = dynamic_cast<CShipNotifyObj*>(o))
        return F("Ship %d kind %u dur %g p %s %s %s a %g %g %g D%u C%u E%u extra %u/%u", s->m_nCharaID, s->m_dwMoveKind,
                 s->m_fDuration, V(s->m_vPath[0]).c_str(), V(s->m_vPath[1]).c_str(), V(s->m_vPath[2]).c_str(),
                 s->m_fPathAngle[0], s->m_fPathAngle[1], s->m_fPathAngle[2], s->m_dwFieldD, s->m_dwFieldC,
                 s->m_dwFieldE, s->m_dwExtra, s->m_dwExtraPresent);
    // The three parts are printed in hexadecimal without leading zeros, so the bytes 00 03 0A BC
    // would read 30abc. Casts to ship objects have already been taken out above.
    if (auto* a = dynamic_cast<CCharaActionNotifyObj*>(o))
        return F(
            "Action %d act %d sub %d pos %s dir %s speed %g a %u.%u.%u.%u.%u v %u.%u flags %u.%u parts %x.%x.%x "
            "name %s",
            a->m_nCharaID, a->m_nAction, a->m_nSubAction, V(a->m_vPosition).c_str(), V(a->m_vDirection).c_str(),
            a->m_fSpeed, a->m_byAttr1, a->m_byAttr2, a->m_byAttr3, a->m_byAttr4, a->m_dwAttr5, a->m_dwValue1,
            a->m_wValue2, a->m_byFlagA, a->m_dwFlagB, a->GetPart(0), a->GetPart(1), a->GetPart(2),
            Narrow(a->m_strName).c_str());
    // Follows the order of the format, not of the message. m_dwExtra is passed twice, once as the
    // seventh of the v values and once after x, so an extra byte FF shows up as 255 in both
    // places. m_nGauge holds four values; the fifth and sixth gauge are separate fields but print
    // in the same dotted group.
    if (auto* s = dynamic_cast<CCharaStatusNotifyObj*>(o))
        return F(
            "Status %d mask %x s %u.%u.%u g %d.%d.%d.%d.%d.%d c %u.%u.%u.%u.%u.%u.%u st %u.%u.%u.%u d1 %s "
            "packed %x v %u.%d.%u.%u.%u.%u.%u fl %u.%u.%u DCE %u.%u.%u x %u name %s code %u",
            s->m_nCharaID, s->m_dwChangeMask, s->m_dwStatus1, s->m_dwStatus2, s->m_dwStatus3, s->m_nGauge[0],
            s->m_nGauge[1], s->m_nGauge[2], s->m_nGauge[3], s->m_nGauge5, s->m_nGauge6, s->m_wCounter[0],
            s->m_wCounter[1], s->m_wCounter[2], s->m_wCounter[3], s->m_wCounter[4], s->m_wCounter[5], s->m_wCounter7,
            s->m_byState1, s->m_byState2, s->m_byState3, s->m_byState4, V(s->m_vDirection1).c_str(), s->m_dwPackedState,
            s->m_dwValue4, s->m_nValue5, s->m_dwValue6, s->m_dwValue7, s->m_dwValue8, s->m_dwValue9, s->m_dwExtra,
            s->m_byFlagsLow, s->m_dwFlag6, s->m_dwFlag7, s->m_dwFieldD, s->m_dwFieldC, s->m_dwFieldE, s->m_dwExtra,
            Narrow(s->m_strName).c_str(), s->m_byCodeLow);
    // Ship bytes 0 and 7 stand for the whole run of eight: data 01 02 03 04 05 06 07 08 reads
    // 0108, and a copy that is shifted or short would change one of the two.
    if (auto* l = dynamic_cast<CCharaOutlineNotifyObj*>(o)) {
        std::string parts;
        for (const SLookEntry& e : l->m_parts) parts += " " + Look(e);
        return F("Outline %d kind %u look %s %s %s parts%s ship %02x%02x item %d %d v %u place %u %s %s %g %g %d",
                 l->m_nCharaID, l->m_byOutlineKind, Look(l->m_appearance.m_entry[0]).c_str(),
                 Look(l->m_appearance.m_entry[1]).c_str(), Look(l->m_appearance.m_entry[2]).c_str(), parts.c_str(),
                 l->m_byShip[0], l->m_byShip[7], l->m_nItemID1, l->m_nItemID2, l->m_wShipValue, l->m_byPlaceKind,
                 V(l->m_vPlacePosition).c_str(), V(l->m_vPlaceDirection).c_str(), l->m_fX2, l->m_fZ2, l->m_nPlaceValue);
    }
    // Reached by plain base information objects; a status object, which would pass this cast too,
    // has returned earlier.
    if (auto* b = dynamic_cast<CCharaBaseInfoNotifyObj*>(o))
        return F("BaseInfo %d v %u name %s code %u.%u num %u kind %u", b->m_nCharaID, b->m_dwValue,
                 Narrow(b->m_strName).c_str(), b->m_byCodeHigh, b->m_byCodeLow, b->m_wNumber, b->m_byKind);
    if (auto* m = dynamic_cast<CServerMessageNotifyObj*>(o))
        return F("Msg %d %d %s|%s", m->m_nCharaID, m->m_nOption, Narrow(m->m_strName).c_str(),
                 Narrow(m->m_strText).c_str());
    if (auto* f = dynamic_cast<CFieldNotifyObj*>(o))
        return F("Field %u state %d area %u.%u.%u flags %u.%u code %u value %u ids %d serial %d result %d",
                 f->m_dwFieldID, f->m_nFieldState, f->m_byArea1, f->m_byArea2, f->m_byArea3, f->m_dwFlag1, f->m_dwFlag2,
                 f->m_byAreaCode, f->m_dwAreaValue, int(f->m_arrIDs.GetSize()), f->m_nSerial, f->m_nResult);
    if (auto* c = dynamic_cast<CCharaConditionNotifyObj*>(o))
        return F("Condition %d %u %u", c->m_nCharaID, c->m_wCondition, c->m_dwValue);
    // Each of the three entries prints its low part, then its high part, in hexadecimal. The word
    // 3A BC of the test messages reads abc/3: the lower twelve bits, then the upper four.
    if (auto* s = dynamic_cast<CSkillUseNotifyObj*>(o))
        return F("SkillUse %d %u %x/%x %x/%x %x/%x target %u", s->m_nCharaID, s->m_wSkill, s->m_entries[0].wLow,
                 s->m_entries[0].wHigh, s->m_entries[1].wLow, s->m_entries[1].wHigh, s->m_entries[2].wLow,
                 s->m_entries[2].wHigh, s->m_dwTarget);
    if (auto* s = dynamic_cast<CSkillAttentionNotifyObj*>(o)) {
        std::string v;
        for (INT_PTR i = 0; i < s->m_arrValues.GetSize(); ++i) v += F(" %u", s->m_arrValues[i]);
        return "Attention" + v;
    }
    // The object is itself the list. GetNext returns the value at p and moves p on, and p becomes
    // null after the last one, which ends the loop; an empty list leaves just the heading word.
    if (auto* l = dynamic_cast<CCharaOutsightNotifyObj*>(o)) {
        std::string v;
        for (POSITION p = l->GetHeadPosition(); p;) v += F(" %u", l->GetNext(p));
        return "Outsight" + v;
    }
    // The fields are read through CopyOut instead of directly, so each bazaar case also checks
    // that the copy has its 204 bytes. EXPECT is used because an ASSERT cannot return from a
    // function that has a result.
    if (auto* b = dynamic_cast<CCharaBazaarNotifyObj*>(o)) {
        CCharaBazaarNotifyObj::SRecord r;
        EXPECT_EQ(b->CopyOut(&r), 204);
        std::string v =
            F("Bazaar %u %u n %u title %s", r.dwValue1, r.dwValue2, r.dwCount, Narrow(CString(r.szTitle)).c_str());
        for (DWORD i = 0; i < r.dwCount; ++i) v += F(" %u*%u", r.entries[i].dwItem, r.entries[i].dwAmount);
        return v;
    }
    // Shows the first and the last of the 64 parameter bytes. With the two parameters AA BB the
    // text ends in 00, so the bytes past the received ones must be zero.
    if (auto* a = dynamic_cast<CCharaAffairNotifyObj*>(o))
        return F("Affair %d %u %02x..%02x", a->m_nCharaID, a->m_wAffairCode, a->m_byParams[0], a->m_byParams[63]);
    if (auto* a = dynamic_cast<CCharaStrAffairNotifyObj*>(o))
        return F("StrAffair %d %u len %u %02x %s", a->m_nCharaID, a->m_wAffairCode, a->m_dwParamLength,
                 a->m_byParams[0], Narrow(a->m_strText).c_str());
    if (auto* f = dynamic_cast<CShipFollowNotifyObj*>(o))
        return F("Follow %d %s|%s", f->m_nState, Narrow(f->m_strName1).c_str(), Narrow(f->m_strName2).c_str());
    if (auto* t = dynamic_cast<CCharaNotifyTraceObj*>(o))
        return F("Trace %u %d %s|%s", t->m_dwCharaID, t->m_nState, Narrow(t->m_strName1).c_str(),
                 Narrow(t->m_strName2).c_str());
    // Each side closes with its own bracket and keeps a comma after each id, so sides of two and
    // of no members read [1,2,] [].
    if (auto* b = dynamic_cast<CNotifyOtherBattle*>(o)) {
        std::string v = F("Battle %u v %u pos %s x2 %g z2 %g sides", b->m_dwBattleID, b->m_dwValue,
                          V(b->m_vPosition).c_str(), b->m_fX2, b->m_fZ2);
        for (int s = 0; s < 2; ++s) {
            v += " [";
            for (INT_PTR i = 0; i < b->GetSide(s).GetSize(); ++i) v += F("%u,", b->GetSide(s)[i]);
            v += "]";
        }
        return v;
    }
    // Prints a sample of the larger arrays, by first and last element where possible, so that a
    // shift in reading shows. The block bytes are asked for at indexes 0, 13 and 2, and the test
    // message's consecutive bytes 41 42 43 are expected there in that order: the accessor's index
    // is not the position in the message.
    if (auto* l = dynamic_cast<CLoadNotifyObj*>(o)) {
        std::string v = F("Load %d/%d values", l->m_nSerial, l->m_nResult);
        for (INT_PTR i = 0; i < l->m_arrValues.GetSize(); ++i) v += F(" %u", l->m_arrValues[i]);
        v += F(" flags %x supply %u.%u opt %u colours %x.%x.%x f %g block %02x%02x%02x extra %u.%u", l->m_dwOptionFlags,
               l->m_dwSupply[0], l->m_dwSupply[3], l->m_byOption, l->m_dwChatColour[0], l->m_dwChatColour[1],
               l->m_dwChatColour[12], l->GetOptionValue(0), l->GetBlockByte(0), l->GetBlockByte(13), l->GetBlockByte(2),
               l->m_dwExtra[0], l->m_dwExtra[9]);
        return v;
    }
    if (auto* f = dynamic_cast<CFortuneNotifyObj*>(o))
        return F("Fortune %d %d %d/%d", f->m_nFortune, f->m_nValue, f->m_nSerial, f->m_nResult);
    // The list and the plain value share one class: the answer that carries a value fills
    // m_dwValue and leaves the array empty, while the list answer leaves the value 0.
    if (auto* g = dynamic_cast<CGameCharacterNotifyObj*>(o)) {
        std::string v = F("Characters %u", g->m_dwValue);
        for (INT_PTR i = 0; i < g->m_arrChara.GetSize(); ++i) {
            const CGameCharacterInfo& c = g->m_arrChara[i];
            v += F(" [%u %s %u.%u.%u v %u.%u %s %s %s p %s %s]", c.dwCharaID, Narrow(c.strName).c_str(), c.byAttr1,
                   c.byAttr2, c.byAttr3, c.dwValue1, c.dwValue2, Look(c.appearance.m_entry[0]).c_str(),
                   Look(c.appearance.m_entry[1]).c_str(), Look(c.appearance.m_entry[2]).c_str(),
                   Look(c.parts[0]).c_str(), Look(c.parts[1]).c_str());
        }
        return v;
    }
    // The data is counted, not terminated, so the precision limits how many characters are read.
    // The precision argument must be an int, hence the cast, and a null pointer is replaced by an
    // empty string because %s must not be given null.
    if (auto* m = dynamic_cast<CGameCharacterMakingNotifyObj*>(o))
        return F("Making %u %.*s", m->m_dwDataSize, int(m->m_dwDataSize),
                 m->GetData() ? reinterpret_cast<const char*>(m->GetData()) : "");
    if (auto* s = dynamic_cast<CSailShipResultObj*>(o))
        return F("SailShip %d/%d %d", s->m_nSerial, s->m_nResult, s->m_nValue);
    // Walks m_nCount entries, not the capacity of the array, which reaches at least index 199.
    if (auto* s = dynamic_cast<CCharaSkillNotifyObj*>(o)) {
        std::string v =
            F("Skills %d/%d A %d B %d n %d", s->m_nSerial, s->m_nResult, s->m_nValueA, s->m_nValueB, s->m_nCount);
        for (int i = 0; i < s->m_nCount; ++i)
            v += F(" [%d %u %u %d]", s->GetEntry(i).nSkill, s->GetEntry(i).dwValue1, s->GetEntry(i).dwValue2,
                   s->GetEntry(i).nLevel);
        return v;
    }
    if (auto* s = dynamic_cast<CCharaItemNotifyObj*>(o)) {
        std::string v = F("Items %d/%d", s->m_nSerial, s->m_nResult);
        for (POSITION p = s->m_items.GetHeadPosition(); p;) {
            const CCharaItemNotifyObj::SItem& i = s->m_items.GetNext(p);
            v += F(" [%u.%u.%u.%u %u %u %u %u]", i.dwValue[0], i.dwValue[1], i.dwValue[2], i.dwValue[3], i.dwValue5,
                   i.dwValue6, i.dwValue7, i.dwValue8);
        }
        return v;
    }
    // Slots 0 and 7 are read without a look at the size, so the object must hold eight slots by
    // the time it is notified. The list before them may have any length, including none.
    if (auto* q = dynamic_cast<CQuickSlotNotifyObj*>(o)) {
        std::string v = F("QuickSlots %d/%d list", q->m_nSerial, q->m_nResult);
        for (INT_PTR i = 0; i < q->m_list.GetSize(); ++i)
            v += F(" %u:%u:%u", q->m_list[i].dwID, q->m_list[i].dwKind, q->m_list[i].dwValue);
        v += F(" slots %d first %u:%u:%u last %u:%u:%u", int(q->m_slots.GetSize()), q->m_slots[0].dwID,
               q->m_slots[0].dwKind, q->m_slots[0].dwValue, q->m_slots[7].dwID, q->m_slots[7].dwKind,
               q->m_slots[7].dwValue);
        return v;
    }
    // Describes uses 0 and 1; whatever the later ones hold does not reach the text. The values
    // print in hexadecimal, so a negative one appears as its 32-bit pattern: -2 reads fffffffe.
    if (auto* q = dynamic_cast<CQuickSlotUseNotifyObj*>(o)) {
        std::string v = F("QuickUse %d/%d %u %u", q->m_nSerial, q->m_nResult, q->m_wValue1, q->m_wValue2);
        for (int i : {0, 1}) {
            const CQuickSlotUseNotifyObj::CItem& e = q->m_uses[i];
            v += F(" [k%u a%x b%x c%x d%x e%x f%x g%x]", e.kind, e.a, e.b, e.c, e.d, e.e, e.f, e.g);
        }
        return v;
    }
    // With a count of 0 the loop does not touch GetEntries, which returns null when the object has
    // no entries.
    if (auto* d = dynamic_cast<CCharaDoActionNotifyObj*>(o)) {
        std::string v = F("DoAction %d/%d state %u id %u n %u", d->m_nSerial, d->m_nResult, d->m_dwState,
                          d->m_dwCharaID, d->m_dwCount);
        for (DWORD i = 0; i < d->m_dwCount; ++i)
            v += F(" %u:%d", d->GetEntries()[i].dwValue, d->GetEntries()[i].nLevel);
        return v;
    }
    if (auto* a = dynamic_cast<CActionResultNotifyObj*>(o))
        return F("ActionResult %d/%d %u", a->m_nSerial, a->m_nResult, a->m_dwValue);
    if (auto* r = dynamic_cast<CResultNotifyObj*>(o)) return F("Result %d/%d", r->m_nSerial, r->m_nResult);
    if (auto* c = dynamic_cast<CCharaAppealCommentNotifyObj*>(o))
        return F("Comment %d %s", c->m_nCharaID, Narrow(c->m_strComment).c_str());
    // The value is cast to a signed int, so the message bytes FF FE, widened with their sign, read
    // -2 and not 4294967294.
    if (auto* c = dynamic_cast<CCharaCompanyNotifyObj*>(o))
        return F("Company %d %s", int(c->m_dwValue), Narrow(c->m_strCompanyName).c_str());
    if (auto* f = dynamic_cast<CFishingDataNotifyObj*>(o))
        return F("Fishing %u %u %u %u %d", f->m_dwCharaID, f->m_dwValue, f->m_byCount1, f->m_byCount2, f->HasFlag());
    if (auto* i = dynamic_cast<CNotifyItemDB*>(o))
        return F("ItemDB %u %u %u", i->m_dwValue1, i->m_dwValue2, i->m_dwValue3);
    if (auto* l = dynamic_cast<CLogoutNotifyObj*>(o)) return F("Logout %u", l->m_dwCharaID);
    if (auto* e = dynamic_cast<CNPCEmotionNotifyObj*>(o)) return F("Emotion %u %d", e->m_dwCharaID, e->m_nEmotion);
    if (auto* b = dynamic_cast<CObservationNotifyObj*>(o))
        return F("Observation %u %s", b->m_dwTarget, V(b->m_vPosition).c_str());
    if (auto* b = dynamic_cast<CCharaBlackoutNotifyObj*>(o))
        return F("Blackout %d %u %u", b->m_nCharaID, b->m_dwValue1, b->m_dwValue2);
    if (auto* s = dynamic_cast<CShipSailrateNotifyObj*>(o)) return F("Sailrate %u", s->m_bySailRate);
    if (auto* c = dynamic_cast<CCreatureNotifyObj*>(o)) return F("Creature %u", c->m_dwCreature);
    if (auto* c = dynamic_cast<CCharaCommandExecNotifyObj*>(o))
        return F("CommandExec %d %u", c->m_nCharaID, c->m_byValue);
    if (auto* c = dynamic_cast<CCharaTroubleNotifyObj*>(o)) return F("Trouble %d %u", c->m_nCharaID, c->m_dwValue);
    if (auto* c = dynamic_cast<CCharaShipTroubleNotifyObj*>(o))
        return F("ShipTrouble %d %u", c->m_nCharaID, c->m_byValue);
    if (auto* c = dynamic_cast<CCharaUserStateNotifyObj*>(o)) return F("UserState %d %u", c->m_nCharaID, c->m_byState);
    if (auto* c = dynamic_cast<CCharaAppealNotifyObj*>(o)) return F("Appeal %d %u", c->m_nCharaID, c->m_byAppeal);
    // The three-part form id/value/value is printed per target. A message that brings target ids
    // alone gives 8/0/0, which shows that the two values keep their zeros.
    if (auto* m = dynamic_cast<CBFMagicNotifyObj*>(o)) {
        std::string v = F("Magic %d %u %u", m->m_nID, m->m_wValue, m->m_byValue);
        for (INT_PTR i = 0; i < m->m_arrTarget.GetSize(); ++i)
            v += F(" %d/%u/%u", m->m_arrTarget[i].m_nID, m->m_arrTarget[i].m_wValue1, m->m_arrTarget[i].m_wValue2);
        return v;
    }
    // Catches objects with a character id that no branch above knows and prints their runtime
    // class name, so a case can still tell which class the decoder built. It has to stay below the
    // specific branches, since it would take any class derived from this one.
    if (auto* c = dynamic_cast<CCharaNotifyBaseObj*>(o))
        return F("%s %d", c->GetRuntimeClass()->m_lpszClassName, c->m_nCharaID);
    // A question mark reveals an object of a class that has no branch here, while the empty string
    // means that the notification carried no object, as the generic reply of category 10 expects.
    return o ? "?" : "";
}

using Case = prototest::MessageCase;

// Decodes single messages without a connection and compares the notifications with expected text.
// The sink turns the object into text while the notification runs, so nothing here depends on how
// long the object lives afterwards.
class CharaTest : public prototest::DecoderFixture<prototest::DescribingSink> {
protected:
    // The sink passes the object as void*, and dynamic_cast needs a class type, so it is turned
    // back into a CObject* first. That is valid as long as the notifier passed a CObject*.
    CharaTest() : DecoderFixture([](int, int, void* o) { return DescribeChara(static_cast<CObject*>(o)); }) {}

    // The cases run in order on the same socket. What one case leaves behind, such as a stored
    // outline, is seen by the next, and the outline test relies on this.
    void Run(const std::vector<Case>& cases)
    {
        for (const Case& c : cases) Check(c.name, c.message, c.result, c.events);
    }
};

// ---- conversions ----------------------------------------------------------

TEST(WorldConversions, HeadingsPositionsLengthsAndChecks)
{
    // A heading counts steps of two degrees, turning the other way than the angle from +z towards
    // +x: heading h stands for -2h degrees. So -45 is 90 degrees and gives (1,0,0,0), and 89 is
    // -178 degrees, whose sine and cosine round to -0.035 and -0.999.
    struct Dir {
        signed char heading;
        const char* vector;
    } dirs[] = {
        {0, "(0,0,1,0)"},
        {-45, "(1,0,0,0)"},
        {45, "(-1,0,0,0)"},
        {-90, "(0,0,-1,0)"},
        {89, "(-0.035,0,-0.999,0)"},
        // Below -90 the sum is taken unsigned: -91 + 90 is 2^32 - 1, entry 75.
        {-91, "(0.5,0,0.866,0)"},
    };
    // For the last row the table index is 4294967295 modulo 180 = 75. Entry 75 belongs to heading
    // 75 - 90 = -15, that is 30 degrees, hence (0.5,0,0.866,0).
    for (const Dir& d : dirs) {
        D3DXVECTOR4 v;
        AngleToDirection(&v, d.heading);
        // The heading is cast to int because a signed char would be streamed as a character, not
        // as a number.
        EXPECT_EQ(V(v), d.vector) << int(d.heading);
    }
    // The way back from a vector to a heading. Straight backwards gives 90 and not -90, and a zero
    // vector, which has no direction, gives 0. The vectors need not come from the table.
    struct Angle {
        D3DXVECTOR4 dir;
        LONG heading;
    } angles[] = {
        {{1, 0, 0, 0}, -45},
        {{0, 0, -1, 0}, 90},
        {{0, 0, 0, 0}, 0},
        {{-1, 0, 0, 0}, 45},
        {{0, 0, 1, 0}, 0},
        // -179 degrees halves to -89, truncated toward zero.
        {{-0.0174524f, 0, -0.9998477f, 0}, 89},
    };
    for (const Angle& a : angles) {
        EXPECT_EQ(DirectionToAngle(&a.dir), a.heading) << V(a.dir);
        // 0x55 is 85, which is none of the expected headings, so a byte that was left unwritten
        // fails the comparison.
        BYTE stored = 0x55;
        DirectionToAngleByte(&a.dir, &stored);
        // The byte holds the heading in two's complement: -45 is stored as D3, which would compare
        // as 211 without the cast.
        EXPECT_EQ(static_cast<signed char>(stored), a.heading) << V(a.dir);
    }
    // Every heading survives the round trip through its table vector, within
    // the truncation of one step (-90 and 90 are the same heading).
    for (int h = -90; h < 90; ++h) {
        D3DXVECTOR4 v;
        AngleToDirection(&v, static_cast<signed char>(h));
        // Adding 360 keeps the sum positive before the remainder, as the difference is at least
        // -90 - 89 = -179. The remainder by 180 makes -90 and 90 equal: for h = -90 a returned 90
        // gives (90 + 90 + 360) % 180 = 0. A result of 179 means one step too low.
        const int off = (DirectionToAngle(&v) - h + 360) % 180;
        EXPECT_TRUE(off == 0 || off == 1 || off == 179) << h;
    }
    // 45 steps of two degrees, turned the other way, are -90 degrees, or minus half pi. The result
    // is a float, so it is compared within a tolerance.
    EXPECT_NEAR(HeadingToRadians(45), -1.5708f, 1e-4f);

    LONG x = 0;
    LONG z = 0;
    // One server unit is ten world units, and the division truncates toward zero: 15.9 becomes 1
    // and -15.9 becomes -1, where rounding down would give -2. The height 7 has no part in the
    // result.
    const D3DXVECTOR4 p(15.9f, 7.0f, -15.9f, 1.0f);
    ToServerPosition(&p, &x, &z);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(z, -1);
    D3DXVECTOR4 w;
    // The two-value form puts the height at 0 and the three-value form scales it like the others;
    // both set w to 1, which marks a point.
    FromServerPosition(&w, -1, 3);
    EXPECT_EQ(V(w), "(-10,0,30,1)");
    FromServerPosition3(&w, -1, 2, 3);
    EXPECT_EQ(V(w), "(-10,20,30,1)");
    FromServerPosition3(&w, 0, -7, 0);
    EXPECT_EQ(V(w), "(0,-70,0,1)");
    // 0, 0.04 and 0.5 are all raised to 1, so a small length does not vanish, while -5 truncates
    // to 0 and keeps no sign. From ten world units on it is the plain truncated tenth: 25 gives 2
    // and -25 gives -2.
    for (auto [in, out] : {std::pair{0.5f, 1}, {0.0f, 1}, {-5.0f, 0}, {25.0f, 2}, {0.04f, 1}, {-25.0f, -2}})
        EXPECT_EQ(ToServerLength(in), out) << in;

    // With no input the check value is 0, because the start value FFFF is cancelled by the final
    // inversion. An empty record therefore has check value 0 as well.
    const BYTE digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(Crc16(digits, 9), 0x906E);
    EXPECT_EQ(Crc16(digits, 0), 0);
    // The first argument counts hundred thousands and the second is reduced to its last five
    // digits: 11 and 123456 give 1100000 + 23456 = 1123456. A second argument of 0 yields 0
    // whatever the first one is, instead of 1000000.
    EXPECT_EQ(MakeItemId(10, 5), 1000005);
    EXPECT_EQ(MakeItemId(11, 123456), 1123456);
    EXPECT_EQ(MakeItemId(10, 0), 0);
}

TEST(CharaAppearance, UnpackAndLookEntries)
{
    SCharaAppearance a;
    // Set beforehand to prove that Unpack leaves the colours of entry 1 alone: the 9 is still
    // there afterwards, beside the untouched 255s.
    a.m_entry[1].byColour[0] = 9;
    // Byte 0 is the number of entry 0 and bytes 1 to 3 its colours; bytes 7 and 8 form the number
    // of entry 1 as 12 * 1000 + 34 = 12034; byte 9 is the number of entry 2 and bytes 10 to 12 its
    // colours. The three 9s in between appear in none of the entries, and the fourth colour stays
    // 255.
    const BYTE packed[13] = {3, 1, 2, 3, 9, 9, 9, 12, 34, 5, 6, 7, 8};
    a.Unpack(packed);
    EXPECT_EQ(Look(a.m_entry[0]), "3:1.2.3.255");
    EXPECT_EQ(Look(a.m_entry[1]), "12034:9.255.255.255");
    EXPECT_EQ(Look(a.m_entry[2]), "5:6.7.8.255");
    // 65 * 1000 + 255 = 65255 is above 32767 but still below 65536, so the number has to be kept
    // as an unsigned 16-bit value.
    const BYTE wrap[13] = {0, 0, 0, 0, 0, 0, 0, 65, 255, 0, 0, 0, 0};
    a.Unpack(wrap);
    EXPECT_EQ(a.m_entry[1].wNumber, WORD(65255));

    SLookEntry table[6];
    // The colours are packed four bits each with the first in the lowest bits, so 0x4321 unpacks
    // to 1, 2, 3, 4. Just the entry at the given index changes, as the check on entry 1 shows.
    SetLookEntry(table, 2, 700, 0x4321);
    EXPECT_EQ(Look(table[2]), "700:1.2.3.4");
    EXPECT_EQ(Look(table[1]), "0:255.255.255.255");
}

// ---- outline caches -------------------------------------------------------

SOutlineRecord Record(BYTE kind, std::initializer_list<BYTE> data)
{
    // Builds a record from a kind and its data bytes. The length field is a BYTE and the copy has
    // no bound of its own, so the list must fit both the field and the data array.
    SOutlineRecord r;
    r.byKind = kind;
    r.byLength = BYTE(data.size());
    std::copy(data.begin(), data.end(), r.data);
    return r;
}

// An outline source backed by plain containers, so a test can plant the character's own copies and
// see which ones the cache asked it to keep. The pair of cache number and id is the key, so the
// same id may have one copy per cache.
class OwnCopies : public CRyCharaCache::IOutlineSource {
public:
    std::map<std::pair<int, LONG>, SOutlineRecord> copies;
    // The ids that count as present in the character list. This is separate from having a copy: a
    // character can be listed here with no outline at all.
    std::set<LONG> characters;
    BOOL GetOutlineCopy(int cache, LONG id, SOutlineRecord& record) override
    {
        auto f = copies.find({cache, id});
        // On a miss the caller's record stays as it was, so the return value is what tells whether
        // it was filled.
        if (f == copies.end()) return FALSE;
        record = f->second;
        return TRUE;
    }
    BOOL HasCharacter(LONG id) override { return characters.count(id) != 0; }
    // A later copy for the same cache and id replaces the earlier one.
    void KeepOutlineCopy(int cache, LONG id, const SOutlineRecord& record) override { copies[{cache, id}] = record; }
};

TEST(CharaCache, CrcIsX25OverTheDataBytesOnly)
{
    // The check value of CRC-16/X-25 ("123456789" gives 0x906E).
    SOutlineRecord nine = Record(0, {'1', '2', '3', '4', '5', '6', '7', '8', '9'});
    EXPECT_EQ(CRyCharaCache::CheckValue(nine), 0x906E);
    // Neither the kind nor bytes past the counted data count.
    SOutlineRecord other = nine;
    other.byKind = 2;
    other.data[20] = 0x55;
    EXPECT_EQ(CRyCharaCache::CheckValue(other), 0x906E);
}

TEST(CharaCache, EvictionTakesTheTenLeastRecentOfOneMessageOnly)
{
    CRyCharaCache cache;
    // Fills the character cache to the 200 records it holds before evicting. Id 1 is now the least
    // recently used and id 200 the most recent.
    for (LONG id = 1; id <= 200; ++id) cache.Store(CRyCharaCache::CACHE_CHARA, id, Record(0, {BYTE(id)}));
    // A ship record of its own shows below that eviction in the character cache does not reach the
    // other cache.
    cache.Store(CRyCharaCache::CACHE_SHIP, 5000, Record(1, {1}));
    // A lookup and a second store move their ids to the front: 3 and 7
    // survive, the next ten oldest go.
    WORD crc = 0;
    // Find counts as a use and moves the id to the front, even when the record pointer is null and
    // just the check value is wanted.
    ASSERT_TRUE(cache.Find(CRyCharaCache::CACHE_CHARA, 3, &crc, nullptr));
    EXPECT_EQ(cache.GetUseList(CRyCharaCache::CACHE_CHARA).front(), 3);
    // Storing under an id that is already present replaces the record, so the count stays at 200
    // and nothing is evicted.
    cache.Store(CRyCharaCache::CACHE_CHARA, 7, Record(0, {9, 9}));
    EXPECT_EQ(cache.GetUseList(CRyCharaCache::CACHE_CHARA).front(), 7);
    EXPECT_EQ(cache.GetCount(CRyCharaCache::CACHE_CHARA), 200);

    // This id is new and the cache is full, so ten records go before the new one enters: 200 - 10
    // + 1 = 191. Evicting ten at a time means the next stores need no eviction.
    cache.Store(CRyCharaCache::CACHE_CHARA, 201, Record(0, {1}));
    EXPECT_EQ(cache.GetCount(CRyCharaCache::CACHE_CHARA), 191);
    // The oldest ids in order of use, with 3 and 7 missing because they were moved to the front:
    // to reach ten, the eviction goes on as far as 12.
    for (LONG id : {1, 2, 4, 5, 6, 8, 9, 10, 11, 12})
        EXPECT_FALSE(cache.Find(CRyCharaCache::CACHE_CHARA, id, nullptr, nullptr)) << id;
    // 13 is the first id after the evicted ones, so finding it proves that no more than ten were
    // taken.
    for (LONG id : {3, 7, 13, 201}) EXPECT_TRUE(cache.Find(CRyCharaCache::CACHE_CHARA, id, nullptr, nullptr)) << id;
    EXPECT_EQ(cache.GetCount(CRyCharaCache::CACHE_SHIP), 1);
    // The second store replaced the record and its CRC.
    SOutlineRecord seven;
    ASSERT_TRUE(cache.Find(CRyCharaCache::CACHE_CHARA, 7, &crc, &seven));
    EXPECT_EQ(seven.byLength, 2);
    const BYTE nines[] = {9, 9};
    // Compared with a check value computed afresh from 9, 9, because a record replaced without its
    // CRC would still report that of the single byte 7.
    EXPECT_EQ(crc, Crc16(nines, 2));

    // Forget takes out one id of one cache, while Clear empties both, which the sum of the two
    // counts shows.
    cache.Forget(CRyCharaCache::CACHE_CHARA, 7);
    EXPECT_FALSE(cache.Find(CRyCharaCache::CACHE_CHARA, 7, nullptr, nullptr));
    cache.Clear();
    EXPECT_EQ(cache.GetCount(CRyCharaCache::CACHE_CHARA) + cache.GetCount(CRyCharaCache::CACHE_SHIP), 0);
}

TEST(CharaCache, KindsServeTheirMessagesAndCopiesStandIn)
{
    struct Case {
        int cache;
        BYTE kind;
        bool usable;
    };
    // Kind 0 serves the character cache, kind 1 the ship cache, kind 2 both, and kind 3 is refused
    // by the ship cache.
    const Case cases[] = {
        {CRyCharaCache::CACHE_CHARA, 0, true}, {CRyCharaCache::CACHE_CHARA, 1, false},
        {CRyCharaCache::CACHE_CHARA, 2, true}, {CRyCharaCache::CACHE_SHIP, 0, false},
        {CRyCharaCache::CACHE_SHIP, 1, true},  {CRyCharaCache::CACHE_SHIP, 2, true},
        {CRyCharaCache::CACHE_SHIP, 3, false},
    };
    for (const Case& c : cases) {
        // A fresh cache and source for each row keep the records of one row from answering for the
        // next.
        CRyCharaCache cache;
        OwnCopies own;
        cache.SetOutlineSource(&own);
        SOutlineRecord r;
        // Store takes any kind without complaint; the check of kind against cache happens when the
        // record is looked up for a character.
        cache.Store(c.cache, 7, Record(c.kind, {4}));
        EXPECT_EQ(cache.FindForCharacter(c.cache, 7, r) != 0, c.usable) << c.cache << "/" << int(c.kind);
        // The character's own copy is read when the cache has none.
        own.copies[{c.cache, 8}] = Record(c.kind, {5});
        EXPECT_EQ(cache.FindForCharacter(c.cache, 8, r) != 0, c.usable) << c.cache << "/" << int(c.kind);
    }
}

TEST(CharaCache, RequestSendsKindAndCrcOnAHitAndKeepsTheCopy)
{
    CRyCharaCache cache;
    OwnCopies own;
    cache.SetOutlineSource(&own);
    // The start values differ from the expected results, so the function has to write the kind on
    // a miss too.
    BYTE kind = 0;
    WORD crc = 1;
    cache.FindForRequest(CRyCharaCache::CACHE_SHIP, 9, &kind, &crc);
    // 255 marks that nothing is cached. The outline request builders take the same value and then
    // leave the kind and the check value out of the message.
    EXPECT_EQ(kind, 255);
    EXPECT_TRUE(own.copies.empty());
    cache.Store(CRyCharaCache::CACHE_SHIP, 9, Record(1, {'1', '2', '3', '4', '5', '6', '7', '8', '9'}));
    cache.FindForRequest(CRyCharaCache::CACHE_SHIP, 9, &kind, &crc);
    // On a hit the call does more than look up: it returns the kind and check value to send, and
    // hands the record to the source, which the next checks find there. If the cache later loses
    // its record, the copy can still stand in.
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(crc, 0x906E);
    ASSERT_EQ(own.copies.count({CRyCharaCache::CACHE_SHIP, 9}), 1u);
    // The extra parentheses are needed because the comma inside the braces would otherwise split
    // the macro argument in two.
    EXPECT_EQ((own.copies[{CRyCharaCache::CACHE_SHIP, 9}].byLength), 9);
}

// ---- objects --------------------------------------------------------------

TEST(CharaObjects, StartValuesAndBitAccessors)
{
    CServerMessageNotifyObj m;
    // -1 means no option. The decoder leaves this value when the option byte is missing or is 255.
    EXPECT_EQ(m.m_nOption, -1);
    CCharaActionNotifyObj a;
    EXPECT_EQ(V(a.m_vPosition), "(0,0,0,1)");
    EXPECT_EQ(a.m_fSpeed, 0.0f);
    CShipNotifyObj s;
    // The extra byte is split into its lower seven bits and its top bit, so 0xFF gives 0x7F and 1.
    // The status object splits its extra value the same way.
    s.m_dwExtra = 0xFF;
    EXPECT_EQ(s.GetExtraLow(), 0x7Fu);
    EXPECT_EQ(s.GetExtraHigh(), 1u);
    CCharaStatusNotifyObj st;
    st.m_dwExtra = 0xFF;
    // 0x7000 has bits 12 to 14 set, and the accessor moves them down to 7.
    st.m_dwPackedState = 0x7000;
    EXPECT_EQ(st.GetExtraLow(), 0x7Fu);
    EXPECT_EQ(st.GetExtraHigh(), 1u);
    EXPECT_EQ(st.GetPackedStateBits(), 7u);
    CNotifyItemDB db;
    EXPECT_EQ(db.m_dwValue1, 1u);
    CCharaDoActionNotifyObj d;
    // These two start values show up in other tests: a decoded do-action answer replaces the 2 by
    // 0, and a serial of -1 stands where no serial was stored.
    EXPECT_EQ(d.m_dwState, 2u);
    EXPECT_EQ(d.m_nSerial, -1);
    // These two relations fix the order of the tests in DescribeChara: a ship passes for an action
    // and a status for base information.
    EXPECT_TRUE(s.IsKindOf(RUNTIME_CLASS(CCharaActionNotifyObj)));
    EXPECT_TRUE(st.IsKindOf(RUNTIME_CLASS(CCharaBaseInfoNotifyObj)));
    CCharaOutsightNotifyObj out;
    EXPECT_TRUE(out.IsKindOf(RUNTIME_CLASS(CCharaOutsightNotifyObj)));

    CCharaBazaarNotifyObj b;
    BYTE raw[204];
    // 204 is below 256, so each position holds a different value, and any field that is dropped,
    // moved or swapped on the way in and out changes the hex text.
    for (int i = 0; i < 204; ++i) raw[i] = BYTE(i);
    EXPECT_EQ(b.CopyIn(raw), 204);
    BYTE back[204] = {};
    EXPECT_EQ(b.CopyOut(back), 204);
    EXPECT_EQ(ToHex(back, 204), ToHex(raw, 204));

    CQuickSlotNotifyObj q;
    q.m_list.SetSize(2);
    q.m_list[1].dwID = 5;
    q.m_list[1].dwKind = 2;
    // Contains needs id and kind to match in the same entry; the right id with another kind is not
    // enough.
    EXPECT_TRUE(q.m_list.Contains(5, 2));
    EXPECT_FALSE(q.m_list.Contains(5, 3));
    // The copy takes over the size of the source as well, so the slots have two entries
    // afterwards.
    q.m_slots.CopyFrom(q.m_list);
    EXPECT_EQ(q.m_slots.GetSize(), 2);

    // Copies own their entries.
    CCharaDoActionNotifyObj action;
    action.m_nSerial = 9;
    action.m_dwCount = 2;
    // The count and the entry array are separate fields, and the one who fills the object has to
    // keep them in agreement, since readers trust the count.
    action.m_pEntries.reset(new CCharaDoActionNotifyObj::SEntry[2]);
    action.m_pEntries[1].dwValue = 44;
    CCharaDoActionNotifyObj copy(action);
    // Changed after the copy was made: if both objects shared one array, the copy would now read
    // 45.
    action.m_pEntries[1].dwValue = 45;
    ASSERT_NE(copy.GetEntries(), nullptr);
    EXPECT_EQ(copy.GetEntries()[1].dwValue, 44u);
    EXPECT_EQ(copy.m_nSerial, 9);
    // Assigning a fresh object drops the old entries and brings back the start state, so nothing
    // of the earlier contents is left.
    copy = CCharaDoActionNotifyObj();
    EXPECT_EQ(copy.GetEntries(), nullptr);
    EXPECT_EQ(copy.m_dwState, 2u);

    CCharaSkillNotifyObj skills;
    // 200 is the largest count the decoder accepts, as a message announcing 201 skills is refused.
    // The entry at index 199 shows that a copy reaches to the very end.
    skills.m_nCount = 200;
    skills.m_entries[199].nSkill = -7;
    CCharaSkillNotifyObj skillCopy;
    skillCopy.Copy(skills);
    EXPECT_EQ(skillCopy.GetEntry(199).nSkill, -7);

    CCharaItemNotifyObj items;
    CCharaItemNotifyObj::SItem item;
    item.dwValue8 = 8;
    items.m_items.AddTail(item);
    items.m_nResult = 1;
    CCharaItemNotifyObj itemCopy;
    itemCopy.Copy(items);
    // An ASSERT, because GetHead on an empty list would be invalid.
    ASSERT_EQ(itemCopy.m_items.GetCount(), 1);
    EXPECT_EQ(itemCopy.m_items.GetHead().dwValue8, 8u);
    EXPECT_EQ(itemCopy.m_nResult, 1);
}

// ---- notices of category 101 ---------------------------------------------

const char* kNoAction = " sub 0 pos (0,0,0,1) dir (0,0,0,0) speed 0 a 0.0.0.0.0 v 0.0 flags 0.0 parts 0.0.0 name ";
// The end of a status description after the first direction, with everything at its start value.
// The two spaces after name stand around an empty name.
const char* kStatusTail = " packed 0 v 0.0.0.0.0.0.0 fl 0.0.0 DCE 0.0.0 x 0 name  code 0";

// Joins an action's head with the unset rest. The sub action case passes kNoAction + 6 to skip the
// six characters of " sub 0", because it states that part itself.
std::string Action(const char* head, const char* tail = kNoAction) { return std::string("Action ") + head + tail; }

// Byte 0 is the category, 65 hex or 101, and byte 1 the subtype; the fields outside a status block
// are big-endian. The walk shows the scaling: FF FF FF is a signed 24-bit -1 and gives x -10, 00
// 00 01 gives z 10, heading 00 points along +z, and speed 00 05 gives 50. Each expected event
// lists event number, category, subtype, result and object text.
TEST_F(CharaTest, CharacterNotices)
{
    // A status block is a mask, a byte length and the values of the set bits in little-endian
    // order, lowest bit first. Mask 6 with 34 12 78 56 gives the first two gauges 4660 and 22136.
    // Bit 11 takes four bytes and fills gauges five and six: 32 00 64 00 reads 50 and 100. Bit 31
    // brings no data, so mask 80063001 needs twelve bytes: 4 + 1 + 1 + 4 + 2.
    const std::string noStatus = std::string(" c 0.0.0.0.0.0.0 st 0.0.0.0 d1 (0,0,0,0)") + kStatusTail;
    // In the straight course, heading D3 is -45, so the ship moves along +x; 00 03 is 30 world
    // units, which puts the points at 100, 115 and 130. Durations are milliseconds, 03 E8 being 1
    // second, and 0 or a negative one becomes 0.001. The flag byte 8B yields D 3, C 1 and E 2.
    // Cases without events show that a bad message is refused before anything is notified: -1 for
    // an unknown subtype or a count over its limit, -2 where reading a field fails.
    Run({
        {"server text without its option byte", Hex("65 01 03 41 42 43"), 0, {{4, 101, 1, 0, "Msg 0 -1 |ABC"}}},
        {"option 255 is none", Hex("65 02 01 41 FF"), 0, {{4, 101, 2, 0, "Msg 0 -1 |A"}}},
        {"option 7", Hex("65 01 01 41 07"), 0, {{4, 101, 1, 0, "Msg 0 7 |A"}}},
        {"option sign-extended", Hex("65 01 01 41 C8"), 0, {{4, 101, 1, 0, "Msg 0 -56 |A"}}},
        {"spoken text", Hex("65 03 00 00 00 05 02 4E 4D 01 54"), 0, {{4, 101, 3, 0, "Msg 5 -1 NM|T"}}},
        {"action", Hex("65 05 00 00 00 09 FE"), 0, {{4, 101, 5, 0, Action("9 act -2")}}},
        {"sub action", Hex("65 26 00 00 00 09 FE"), 0, {{4, 101, 38, 0, Action("9 act 0 sub -2", kNoAction + 6)}}},
        {"walk, x none",
         Hex("65 06 00 00 00 09 FF FF FF 00 00 01 00 00 05"),
         0,
         {{4, 101, 6, 0,
           "Action 9 act 0 sub 0 pos (-10,0,10,1) dir (0,0,1,0) speed 50 a 0.0.0.0.0 v 0.0 flags 0.0 parts 0.0.0 "
           "name "}}},
        {"run sets action 1",
         Hex("65 07 00 00 00 01 00 00 0A 00 00 14 FF FF"),
         0,
         {{4, 101, 7, 0,
           "Action 1 act 1 sub 0 pos (100,0,200,1) dir (0,0,0,0) speed -10 a 0.0.0.0.0 v 0.0 flags 0.0 parts 0.0.0 "
           "name "}}},
        {"turn",
         Hex("65 08 00 00 00 01 00 00 0A 00 00 14 D3"),
         0,
         {{4, 101, 8, 0,
           "Action 1 act 0 sub 0 pos (100,0,200,1) dir (1,0,0,0) speed 0 a 0.0.0.0.0 v 0.0 flags 0.0 parts 0.0.0 "
           "name "}}},
        {"own placement",
         Hex("65 18 00 00 01 00 00 02 00"),
         0,
         {{4, 101, 24, 0,
           "Action 0 act 0 sub 0 pos (10,0,20,1) dir (0,0,1,0) speed 0 a 0.0.0.0.0 v 0.0 flags 0.0 parts 0.0.0 "
           "name "}}},
        {"field state",
         Hex("65 09 00 00 00 02 FF"),
         0,
         {{4, 101, 9, 0, "Field 2 state -1 area 0.3.0 flags 0.0 code 0 value 0 ids 0 serial -1 result 0"}}},
        {"area",
         Hex("65 34 00 00 00 0C 05"),
         0,
         {{4, 101, 52, 0, "Field 0 state 0 area 0.3.0 flags 0.0 code 5 value 12 ids 0 serial -1 result 0"}}},
        {"status mask 6: two little-endian words",
         Hex("65 0A 00 00 00 03 00 00 00 06 04 34 12 78 56"),
         0,
         {{4, 101, 10, 0, "Status 3 mask 6 s 0.0.0 g 4660.22136.0.0.0.0" + noStatus}}},
        {"status mask bit 11 splits one value",
         Hex("65 0A 00 00 00 03 00 00 08 00 04 32 00 64 00"),
         0,
         {{4, 101, 10, 0, "Status 3 mask 800 s 0.0.0 g 0.0.0.0.50.100" + noStatus}}},
        {"status bytes, packed state and counter 7; bit 31 ignored",
         Hex("65 0A 00 00 00 03 80 06 30 01 0C 01 00 00 00 D3 07 00 70 00 00 09 00"),
         0,
         {{4, 101, 10, 0,
           std::string("Status 3 mask 80063001 s 1.0.0 g 0.0.0.0.0.0 c 0.0.0.0.0.0.9 st 7.0.0.0 d1 (1,0,0,0) packed "
                       "7000 v 0.0.0.0.0.0.0 fl 0.0.0 DCE 0.0.0 x 0 name  code 0")}}},
        {"status block shorter than its mask", Hex("65 0A 00 00 00 03 00 00 00 06 03 34 12 78"), -1, {}},
        {"status value 6",
         Hex("65 1F 00 00 00 06"),
         0,
         {{4, 101, 31, 0,
           std::string("Status 0 mask 0 s 0.0.0 g 0.0.0.0.0.0 c 0.0.0.0.0.0.0 st 0.0.0.0 d1 (0,0,0,0) packed 0 v "
                       "0.0.6.0.0.0.0 fl 0.0.0 DCE 0.0.0 x 0 name  code 0")}}},
        {"ignored notice", Hex("65 14"), 0, {}},
        {"subtype without a row", Hex("65 39"), -1, {}},
        {"subtype 100", Hex("65 64 00 00 00 01"), -1, {}},
        {"condition", Hex("65 0E 00 00 00 04 01 02"), 0, {{4, 101, 14, 0, "Condition 4 258 0"}}},
        {"condition value unsigned", Hex("65 0F 00 00 00 04 C8"), 0, {{4, 101, 15, 0, "Condition 4 0 200"}}},
        {"condition and value", Hex("65 10 00 00 00 04 01 02 C8"), 0, {{4, 101, 16, 0, "Condition 4 258 200"}}},
        {"skill use without target",
         Hex("65 23 00 00 00 04 00 10 3A BC 10 01 F0 00"),
         0,
         {{4, 101, 35, 0, "SkillUse 4 16 abc/3 1/1 0/f target 0"}}},
        {"skill use with target",
         Hex("65 43 00 00 00 04 00 10 3A BC 10 01 F0 00 00 00 00 63"),
         0,
         {{4, 101, 67, 0, "SkillUse 4 16 abc/3 1/1 0/f target 99"}}},
        {"attention", Hex("65 24 03 00 01 00 02 00 03"), 0, {{4, 101, 36, 0, "Attention 1 2 3"}}},
        {"attention of four values", Hex("65 24 04 00 01 00 02 00 03 00 04"), -2, {}},
        {"out of sight", Hex("65 25 02 00 00 00 05 00 00 00 06"), 0, {{4, 101, 37, 0, "Outsight 5 6"}}},
        {"straight course",
         Hex("65 1A 00 00 00 08 00 00 0A 00 00 14 D3 00 03 00 00 8B 01"),
         0,
         {{4, 101, 26, 0,
           "Ship 8 kind 1 dur 0.001 p (100,0,200,1) (115,0,200,1) (130,0,200,1) a 1.5708 1.5708 1.5708 D3 C1 E2 "
           "extra 1/1"}}},
        {"straight course, negative duration, no extra",
         Hex("65 1A 00 00 00 08 00 00 0A 00 00 14 D3 00 03 FF FB 00"),
         0,
         {{4, 101, 26, 0,
           "Ship 8 kind 1 dur 0.001 p (100,0,200,1) (115,0,200,1) (130,0,200,1) a 1.5708 1.5708 1.5708 D0 C0 E0 "
           "extra 0/0"}}},
        {"course with two turns",
         Hex("65 1B 00 00 00 08 00 00 0A 00 00 14 D3 2D 00 00 02 D3 D3 00 01 03 E8 00"),
         0,
         {{4, 101, 27, 0,
           "Ship 8 kind 1 dur 1 p (100,0,200,1) (100,0,220,1) (110,0,220,1) a 1.5708 -1.5708 1.5708 D0 C0 E0 "
           "extra 0/0"}}},
        {"stop sets only the first point",
         Hex("65 1C 00 00 00 08 00 00 0A 00 00 14 D3 01 F4 00"),
         0,
         {{4, 101, 28, 0,
           "Ship 8 kind 3 dur 0.5 p (100,0,200,1) (0,0,0,0) (0,0,0,0) a 1.5708 0 0 D0 C0 E0 extra 0/0"}}},
        {"anchor",
         Hex("65 1E 00 00 00 08 00 00 0A 00 00 14 D3 01 F4 00 80"),
         0,
         {{4, 101, 30, 0,
           "Ship 8 kind 2 dur 0.5 p (100,0,200,1) (100,0,200,1) (100,0,200,1) a 1.5708 1.5708 1.5708 D0 C0 E0 "
           "extra 128/1"}}},
        {"bazaar offer",
         Hex("65 27 00 00 00 01 00 00 00 02 02 54 54 00 00 00 03 02 00 0F 42 41 00 05 00 0F 42 42 00 06"),
         0,
         {{4, 101, 39, 0, "Bazaar 3 2 n 2 title TT 1000001*5 1000002*6"}}},
        {"bazaar of nine entries", Hex("65 27 00 00 00 01 00 00 00 02 00 00 00 00 03 09"), -1, {}},
        {"affair", Hex("65 33 00 00 00 04 00 10 02 AA BB"), 0, {{4, 101, 51, 0, "Affair 4 16 aa..00"}}},
        {"affair of 65 parameter bytes", Hex("65 33 00 00 00 04 00 10 41"), -1, {}},
        {"affair with text",
         Hex("65 36 00 00 00 04 00 11 01 CC 02 48 49"),
         0,
         {{4, 101, 54, 0, "StrAffair 4 17 len 1 cc HI"}}},
        {"affair text of 65 parameter bytes", Hex("65 36 00 00 00 04 00 11 41"), -1, {}},
        {"other battle",
         Hex("65 47 00 00 00 07 02 00 00 00 01 00 00 00 02 00 00 00 00 09 00 00 01 00 00 02 FF FF FF 00 00 03"),
         0,
         {{4, 101, 71, 0, "Battle 7 v 9 pos (10,0,20,1) x2 -10 z2 30 sides [1,2,] []"}}},
        {"other battle side of 16", Hex("65 47 00 00 00 07 10"), -1, {}},
        {"logout", Hex("65 63 00 00 00 05"), 0, {{4, 101, 99, 0, "Logout 5"}}},
        {"magic", Hex("65 37 00 00 00 05 01 02"), 0, {{4, 101, 55, 0, "Magic 5 258 0"}}},
        {"magic on targets",
         Hex("65 38 00 00 00 05 01 02 07 02 00 00 00 08 00 00 00 09"),
         0,
         {{4, 101, 56, 0, "Magic 5 258 7 8/0/0 9/0/0"}}},
        {"magic with a negative count", Hex("65 38 00 00 00 05 01 02 07 FF"), 0, {{4, 101, 56, 0, "Magic 5 258 7"}}},
        {"magic targets cut short", Hex("65 38 00 00 00 05 01 02 07 7F 00 00 00 08"), -2, {}},
        {"fortune", Hex("65 41 FE 03"), 0, {{4, 101, 65, 0, "Fortune -2 3 -1/0"}}},
        {"follow", Hex("65 22 FF 01 41"), 0, {{4, 101, 34, 0, "Follow -1 A|"}}},
        {"trace state", Hex("65 31 02"), 0, {{4, 101, 49, 0, "Trace 0 2 |"}}},
        {"trace id", Hex("65 30 00 00 00 05"), 0, {{4, 101, 48, 0, "Trace 5 0 |"}}},
        {"blackout", Hex("65 28 00 00 00 01 00 00 00 02 00 00 00 03"), 0, {{4, 101, 40, 0, "Blackout 1 3 2"}}},
        {"observation", Hex("65 29 00 00 00 05 00 00 01 00 00 02"), 0, {{4, 101, 41, 0, "Observation 5 (10,0,20,1)"}}},
        {"fishing flag", Hex("65 2B 00 00 00 05 01"), 0, {{4, 101, 43, 0, "Fishing 5 0 0 0 1"}}},
        {"fishing counts", Hex("65 2C 00 00 00 05 00 00 00 06 02 03"), 0, {{4, 101, 44, 0, "Fishing 5 6 2 3 0"}}},
        {"company value", Hex("65 2D FF FE"), 0, {{4, 101, 45, 0, "Company -2 "}}},
        {"company name", Hex("65 2E 01 43 00 00 00 04"), 0, {{4, 101, 46, 0, "Company 4 C"}}},
        {"emotion", Hex("65 32 00 00 00 05 FF FF"), 0, {{4, 101, 50, 0, "Emotion 5 -1"}}},
        {"item data", Hex("65 45 00 00 00 01 00 00 00 02 00 00 00 03"), 0, {{4, 101, 69, 0, "ItemDB 1 2 3"}}},
        {"id only", Hex("65 15 00 00 00 05"), 0, {{4, 101, 21, 0, "CCharaNotifyBaseObj 5"}}},
        {"sail rate", Hex("65 20 05"), 0, {{4, 101, 32, 0, "Sailrate 5"}}},
        {"creature", Hex("65 2A 00 00 00 07"), 0, {{4, 101, 42, 0, "Creature 7"}}},
        {"command", Hex("65 0B 00 00 00 01 05"), 0, {{4, 101, 11, 0, "CommandExec 1 5"}}},
        {"trouble", Hex("65 0C 00 00 00 01 00 00 00 05"), 0, {{4, 101, 12, 0, "Trouble 1 5"}}},
        {"ship trouble", Hex("65 0D 00 00 00 01 05"), 0, {{4, 101, 13, 0, "ShipTrouble 1 5"}}},
        {"user state", Hex("65 11 00 00 00 01 05"), 0, {{4, 101, 17, 0, "UserState 1 5"}}},
        {"appeal", Hex("65 12 00 00 00 01 05"), 0, {{4, 101, 18, 0, "Appeal 1 5"}}},
        {"appeal comment", Hex("65 13 00 00 00 01 01 41"), 0, {{4, 101, 19, 0, "Comment 1 A"}}},
        {"cut inside a position", Hex("65 06 00 00 00 09 FF FF"), -2, {}},
        {"without a subtype", Hex("65"), -2, {}},
    });

    // Ten values into the load object's extra values.
    Bytes load = Hex("65 35 00 00 00 01");
    // Two header bytes and ten values of four bytes. The value 1 is already in place, the rest are
    // zeros.
    load.resize(2 + 40, 0);
    // The last byte of the tenth big-endian value, so the description ends in extra 1.10; a reader
    // that took nine values would show 0.
    load.back() = 10;
    // A string one byte over its capacity, and an id array one over.
    Bytes longName = Hex("65 03 00 00 00 05 40");
    // The length byte 40 hex announces 64 characters and all of them follow, so the refusal comes
    // from the size and not from a message cut short.
    longName.resize(longName.size() + 64, 'n');
    // The length of the spoken text, which is empty; the message is complete apart from its
    // overlong name.
    longName.push_back(0);
    Bytes outsight = Hex("65 25 41");
    // 41 hex is 65, and the bytes of all 65 ids are present, so again the count itself is what
    // fails.
    outsight.resize(outsight.size() + 65 * 4, 1);
    Run({
        {"load values",
         load,
         0,
         {{4, 101, 53, 0, "Load -1/0 values flags 0 supply 0.0 opt 0 colours 0.0.0 f 0 block 000000 extra 1.10"}}},
        {"name of 64 bytes", longName, -2, {}},
        {"65 ids out of sight", outsight, -2, {}},
    });
}

// ---- answers of category 10 -----------------------------------------------

TEST_F(CharaTest, CharacterAnswers)
{
    // An answer opens with category 0A, the subtype, a serial and a result: 12 34 is serial 4660,
    // and 00 01 is result 1, success. Here two values, the flags and four supply values follow. Of
    // the thirteen colours, the second is sent as 00 44 55 66 but expected as 0, while FF 11 22 33
    // and 80 00 00 01, whose top byte is not zero, are kept.
    const std::string loadOk =
        "0A 02 12 34 00 01 02 00 00 00 05 00 00 00 06 00 00 00 0F 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00 04 03 "
        "FF 11 22 33 00 44 55 66 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
        "00 00 00 00 00 00 00 00 00 00 00 00 80 00 00 01 3F 80 00 00 00 00 00 00 00 00 00 00 00 00 00 00 03 41 42 43 "
        "00 00 00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
        "00 00 00 0A";
    // The packed appearance behind its length byte, 0D or 13. 0C 22 is 12 and 34, so the second
    // entry's number is 12 * 1000 + 34 = 12034.
    const std::string look = "0D 03 01 02 03 09 09 09 0C 22 05 06 07 08";
    // Announces two characters, and the first, named A, has id 0. The id comes after the name, the
    // look and the parts, so a dropped character still has to be read to its end, or the second
    // one would start at the wrong byte. The part 02 BC 43 21 is number 700 with colours 1, 2, 3,
    // 4.
    const std::string characters = "0A 03 12 34 00 01 00 00 00 02 01 41 01 02 03 " + look +
                                   " 00 00 00 00 00 00 00 00 01 00 00 00 02 02 42 43 04 05 06 " + look +
                                   " 02 02 BC 43 21 00 05 00 0F 00 00 00 07 00 00 00 08 00 00 00 09";
    // The gauges are packed three to a 32-bit word, ten bits each, below two unused top bits. 3E
    // 8F A4 05 holds 1000, 1001 and 5; 00 0F FC 07 holds 0, 1023 and 7. Values above 1000 mean
    // none and become -1, hence 1000.-1.5.0.-1.7. The byte CA splits into 10, 1 and 1. The last
    // value is left off here, because one case appends it and another checks that it may be
    // missing.
    const std::string status45 =
        "0A 2D 12 34 00 01 00 00 00 07 00 00 00 01 00 00 00 02 00 00 00 03 3E 8F A4 05 00 0F FC 07 00 01 00 02 00 05 "
        "00 06 FF FE CA 08 09";
    // The longer status uses the same gauge words, then all seven counters, a heading and the
    // state values. In the last two bytes, 8B gives D 3, C 1 and E 2 as it does for a ship's
    // course, and FF is the extra value.
    const std::string status46 =
        "0A 2E 12 34 00 01 00 00 00 07 00 00 00 01 00 00 00 02 00 00 00 03 3E 8F A4 05 00 0F FC 07 00 01 00 02 00 03 "
        "00 04 00 05 00 06 00 05 00 08 09 D3 01 00 02 03 00 00 70 00 00 07 00 00 00 06 8B FF";
    // After two words come eight kind bytes, then one record of twelve bytes per use. The kind
    // decides how its record is split, so the first record, of kind 1, and the second, of kind 0,
    // are read differently. The byte FE near the end is widened with its sign to fffffffe.
    const std::string quickUse =
        "0A 33 12 34 00 01 00 01 00 02 01 00 00 00 00 00 00 00 11 22 33 44 55 66 77 88 00 00 AA BB AA BB CC DD 00 00 "
        "00 FE 00 00 00 00";
    Bytes quick = Hex(quickUse);
    // The six records that follow the two written out, twelve zero bytes each.
    quick.resize(quick.size() + 6 * 12, 0);
    Bytes slots = Hex("0A 31 12 34 00 01 00 01 00 00 00 05 00 06 02 00 00 00 01 00 02 03");
    // An entry takes seven bytes: id, value and kind, so 00 00 00 05 00 06 02 reads 5:2:6. One
    // list entry follows its count, then the eight slots without one: the first is in the text
    // above, six are zeros here and the last is added below.
    slots.resize(slots.size() + 6 * 7, 0);
    for (BYTE b : Hex("00 00 00 09 00 08 07")) slots.push_back(b);

    // A result of 1 is notified as event 4 and another as event 5, mostly with the body left
    // unread. The do-action answer is the exception: result 3 still arrives as event 4. In the
    // base information C5 splits into 3, its top two bits, and 5, the rest. The counts are limited
    // too: 21 hex announces 33 characters, C9 hex 201 skills, and both are refused with -1 before
    // any entry is read.
    Run({
        {"value", Hex("0A 01 12 34 00 01 00 00 00 07"), 0, {{4, 10, 1, 1, "Characters 7"}}},
        {"load data",
         Hex(loadOk),
         0,
         {{4, 10, 2, 1,
           "Load 4660/1 values 5 6 flags f supply 1.4 opt 3 colours ff112233.0.80000001 f 1 block 414243 "
           "extra 1.10"}}},
        {"load refused reads nothing more",
         Hex("0A 02 12 34 00 03"),
         0,
         {{5, 10, 2, 3, "Load 4660/3 values flags 0 supply 0.0 opt 0 colours 0.0.0 f 0 block 000000 extra 0.0"}}},
        {"character list drops id 0",
         Hex(characters),
         0,
         {{4, 10, 3, 1,
           "Characters 0 [7 BC 4.5.6 v 8.9 3:1.2.3.255 12034:255.255.255.255 5:6.7.8.255 p 700:1.2.3.4 "
           "5:15.0.0.0]"}}},
        {"character list refused", Hex("0A 03 12 34 00 02 00 00 00 05"), 0, {{5, 10, 3, 2, "Characters 0"}}},
        {"33 characters", Hex("0A 03 12 34 00 01 00 00 00 21"), -1, {}},
        {"a character of seven parts", Hex("0A 03 12 34 00 01 00 00 00 01 01 41 01 02 03 " + look + " 07"), -1, {}},
        {"generic reply", Hex("0A 04 12 34 00 01"), 0, {{4, 10, 4, 1, ""}}},
        {"making data", Hex("0A 05 12 34 00 01 03 61 62 63"), 0, {{4, 10, 5, 1, "Making 3 abc"}}},
        {"making refused", Hex("0A 05 12 34 00 00"), 0, {{5, 10, 5, 0, "Making 0 "}}},
        {"ignored answer", Hex("0A 0C"), 0, {}},
        {"ignored settings answer", Hex("0A 51 12 34 00 01"), 0, {}},
        {"sail ship", Hex("0A 17 12 34 00 01 FE"), 0, {{4, 10, 23, 1, "SailShip 4660/1 -2"}}},
        {"base info",
         Hex("0A 29 12 34 00 01 00 00 00 07 00 00 00 09 02 4E 4D C5 0A 03"),
         0,
         {{4, 10, 41, 1, "BaseInfo 7 v 9 name NM code 3.5 num 10 kind 3"}}},
        {"base info refused",
         Hex("0A 29 12 34 00 02 00 00 00 07"),
         0,
         {{5, 10, 41, 2, "BaseInfo 7 v 0 name  code 0.0 num 0 kind 0"}}},
        {"action information",
         Hex("0A 2A 12 34 00 01 00 00 00 07 FE 00 00 01 00 00 02 00 01 02 00 00 00 03 FD 04 05 C8 00 06 3A BC 10 01 "
             "F0 00 61 02 4E 4D"),
         0,
         {{4, 10, 42, 1,
           "Action 7 act -2 sub -3 pos (10,0,20,1) dir (0,0,1,0) speed 0 a 1.2.4.5.200 v 3.6 flags 1.1 parts "
           "30abc.10001.f0000 name NM"}}},
        {"status, 10-bit 1000 kept and 1001 none",
         Hex(status45 + " 00 00 00 07"),
         0,
         {{4, 10, 45, 1,
           "Status 7 mask 0 s 1.2.3 g 1000.-1.5.0.-1.7 c 1.2.0.0.5.6.0 st 0.0.0.0 d1 (0,0,0,0) packed 0 v "
           "0.-2.0.7.8.9.0 fl 10.1.1 DCE 0.0.0 x 0 name  code 0"}}},
        {"status without its last value",
         Hex(status45),
         0,
         {{4, 10, 45, 1,
           "Status 7 mask 0 s 1.2.3 g 1000.-1.5.0.-1.7 c 1.2.0.0.5.6.0 st 0.0.0.0 d1 (0,0,0,0) packed 0 v "
           "0.-2.0.0.8.9.0 fl 10.1.1 DCE 0.0.0 x 0 name  code 0"}}},
        {"full status",
         Hex(status46),
         0,
         {{4, 10, 46, 1,
           "Status 7 mask 0 s 1.2.3 g 1000.-1.5.0.-1.7 c 1.2.3.4.5.6.7 st 1.2.3.0 d1 (1,0,0,0) packed 7000 v "
           "0.5.6.0.8.9.255 fl 0.0.0 DCE 3.1.2 x 255 name  code 0"}}},
        {"skills",
         Hex("0A 2F 12 34 00 01 00 10 08 02 FF FF 01 02 FD 00 05 03 04 02"),
         0,
         {{4, 10, 47, 1, "Skills 4660/1 A 1 B 2 n 2 [-1 1 2 -3] [5 3 4 2]"}}},
        {"201 skills", Hex("0A 2F 12 34 00 01 00 00 00 C9"), -1, {}},
        {"items",
         Hex("0A 30 12 34 00 01 01 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 04 00 05 06 07 00 08"),
         0,
         {{4, 10, 48, 1, "Items 4660/1 [1.2.3.4 5 6 7 8]"}}},
        {"quick slots", slots, 0, {{4, 10, 49, 1, "QuickSlots 4660/1 list 5:2:6 slots 8 first 1:3:2 last 9:7:8"}}},
        {"quick slot list longer than the message", Hex("0A 31 12 34 00 01 FF FF"), -2, {}},
        {"quick slot use",
         quick,
         0,
         {{4, 10, 51, 1,
           "QuickUse -1/0 1 2 [k1 a11223344 b7788 c5566 dbb e0 f0 gaa] [k0 accdd bccdd c0 d0 ebb faa gfffffffe]"}}},
        {"appeal comment", Hex("0A 34 12 34 00 01 00 00 00 07 01 41"), 0, {{4, 10, 52, 1, "Comment 7 A"}}},
        {"talk", Hex("0A 3E 12 34 00 01 00 00 00 05"), 0, {{4, 10, 62, 1, "ActionResult 4660/1 5"}}},
        {"do action is a success whatever the result",
         Hex("0A 3F 12 34 00 03 02 00 05 FF 00 06 02"),
         0,
         {{4, 10, 63, 1, "DoAction 4660/3 state 0 id 0 n 2 5:-1 6:2"}}},
        {"result only", Hex("0A 32 12 34 00 02"), 0, {{5, 10, 50, 2, "Result 4660/2"}}},
        {"result and an unkept word", Hex("0A 41 12 34 00 01 00 09"), 0, {{4, 10, 65, 1, "Result 4660/1"}}},
        {"result without its word", Hex("0A 41 12 34 00 01"), -2, {}},
        {"subtype without a row", Hex("0A C8 12 34 00 01"), -1, {}},
        {"cut inside the serial", Hex("0A 01 12"), -2, {}},
    });
}

// ---- outlines and the caches ----------------------------------------------

TEST_F(CharaTest, OutlinesFillAndUseTheCaches)
{
    // Shared by the cases below, so that an answer with data fills the cache and a later one
    // without data is served from it.
    CRyCharaCache cache;
    // Character 8 is in the character list, 99 is not.
    OwnCopies own;
    // The listing decides which error a failed lookup gives: -5998 for the listed character 8 and
    // -1011 for 99.
    own.characters = {8};
    cache.SetOutlineSource(&own);
    sock.SetCharaCache(&cache);
    const std::string noPlace = " place 0 (0,0,0,1) (0,0,0,0) 0 0 0";
    // The look that the first message stores. The second case expects the very same text although
    // its message ends after the character id.
    const std::string lookParts =
        " look 3:1.2.3.255 12034:255.255.255.255 5:6.7.8.255 parts 700:1.2.3.4 1:15.0.0.0 0:0.0.0.0 0:0.0.0.0 "
        "0:0.0.0.0 0:0.0.0.0 ship 0000 item 0 0 v 0";
    // The start values of the three look entries and six parts, expected when an outline brings no
    // look or could not be used.
    const std::string noLook =
        " look 0:255.255.255.255 0:255.255.255.255 0:255.255.255.255 parts 0:255.255.255.255 0:255.255.255.255 "
        "0:255.255.255.255 0:255.255.255.255 0:255.255.255.255 0:255.255.255.255";
    // The order of these cases matters: the second reads what the first stored, the fifth what the
    // fourth stored, and the seventh meets the ship kind that the sixth put under character 8.
    // Outline data is little-endian, unlike the fields around it: 05 00 gives item 1000005, and FF
    // FF is read as -1 and gives 1099999. In the place outline 01 00 00 00 is x 10 and FE FF is
    // -20.
    Run({
        {"character outline stored",
         Hex("0A 2B 12 34 00 01 00 00 00 07 00 28 03 01 02 03 09 09 09 0C 22 05 06 07 08 00 00 00 BC 02 01 00 00 00 "
             "00 00 00 00 00 00 21 43 0F 00 00 00 00 00 00 00 00 00"),
         0,
         {{4, 10, 43, 1, "Outline 7 kind 0" + lookParts + noPlace}}},
        {"character outline from the cache",
         Hex("0A 2B 12 34 00 01 00 00 00 07"),
         0,
         {{4, 10, 43, 1, "Outline 7 kind 0" + lookParts + noPlace}}},
        {"ship outline",
         Hex("0A 2C 12 34 00 01 00 00 00 08 01 0E 01 02 03 04 05 06 07 08 05 00 FF FF 0A 00"),
         0,
         {{4, 10, 44, 1, "Outline 8 kind 1" + noLook + " ship 0108 item 1000005 1099999 v 10" + noPlace}}},
        {"place outline in the ship cache",
         Hex("0A 2C 12 34 00 01 00 00 00 09 02 14 01 00 00 00 02 00 00 00 FF FF FF FF 05 D3 FE FF 03 00 F6 FF"),
         0,
         {{4, 10, 44, 1,
           "Outline 9 kind 2" + noLook + " ship 0000 item 0 0 v 0 place 5 (10,20,-10,1) (1,0,0,0) -20 30 -10"}}},
        {"place outline from the ship cache",
         Hex("0A 2C 12 34 00 01 00 00 00 09"),
         0,
         {{4, 10, 44, 1,
           "Outline 9 kind 2" + noLook + " ship 0000 item 0 0 v 0 place 5 (10,20,-10,1) (1,0,0,0) -20 30 -10"}}},
        {"ship kind in the character cache",
         Hex("0A 2B 12 34 00 01 00 00 00 08 01 00"),
         0,
         {{4, 10, 43, 1, "Outline 8 kind 1" + noLook + " ship 0000 item 0 0 v 0" + noPlace}}},
        {"a cached ship kind is no character outline",
         Hex("0A 2B 12 34 00 01 00 00 00 08"),
         0,
         {{5, 10, 43, -5998, "Outline 8 kind 0" + noLook + " ship 0000 item 0 0 v 0" + noPlace}}},
        {"nothing cached for a character not in the list",
         Hex("0A 2C 12 34 00 01 00 00 00 63"),
         0,
         {{5, 10, 44, -1011, "Outline 99 kind 0" + noLook + " ship 0000 item 0 0 v 0" + noPlace}}},
        {"refused outline reads nothing more",
         Hex("0A 2B 12 34 00 03 00 00 00 07"),
         0,
         {{5, 10, 43, 3, "Outline 7 kind 0" + noLook + " ship 0000 item 0 0 v 0" + noPlace}}},
    });
    // The byte FD announces a longer length field, here 00 00 01 00, or 256. That is one more than
    // the record's BYTE length can count.
    Bytes tooLong = Hex("0A 2B 12 34 00 01 00 00 00 07 00 FD 00 00 01 00");
    // The data bytes are all supplied, so the -2 is due to the length and not to missing bytes.
    tooLong.resize(tooLong.size() + 256, 1);
    Run({{"outline data of 256 bytes", tooLong, -2, {}}});
    WORD check = 0;
    // Neither the refused answer nor the overlong outline for character 7 has removed its stored
    // record.
    EXPECT_TRUE(cache.Find(CRyCharaCache::CACHE_CHARA, 7, &check, nullptr));
    // The ship-kind record is no longer in the character cache after the lookup that could not use
    // it.
    EXPECT_FALSE(cache.Find(CRyCharaCache::CACHE_CHARA, 8, nullptr, nullptr));
    SOutlineRecord place;
    // Kind 2 arrived through the ship outline answer, so it is kept in the ship cache. The subtype
    // of the answer picks the cache, not the kind of the record.
    EXPECT_TRUE(cache.Find(CRyCharaCache::CACHE_SHIP, 9, &check, &place));
    EXPECT_EQ(place.byKind, 2);

    // Without caches an answer without data has no outline to use.
    sock.SetCharaCache(nullptr);
    Run({{"no caches",
          Hex("0A 2B 12 34 00 01 00 00 00 07"),
          0,
          {{5, 10, 43, -1011, "Outline 7 kind 0" + noLook + " ship 0000 item 0 0 v 0" + noPlace}}}});
}

// ---- requests of category 10 ---------------------------------------------

class OwnCharacter : public CRySocket::ICharaHost {
public:
    // 0 stands for having no own character; mode requests are then sent without asking.
    LONG id = 0;
    // FALSE makes the own character refuse, and the request is then not sent.
    BOOL accept = TRUE;
    // When TRUE, mode 3 goes out as 5.
    BOOL threeIsFive = FALSE;
    std::vector<int> asked;
    LONG GetOwnCharacterId() override { return id; }
    BOOL AcceptOwnMode(int mode) override
    {
        // Recorded before the answer is given, so a refused mode is listed too, and an empty list
        // proves that nobody asked.
        asked.push_back(mode);
        return accept;
    }
    BOOL OwnModeThreeIsFive() override { return threeIsFive; }
};

class CharaRequestTest : public charatest::LoopbackTest {
protected:
    // Turns each object into text inside the notification, with the same descriptions as the
    // decoder tests, so both kinds of test can compare against the same strings.
    prototest::DescribingSink sink{[](int, int, void* o) { return DescribeChara(static_cast<CObject*>(o)); }};
    OwnCharacter own;

    void SetUp() override
    {
        // The base set-up runs first, so that the socket is ready before the sink and the own
        // character are attached to it. Both are members of the fixture and stay alive through the
        // test body.
        LoopbackTest::SetUp();
        sock.SetNotifySink(&sink);
        sock.SetCharaHost(&own);
    }
    void Connect(std::string_view script = {})
    {
        // Waits until the connection itself has been notified. Without the wait, that event could
        // arrive after the clear and be taken for an answer by a test that reads events[0].
        LoopbackTest::Connect(script, [&] { return !sink.events.empty(); });
        sink.events.clear();
    }
};

// One row per builder: the call, the value it returns, whether it marks the send as pending, and
// the bytes it queues.
struct Request {
    const char* name;
    std::function<int(CRySocket&)> send;
    // What the builder answers: the send result (1) or the serial (0x1234).
    int result;
    // The expected IsSendPending after the call. The mode, move and setting requests raise it; the
    // others leave it clear.
    bool urgent;
    // Hex text of the whole message, or null for the two rows whose long text is put together in
    // the test and picked by name.
    const char* message;
};

TEST_F(CharaRequestTest, RequestsCarryTheirFieldsOverTheConnection)
{
    // Needed first, since a builder refuses to send while there is no connection.
    Connect();
    const D3DXVECTOR4 ahead(0, 0, 1, 0);
    CRySocket::SCharaCreateRecord create;
    create.strName = CString(u"AB");
    create.byAttr1 = 1;
    create.byAttr2 = 2;
    create.wValue = 0x0304;
    // Sixteen different bytes, sent behind their count 10 hex, so a wrong order or length shows in
    // the message.
    for (int i = 0; i < 16; ++i) create.byAppearance[i] = BYTE(i);
    for (int i = 0; i < 4; ++i) create.dwValues[i] = DWORD(i + 1);
    CRySocket::SClientSettings settings;
    settings.dwFlags = 0x0A0B0C0D;
    // The first and last elements of each array are set and the middle left at zero, which pins
    // down both ends of the supply, colour and extra values in the message.
    settings.dwSupply[0] = 1;
    settings.dwSupply[3] = 4;
    settings.dwChatColour[0] = 0xFF102030;
    settings.dwChatColour[12] = 0x80000001;
    settings.dwExtra[0] = 0x3F800000;
    settings.dwExtra[3] = 9;
    const DWORD record66[3] = {1, 2, 3};
    std::string zeroColours;
    // Thirteen colours are sent: the first, these eleven zeros and the last.
    for (int i = 0; i < 11; ++i) zeroColours += " 00 00 00 00";
    const std::string colourHex = "FF 10 20 30" + zeroColours + " 80 00 00 01";

    // Values are limited before they are packed: 23 takes 0 to 4, so 7 becomes 4 and -2 becomes 0;
    // 24 takes 0 to 7; 67 keeps the low byte of 0x1A5. Positions are divided by ten, and a
    // coordinate still negative after that is sent as FF FF FF: x -20 gives -2 and so none, while
    // x -5 truncates to 0. Speed 0.04 goes out as 1. Messages that show 12 34 carry the serial;
    // steer and direction return it but do not send it.
    const std::vector<Request> requests = {
        {"create", [&](CRySocket& s) { return s.SendCharaCreate(create); }, 1, false,
         "0A 01 12 34 02 41 42 01 02 03 04 10 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 00 00 00 01 00 00 00 02 "
         "00 00 00 03 00 00 00 04"},
        {"load", [](CRySocket& s) { return s.SendCharaLoad(7); }, 1, false, "0A 02 12 34 00 00 00 07"},
        {"list", [](CRySocket& s) { return s.SendCharaListRequest(); }, 1, false, "0A 03 12 34"},
        {"4", [](CRySocket& s) { return s.SendChara4(7); }, 1, false, "0A 04 12 34 00 00 00 07"},
        {"making", [](CRySocket& s) { return s.SendCharaMakingRequest(); }, 1, false, "0A 05 12 34"},
        {"mode as given", [](CRySocket& s) { return s.SendCharaMode(3, FALSE); }, 1, true, "0A 0B 03"},
        {"move start, x -20 is none, slow speed is 1",
         [&](CRySocket& s) { return s.SendMoveStart(D3DXVECTOR4(-20, 0, 100, 1), ahead, 0.04f); }, 1, true,
         "0A 0C 01 FF FF FF 00 00 0A 00 00 01"},
        {"move start, x -5 is 0",
         [](CRySocket& s) { return s.SendMoveStart(D3DXVECTOR4(-5, 0, 15.9f, 1), D3DXVECTOR4(1, 0, 0, 0), 25); }, 1,
         true, "0A 0C 01 00 00 00 00 00 01 D3 00 02"},
        {"move stop",
         [](CRySocket& s) { return s.SendMoveStop(D3DXVECTOR4(100, 0, 200, 1), D3DXVECTOR4(0, 0, -1, 0)); }, 1, true,
         "0A 0C 02 00 00 0A 00 00 14 5A"},
        {"steer takes a serial it does not send", [](CRySocket& s) { return s.SendSteer(D3DXVECTOR4(10, 0, 20, 1)); },
         0x1234, false, "0A 15 00 00 01 00 00 02"},
        {"direction", [](CRySocket& s) { return s.SendDirection(D3DXVECTOR4(-1, 0, 0, 0)); }, 0x1234, false,
         "0A 16 2D"},
        {"23 of 7", [](CRySocket& s) { return s.SendChara23(7); }, 0x1234, false, "0A 17 12 34 04"},
        {"23 of -2", [](CRySocket& s) { return s.SendChara23(-2); }, 0x1234, false, "0A 17 12 34 00"},
        {"23 of 3", [](CRySocket& s) { return s.SendChara23(3); }, 0x1234, false, "0A 17 12 34 03"},
        {"24 of 9", [](CRySocket& s) { return s.SendChara24(9); }, 0x1234, false, "0A 18 12 34 07"},
        {"24 of -3", [](CRySocket& s) { return s.SendChara24(-3); }, 0x1234, false, "0A 18 12 34 00"},
        {"24 of 5", [](CRySocket& s) { return s.SendChara24(5); }, 0x1234, false, "0A 18 12 34 05"},
        {"position report", [](CRySocket& s) { return s.SendPositionReport(D3DXVECTOR4(10, 0, 20, 1), 0.04f); }, 1,
         false, "0A 1F 00 00 01 00 00 02 00 01"},
        {"setting", [](CRySocket& s) { return s.SendCharaSetting(2); }, 1, true, "0A 20 02"},
        {"base info", [](CRySocket& s) { return s.SendBaseInfoRequest(7); }, 1, false, "0A 29 12 34 00 00 00 07"},
        {"action info", [](CRySocket& s) { return s.SendActionInfoRequest(7); }, 1, false, "0A 2A 12 34 00 00 00 07"},
        {"outline, nothing cached", [](CRySocket& s) { return s.SendCharaOutlineRequest(7, 255, 0xBEEF); }, 1, false,
         "0A 2B 12 34 00 00 00 07"},
        {"outline with the cached kind", [](CRySocket& s) { return s.SendCharaOutlineRequest(7, 0, 0xBEEF); }, 1, false,
         "0A 2B 12 34 00 00 00 07 00 BE EF"},
        {"ship outline", [](CRySocket& s) { return s.SendShipOutlineRequest(8, 1, 0x0102); }, 1, false,
         "0A 2C 12 34 00 00 00 08 01 01 02"},
        {"status", [](CRySocket& s) { return s.SendStatusRequest(7); }, 1, false, "0A 2D 12 34 00 00 00 07"},
        {"full status", [](CRySocket& s) { return s.SendFullStatusRequest(7); }, 1, false, "0A 2E 12 34 00 00 00 07"},
        {"skills", [](CRySocket& s) { return s.SendSkillListRequest(); }, 1, false, "0A 2F 12 34"},
        {"items", [](CRySocket& s) { return s.SendItemListRequest(); }, 0x1234, false, "0A 30 12 34"},
        {"quick slots", [](CRySocket& s) { return s.SendQuickSlotRequest(); }, 0x1234, false, "0A 31 12 34"},
        {"quick slot use", [](CRySocket& s) { return s.SendQuickSlotUseRequest(); }, 1, false, "0A 33 12 34"},
        {"appeal comment", [](CRySocket& s) { return s.SendAppealCommentRequest(7); }, 1, false,
         "0A 34 12 34 00 00 00 07"},
        {"talk", [](CRySocket& s) { return s.SendTalkTo(9); }, 0x1234, false, "0A 3E 12 34 00 00 00 09"},
        {"do action", [](CRySocket& s) { return s.SendDoActionRequest(); }, 0x1234, false, "0A 3F 12 34"},
        {"64", [](CRySocket& s) { return s.SendChara64(0x0506); }, 0x1234, false, "0A 40 12 34 05 06"},
        {"65", [](CRySocket& s) { return s.SendChara65(0x0708); }, 0x1234, false, "0A 41 12 34 07 08"},
        {"66", [&](CRySocket& s) { return s.SendChara66(record66); }, 0x1234, false,
         "0A 42 12 34 00 00 00 01 00 00 00 02 00 00 00 03"},
        {"67", [](CRySocket& s) { return s.SendChara67(0x1A5); }, 0x1234, false, "0A 43 12 34 A5"},
        {"quick slot data",
         [](CRySocket& s) {
             // Two entries of a value and a byte are given; they are sent pairwise, and zeros fill
             // the rest of the message, so its length does not depend on the count.
             const DWORD values[2] = {0x01020304, 5};
             const BYTE bytes[2] = {6, 7};
             return s.SendQuickSlotData(values, bytes, 2);
         },
         0x1234, false,
         "0A 32 12 34 01 02 03 04 06 00 00 00 05 07"
         " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
        {"71", [](CRySocket& s) { return s.SendChara71(); }, 1, false, "0A 47 12 34"},
        {"72", [](CRySocket& s) { return s.SendChara72(); }, 1, false, "0A 48 12 34"},
        {"73", [](CRySocket& s) { return s.SendChara73(); }, 0x1234, false, "0A 49 12 34"},
        {"all settings", [&](CRySocket& s) { return s.SendClientSettings(settings); }, 1, false, nullptr},
        {"setting flags", [](CRySocket& s) { return s.SendClientSettingValue(0x0A0B0C0D); }, 1, false,
         "0A 52 12 34 0A 0B 0C 0D"},
        {"chat colours", [&](CRySocket& s) { return s.SendChatColours(settings); }, 1, false, nullptr},
        {"object command", [](CRySocket& s) { return s.SendGameObjectCommand(5); }, 0x1234, false,
         "0A 5B 12 34 00 00 00 05"},
        {"exit", [](CRySocket& s) { return s.SendExitRequest(); }, 1, false, "0A 62 12 34"},
        {"99", [](CRySocket& s) { return s.SendChara99(); }, 1, false, "0A 63 12 34"},
        {"102", [](CRySocket& s) { return s.SendChara102(); }, 0x1234, false, "0A 66 12 34"},
        {"cancel", [](CRySocket& s) { return s.SendCommandCancel(); }, 1, false, "0A 67 12 34"},
    };
    // Flags, four supply values, the option byte 00, the thirteen colours and four extra values,
    // in that order. The chat colour request sends the same colour bytes alone.
    const std::string settingsHex = "0A 51 12 34 0A 0B 0C 0D 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00 04 00 " +
                                    colourHex + " 3F 80 00 00 00 00 00 00 00 00 00 00 00 00 00 09";
    std::vector<std::string> sent;
    for (const Request& r : requests) {
        SCOPED_TRACE(r.name);
        // A builder that is not urgent does not clear the mark, so one left over from the row
        // before would look like its own.
        sock.SetSendPending(FALSE);
        // A builder counts the serial up before using it, so 0x1233 makes the next one 0x1234.
        // Resetting it per row lets each expected message contain the same serial.
        sock.SetRequestSerial(0x1233);
        EXPECT_EQ(r.send(sock), r.result);
        EXPECT_EQ(bool(sock.IsSendPending()), r.urgent);
        // A std::string must not be built from a null pointer, which the two long rows have.
        std::string expected = r.message ? r.message : "";
        if (std::string(r.name) == "all settings") expected = settingsHex;
        if (std::string(r.name) == "chat colours") expected = "0A 53 12 34 " + colourHex;
        // The expected text goes through Hex and ToHex so that both sides have the same spacing
        // and letter case. Urgent messages are found here too, so the pending mark alone does not
        // empty the batch.
        EXPECT_EQ(LastQueued(), ToHex(Hex(expected)));
        sent.push_back(ToHex(Hex(expected)));
    }
    // One flush carries the whole batch, and the server must have split it back into the same
    // messages in the same order.
    EXPECT_EQ(Delivered(sent.size()), sent);
    EXPECT_EQ(server.MalformedCount(), 0);
}

TEST_F(CharaRequestTest, ModeChangeAsksTheOwnCharacterFirst)
{
    Connect();
    // No own character: sent as given even when asked to apply.
    EXPECT_EQ(sock.SendCharaMode(3, TRUE), 1);
    // The host's id is still 0 here, so mode 3 goes out unchanged and the list of asked modes
    // stays empty.
    EXPECT_EQ(LastQueued(), "0A 0B 03");
    EXPECT_TRUE(own.asked.empty());

    own.id = 77;
    // The change from 3 to 5 happens after the question: the own character is asked about mode 3,
    // while 05 is sent.
    own.threeIsFive = TRUE;
    EXPECT_EQ(sock.SendCharaMode(3, TRUE), 1);
    EXPECT_EQ(LastQueued(), "0A 0B 05");
    EXPECT_EQ(own.asked, std::vector<int>({3}));
    // Without apply the own character is not asked.
    EXPECT_EQ(sock.SendCharaMode(3, FALSE), 1);
    EXPECT_EQ(LastQueued(), "0A 0B 03");

    own.accept = FALSE;
    // The fill level before the refused request. It must be the same afterwards, which shows that
    // nothing was queued, not even part of a message.
    const int queued = sock.GetBatchUsed();
    EXPECT_EQ(sock.SendCharaMode(4, TRUE), 0);
    EXPECT_EQ(sock.GetBatchUsed(), queued);

    // The do-action answer names the own character.
    const Bytes answer = Hex("0A 3F 12 34 00 01 00");
    // Handed to the socket directly, without the server. The answer holds just a serial, a result
    // and a count of 0, so the id 77 in the description can only come from the host.
    EXPECT_EQ(sock.OnGameMessage(answer.data(), int(answer.size())), 0);
    // An ASSERT, because the next line would otherwise read an element that is not there.
    ASSERT_EQ(sink.events.size(), 1u);
    EXPECT_EQ(sink.events[0].object, "DoAction 4660/1 state 0 id 77 n 0");
}

TEST_F(CharaRequestTest, UnpackableCreationUsesItsSerialAndRefusedSendsAnswerMinusOne)
{
    // Prepared with its long name now but sent after connecting, so that its failure comes from
    // packing and not from the missing connection.
    CRySocket::SCharaCreateRecord create;
    create.strName = CString(std::u16string(1500, u'\u3042').c_str());
    // Not connected: a refused send.
    sock.SetRequestSerial(10);
    // Builders that return a serial report a refused send as -1, while those that return the send
    // result give 0. Callers must not test both kinds in the same way.
    EXPECT_EQ(sock.SendItemListRequest(), -1);
    EXPECT_EQ(sock.SendCharaLoad(1), 0);
    EXPECT_EQ(sock.SendSteer(D3DXVECTOR4(0, 0, 0, 1)), -1);
    // Three requests from 10 on: a serial is used up even when the send is refused, and is not
    // handed out again.
    EXPECT_EQ(sock.GetRequestSerial(), 13);

    Connect();
    // 4500 bytes of text do not fit the 4096-byte buffer.
    EXPECT_EQ(sock.SendCharaCreate(create), 0);
    // The creation took serial 14 before its packing failed, so the failed request leaves a gap in
    // the serials.
    EXPECT_EQ(sock.GetRequestSerial(), 14);
    // The message was dropped as a whole; the batch holds no part of it.
    EXPECT_EQ(sock.GetBatchUsed(), 0);
}

TEST_F(CharaRequestTest, OutlineRoundTripThroughTheServer)
{
    // The server answers the request 10/43 with this message, putting the request's own serial in
    // place of {serial}. The data is kind 2 with 0E, or 14, bytes: place kind 1 byte and... three
    // little-endian coordinates 2, 3 and 4 in units of ten are not how it reads; see the checks
    // below for the expected place.
    Connect("on 10/43 : 0A 2B {serial} 00 01 00 00 00 07 02 0E 01 00 00 00 02 00 00 00 03 00 00 00 04 D3\n");
    CRyCharaCache cache;
    sock.SetCharaCache(&cache);
    // Kind 255 says that nothing is cached, so the request asks for the full outline and the
    // answer has to bring data.
    EXPECT_EQ(sock.SendCharaOutlineRequest(7, 255, 0), 1);
    EXPECT_TRUE(sock.Flush());
    ASSERT_TRUE(PollUntil([&] { return !sink.events.empty(); }));
    ASSERT_EQ(sink.events.size(), 1u);
    EXPECT_EQ(sink.events[0].event, 4);
    EXPECT_NE(sink.events[0].object.find("Outline 7 kind 2"), std::string::npos) << sink.events[0].object;
    // The place kind, the point and the direction are enough here; the decoder test compares a
    // whole place outline.
    EXPECT_NE(sink.events[0].object.find("place 4 (10,20,30,1) (1,0,0,0)"), std::string::npos) << sink.events[0].object;
    SOutlineRecord stored;
    // The answer was stored on its way through the socket, so a second request could name this
    // kind and its check value.
    ASSERT_TRUE(cache.Find(CRyCharaCache::CACHE_CHARA, 7, nullptr, &stored));
    EXPECT_EQ(stored.byKind, 2);
}

// The server's rules answer by the request's bytes after the serial, and a
// "once" rule only its first request: a base information request for
// character 7 is refused once, then answered; one for character 8 matches
// no rule and goes unanswered.
TEST_F(CharaRequestTest, ScriptRulesMatchTheCharacterAndOnceRulesAnswerOnce)
{
    // The bytes after 10/41 must match the request's character id. Both rules fit character 7; the
    // once rule stands first and answers first, with result 2, and then leaves the second request
    // to the on rule.
    Connect(
        "once 10/41 00 00 00 07 : 0A 29 {serial} 00 02 00 00 00 07\n"
        "on 10/41 00 00 00 07 : 0A 29 {serial} 00 01 00 00 00 07 00 00 00 09 02 4E 4D C5 0A 03\n");
    // Character 8 goes first, so if it were answered, that answer would be the first event and the
    // checks below would fail.
    for (DWORD id : {8u, 7u, 7u}) {
        EXPECT_EQ(sock.SendBaseInfoRequest(id), 1);
        EXPECT_TRUE(sock.Flush());
    }
    // The server answers each request as it takes it.
    ASSERT_TRUE(PollUntil([&] { return server.Messages().size() == 3; }));
    // Two answers for three requests: the one for character 8 matched no rule.
    EXPECT_EQ(server.Sent().size(), 2u);
    // The answers still have to travel back and be decoded, so this wait is separate from the one
    // on the server's side.
    ASSERT_TRUE(PollUntil([&] { return sink.events.size() == 2; }));
    // Event 5 reports the refusal, and the object has its id but none of the other fields. The
    // second answer arrives as event 4 with the fields filled in.
    EXPECT_EQ(sink.events[0].event, 5);
    EXPECT_EQ(sink.events[0].object, "BaseInfo 7 v 0 name  code 0.0 num 0 kind 0");
    EXPECT_EQ(sink.events[1].event, 4);
    EXPECT_EQ(sink.events[1].object, "BaseInfo 7 v 9 name NM code 3.5 num 10 kind 3");
}

}  // namespace
