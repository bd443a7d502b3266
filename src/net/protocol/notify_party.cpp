/*
 * Converts between recruitment settings and their packed bits, and decodes member names from
 * UTF-8. The condition bits are independent of one another, while the option setters keep the
 * three choices and the any bit mutually exclusive and leave bit 0 alone.
 */
#include "net/protocol/notify_party.h"

#include "common/utf8.h"

IMPLEMENT_DYNAMIC(CPartyNotifyObj, CObject)
IMPLEMENT_DYNAMIC(CPartyRecruitNotifyObj, CObject)

void CRyPartyMember::SetName(const char* utf8, int count) { DecodeUtf8(utf8, m_strName, count); }

int GetRecruitCondition(int index) { return index >= 0 && index <= 5 ? index + 1 : -1; }

int FindRecruitCondition(int value)
{
    for (int i = 0; i <= 5; ++i)
        if (GetRecruitCondition(i) == value) return i;
    return -1;
}

// Index n is not checked, so it must lie within the caller's array: n = 10 reads bit 2 of byte 1.
BOOL TestRecruitConditionBit(const BYTE* bits, int n) { return (bits[n / 8] >> (n % 8)) & 1; }

void SetRecruitConditionBit(BYTE* bits, int n, BOOL on)
{
    const BYTE mask = BYTE(1u << (n % 8));
    if (on)
        bits[n / 8] |= mask;
    else
        bits[n / 8] &= BYTE(~mask);
}

void SetRecruitOpen(BYTE& flags, BOOL on) { flags = on ? BYTE(flags | 1) : BYTE(flags & ~1); }
BOOL IsRecruitOpen(BYTE flags) { return flags & 1; }

void SetRecruitChoice(BYTE& flags, int choice, BOOL on)
{
    // A choice of 3 would reach bit 4, the any bit.
    if (choice < 0 || choice > 2) return;
    const BYTE bit = BYTE(1u << (1 + choice));
    // The mask 0x1E also drops the any bit: 0x11 with choice 1 becomes 0x05.
    if (on)
        flags = BYTE((flags & ~0x1E) | bit);
    else
        flags = BYTE(flags & ~bit);
}

BOOL IsRecruitChoice(BYTE flags, int choice)
{
    if (choice < 0 || choice > 2) return FALSE;
    return (flags >> (1 + choice)) & 1;
}

int GetRecruitChoice(BYTE flags)
{
    for (int i = 0; i < 4; ++i)
        if (flags & (1u << (1 + i))) return i;
    return 4;
}

void SetRecruitAny(BYTE& flags, BOOL on)
{
    if (on)
        flags = BYTE((flags & ~0x0E) | 0x10);
    else
        flags = BYTE(flags & ~0x10);
}

BOOL IsRecruitAny(BYTE flags) { return (flags >> 4) & 1; }
