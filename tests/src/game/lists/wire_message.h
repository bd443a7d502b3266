// Messages of the game server written field by field, for the tests of
// the builders that run on what the game socket decodes.
#pragma once

#include <string>

#include "test_support.h"
#include "win32/windef.h"

namespace {

using testsupport::Bytes;

// A message in the wire's byte order (big-endian).
struct Wire {
    Bytes b;
    Wire& U8(unsigned v)
    {
        b.push_back(BYTE(v));
        return *this;
    }
    Wire& U16(unsigned v) { return U8(v >> 8).U8(v); }
    Wire& U32(DWORD v) { return U16(v >> 16).U16(v & 0xFFFF); }
    Wire& Key(DWORD k) { return U32(k).U32(0).U32(0); }
    Wire& Text(const std::string& s)
    {
        U8(unsigned(s.size()));
        for (char c : s) U8(BYTE(c));
        return *this;
    }
    // The fields of a keyed item of kind 15 (a, quantity).
    Wire& Kind15(DWORD key, unsigned quantity, LONG price = -1)
    {
        Key(key);
        if (price >= 0) U32(DWORD(price));
        return U8(1).U32(1500001).U16(7).U16(quantity);
    }
    // A keyed piece of equipment: the fields of group 0, then value and slot.
    Wire& Equip(DWORD key, DWORD id, BYTE sub, BYTE slot, LONG price = -1)
    {
        Key(key);
        if (price >= 0) U32(DWORD(price));
        U8(1).U32(id).U16(0x0102).U8(1).U8(2).U8(3).U8(4).U8(5).U8(sub).U8(6).U8(7).U32(8).U8(9);
        U16(11).U8(1).U16(0).U8(0).U16(12).U8(2);
        return U32(1).U8(slot);
    }
    // A ship claim (kind 12) without value and slot.
    Wire& Claim(DWORD key)
    {
        Key(key);
        U8(1).U32(1200001).U8(1).U8(2).Text("Aurora");
        for (int i = 0; i < 5; ++i) U16(10 + i);
        return U8(20).U8(21).U8(22);
    }
};

}  // namespace
