/*
 * Scales map coordinates between server and world units, turns headings into direction vectors and
 * back, computes a CRC, and answers distance and bearing questions in the x-z plane. The two
 * message readers take a raw field from a CMsgReader and pass it through the same conversions that
 * direct callers use. The only stored data are two constant tables: the CRC one is built at
 * compile time, the direction one on first use.
 */
#include "net/protocol/worldconv.h"

#include <array>
#include <cmath>

#include "net/protocol/msgio.h"

namespace {

struct DirectionTable {
    float x[180];
    float z[180];
    DirectionTable()
    {
        const double degree = 3.14159265358979323846 / 180.0;
        for (int i = 0; i < 180; ++i) {
            // Entry i stands for 180 - 2i degrees: i = 0 gives (0, -1), i = 45 gives (1, 0) and i
            // = 90 gives (0, 1) as (x, z).
            const double t = (180.0 - 2.0 * i) * degree;
            // Rounded to three decimals, as the table the server's headings
            // were tuned against.
            x[i] = float(std::round(std::sin(t) * 1000.0) / 1000.0);
            z[i] = float(std::round(std::cos(t) * 1000.0) / 1000.0);
        }
    }
};

const DirectionTable& Directions()
{
    static const DirectionTable table;
    return table;
}

// The CRC-16 table of the reflected polynomial 0x8408.
constexpr std::array<WORD, 256> kCrc16Table = [] {
    std::array<WORD, 256> table{};
    for (int i = 0; i < 256; ++i) {
        // Each entry is the result of eight single-bit steps on one byte value, so Crc16 needs one
        // lookup per byte.
        WORD c = WORD(i);
        for (int k = 0; k < 8; ++k) c = (c & 1) ? WORD((c >> 1) ^ 0x8408) : WORD(c >> 1);
        table[static_cast<std::size_t>(i)] = c;
    }
    return table;
}();

// The single-precision value nearest to 0.1, as the server's own conversion.
constexpr float kTenth = 0.1f;

// Below this a horizontal component counts as zero.
constexpr float kHorizontalEpsilon = 1e-6f;

bool HorizontalNearZero(const D3DXVECTOR3& v)
{
    return std::fabs(v.x) < kHorizontalEpsilon && std::fabs(v.z) < kHorizontalEpsilon;
}

// The horizontal length must not be zero, since it is the divisor; callers test HorizontalNearZero
// first.
D3DXVECTOR3 HorizontalUnit(const D3DXVECTOR3& v)
{
    const float length = std::sqrt(v.x * v.x + v.z * v.z);
    return {v.x / length, 0, v.z / length};
}

}  // namespace

void FromServerPosition(D3DXVECTOR4* out, LONG x, LONG z)
{
    *out = D3DXVECTOR4(float(x) * 10.0f, 0.0f, float(z) * 10.0f, 1.0f);
}

void FromServerPoint(D3DXVECTOR4* out, const LONG* point) { FromServerPosition(out, point[0], point[1]); }

void FromServerPosition3(D3DXVECTOR4* out, LONG x, LONG y, LONG z)
{
    *out = D3DXVECTOR4(float(x) * 10.0f, float(y) * 10.0f, float(z) * 10.0f, 1.0f);
}

// A negative heading wraps in the byte: -45 is stored as 211 and must be read back as a signed
// char.
void DirectionToAngleByte(const D3DXVECTOR4* direction, BYTE* out)
{
    *out = static_cast<BYTE>(DirectionToAngle(direction));
}

bool ReadWorldPosition(CMsgReader& in, D3DXVECTOR4& out)
{
    LONG x = 0;
    LONG z = 0;
    if (!in.PackedPosition(x, z)) return false;
    FromServerPosition(&out, x, z);
    return true;
}

bool ReadWorldDirection(CMsgReader& in, D3DXVECTOR4& out, signed char* heading)
{
    signed char d = 0;
    if (!in.Direction(d)) return false;
    AngleToDirection(&out, d);
    if (heading) *heading = d;
    return true;
}

float FromServerDistance(LONG value) { return float(value) * 10.0f; }

void ToServerPosition(const D3DXVECTOR4* position, LONG* x, LONG* z)
{
    *x = LONG(position->x * kTenth);
    *z = LONG(position->z * kTenth);
}

LONG ToServerLength(float value)
{
    const float scaled = value * kTenth;
    const LONG length = LONG(scaled);
    // 5 scales to 0.5, truncates to 0 and becomes 1; -5 also truncates to 0 but stays 0, because
    // its scaled value is negative.
    if (length <= 0 && !(scaled < 0.0f)) return 1;
    return length;
}

void AngleToDirection(D3DXVECTOR4* out, signed char heading)
{
    // Heading 0 picks entry 90, (0, 1), and heading 45 picks entry 135, (-1, 0). The unsigned
    // modulo keeps the index inside the table for any byte value.
    const DWORD index = DWORD(LONG(heading) + 90) % 180u;
    const DirectionTable& t = Directions();
    *out = D3DXVECTOR4(t.x[index], 0.0f, t.z[index], 0.0f);
}

LONG DirectionToAngle(const D3DXVECTOR4* direction)
{
    // 0 - x rather than -x: a zero x must stay +0 so that atan2 answers +180
    // degrees for a direction straight down the negative z axis.
    const float u = 0.0f - direction->x;
    const float v = direction->z;
    LONG degrees;
    // This also catches a negative zero z, for which atan2 would answer 180 degrees when u is
    // zero.
    if (v == 0.0f)
        degrees = u > 0.0f ? 90 : (u < 0.0f ? -90 : 0);
    else
        degrees = LONG(std::atan2(u, v) * 57.2957763671875f);
    // Straight down negative z gives 180 / 2 = 90, which AngleToDirection maps to the same entry
    // as -90.
    return degrees / 2;
}

float HeadingToRadians(signed char heading) { return -float(heading) * 0.034906585f; }

WORD Crc16(const BYTE* data, int length)
{
    WORD crc = 0xFFFF;
    // The low byte of the running value, mixed with the next data byte, selects the entry. With a
    // length of zero the loop is skipped and the result is 0.
    for (int i = 0; i < length; ++i) crc = WORD(kCrc16Table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8));
    return WORD(crc ^ 0xFFFF);
}

float geometry::GetDistanceSquaredXZ(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return dx * dx + dz * dz;
}

float geometry::GetDistanceXZ(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    return std::sqrt(GetDistanceSquaredXZ(a, b));
}

D3DXVECTOR4 geometry::GetDirectionXZ(const D3DXVECTOR3& from, const D3DXVECTOR3& to)
{
    const D3DXVECTOR3 d(to.x - from.x, 0, to.z - from.z);
    // Coinciding points have no direction, so the tiny difference goes back unscaled instead of
    // being divided by its length.
    if (HorizontalNearZero(d)) return D3DXVECTOR4(d, 0.0f);
    return D3DXVECTOR4(HorizontalUnit(d), 0.0f);
}

// Both directions flat and of unit length: u runs from 0 behind to 1 ahead,
// and the turn's sign (the cross product's y) says on which side.
int geometry::GetClockDirection(const D3DXVECTOR3& heading, const D3DXVECTOR3& target)
{
    // With no usable direction the answer is 0, the same as straight ahead.
    if (HorizontalNearZero(heading) || HorizontalNearZero(target)) return 0;
    const D3DXVECTOR3 h = HorizontalUnit(heading);
    const D3DXVECTOR3 t = HorizontalUnit(target);
    const float u = (h.x * t.x + h.z * t.z + 1) / 2;
    const float v = h.z * t.x - h.x * t.z >= 0 ? 1 + u : 1 - u;
    // Adding 6 before dividing by 10 rounds to an hour. Straight ahead v is 2, giving 126 / 10 =
    // 12, which wraps to 0; behind, v is 1, giving 66 / 10 = 6. Facing +z, a target at -x has v =
    // 0.5 and gives 3.
    return ((6 + static_cast<int>(60 * v)) / 10) % 12;
}
