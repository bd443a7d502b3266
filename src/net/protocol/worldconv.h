// Conversions between the server's map units and the client's world units,
// the heading byte of the game protocol, and the CRC-16 the outline caches
// use for their check values.
//
// World units are server units x 10. A heading byte is a signed count of
// 2-degree steps; -90..89 covers the circle. The message decoders of the
// game socket and the game data model share these, so they live with the
// socket, the lowest layer that needs them.
#pragma once

#include "d3d9/d3dx9.h"
#include "win32/windef.h"

class CMsgReader;

// (x * 10, 0, z * 10, 1).
void FromServerPosition(D3DXVECTOR4* out, LONG x, LONG z);
// The same from a pointer to the pair (x, z).
void FromServerPoint(D3DXVECTOR4* out, const LONG* point);
// (x * 10, y * 10, z * 10, 1).
void FromServerPosition3(D3DXVECTOR4* out, LONG x, LONG y, LONG z);
// A server length as a world length: value * 10.
float FromServerDistance(LONG value);
// (trunc(x * 0.1), trunc(z * 0.1)); y is ignored.
void ToServerPosition(const D3DXVECTOR4* position, LONG* x, LONG* z);
// trunc(value * 0.1), and 1 when that is 0 or less while value * 0.1 is not
// negative: a speed or length the server must not read as standing still.
LONG ToServerLength(float value);

// The unit direction of a heading byte: (sin t, 0, cos t, 0) with
// t = 180 - 2 * ((d + 90) mod 180) degrees, the sum taken unsigned, from a
// table of 180 vectors rounded to three decimals.
void AngleToDirection(D3DXVECTOR4* out, signed char heading);
// The heading of a horizontal direction in 2-degree steps: atan2 of (-x, z)
// in whole degrees, halved and truncated toward zero; on the z axis's
// normal +90 or -90 degrees, and 0 for the zero vector.
LONG DirectionToAngle(const D3DXVECTOR4* direction);
// The same heading stored in a byte.
void DirectionToAngleByte(const D3DXVECTOR4* direction, BYTE* out);
// Readers of the message fields in these forms: a packed position as a world
// position (a coordinate sent as none, -1, becomes -10), and a heading byte as a unit direction (its byte in *heading
// when asked). False, with out untouched, when the reader has failed.
bool ReadWorldPosition(CMsgReader& in, D3DXVECTOR4& out);
bool ReadWorldDirection(CMsgReader& in, D3DXVECTOR4& out, signed char* heading = nullptr);
// The heading byte's angle in radians: -(heading) * 2 degrees.
float HeadingToRadians(signed char heading);

// CRC-16/X-25 (reflected polynomial 0x8408, its table built at compile
// time): start 0xFFFF, low bit first, final XOR 0xFFFF.
WORD Crc16(const BYTE* data, int length);

namespace geometry {
// The horizontal (x and z) distance between two points, squared and plain.
float GetDistanceSquaredXZ(const D3DXVECTOR3& a, const D3DXVECTOR3& b);
float GetDistanceXZ(const D3DXVECTOR3& a, const D3DXVECTOR3& b);
// The horizontal direction (w = 0), normalised unless it is near zero.
D3DXVECTOR4 GetDirectionXZ(const D3DXVECTOR3& from, const D3DXVECTOR3& to);
// The hour (0 to 11) at which the target direction lies seen along the
// heading: 0 straight ahead, 6 behind, 3 and 9 the sides.
int GetClockDirection(const D3DXVECTOR3& heading, const D3DXVECTOR3& target);
}  // namespace geometry
