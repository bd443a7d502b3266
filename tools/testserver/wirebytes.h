// What the test world's answers are made of: the game server's big-endian
// numbers, its counted texts and its places on land, and the spaced hex
// that the script rules read.
#pragma once

#include <cstdint>
#include <string>

#include "net/tern/tern_marshal.h"
#include "testserver.h"

namespace testserver {

inline void Put8(Bytes& out, unsigned v) { out.push_back(std::uint8_t(v)); }

inline void Put16(Bytes& out, unsigned v)
{
    out.push_back(std::uint8_t(v >> 8));
    out.push_back(std::uint8_t(v));
}

inline void Put32(Bytes& out, std::uint32_t v)
{
    Put16(out, v >> 16);
    Put16(out, v & 0xFFFF);
}

// The marshalling layer's count prefix, then the bytes.
inline void PutCounted(Bytes& out, const std::uint8_t* data, std::size_t size)
{
    std::uint8_t prefix[9];
    const int n = tern_push_varint(prefix, sizeof prefix, 0, static_cast<std::uint32_t>(size));
    out.insert(out.end(), prefix, prefix + n);
    if (size > 0) out.insert(out.end(), data, data + size);
}

// Three bytes each of x and z, as the server packs a place.
inline void PutPlace(Bytes& out, int x, int z)
{
    for (int v : {x, z}) {
        out.push_back(std::uint8_t(v >> 16));
        out.push_back(std::uint8_t(v >> 8));
        out.push_back(std::uint8_t(v));
    }
}

// "0A 3E ...": each byte as two hex digits and a space.
inline std::string SpacedHex(const Bytes& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (std::uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
        out += ' ';
    }
    return out;
}

}  // namespace testserver
