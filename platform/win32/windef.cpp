/*
 * Rectangle arithmetic on half-open RECTs, a rounded multiply-and-divide, and 16-byte aligned
 * allocation. A rectangle includes its left and top edges but not its right and bottom ones, and
 * IsRectEmpty is the test that intersection and union rest on. The functions share no state, and
 * the rectangle writers return FALSE without writing when a pointer is null.
 */
#include "win32/windef.h"

#include <algorithm>
#include <cstdlib>

BOOL SetRect(RECT* rc, int left, int top, int right, int bottom)
{
    if (!rc) return FALSE;
    *rc = RECT{left, top, right, bottom};
    return TRUE;
}

BOOL SetRectEmpty(RECT* rc) { return SetRect(rc, 0, 0, 0, 0); }

BOOL IsRectEmpty(const RECT* rc) { return !rc || rc->right <= rc->left || rc->bottom <= rc->top; }

BOOL PtInRect(const RECT* rc, POINT pt)
{
    return rc && pt.x >= rc->left && pt.x < rc->right && pt.y >= rc->top && pt.y < rc->bottom;
}

BOOL OffsetRect(RECT* rc, int dx, int dy)
{
    if (!rc) return FALSE;
    rc->left += dx;
    rc->right += dx;
    rc->top += dy;
    rc->bottom += dy;
    return TRUE;
}

BOOL InflateRect(RECT* rc, int dx, int dy)
{
    if (!rc) return FALSE;
    rc->left -= dx;
    rc->right += dx;
    rc->top -= dy;
    rc->bottom += dy;
    return TRUE;
}

BOOL IntersectRect(RECT* out, const RECT* a, const RECT* b)
{
    if (!out || !a || !b) return FALSE;
    // Rectangles that only touch do not overlap: spans 0..10 and 10..20 give left 10 and right 10,
    // which is empty. The local copy lets out be the same object as a or b.
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    if (IsRectEmpty(&r)) {
        SetRectEmpty(out);
        return FALSE;
    }
    *out = r;
    return TRUE;
}

BOOL UnionRect(RECT* out, const RECT* a, const RECT* b)
{
    if (!out || !a || !b) return FALSE;
    const bool ea = IsRectEmpty(a), eb = IsRectEmpty(b);
    if (ea && eb) {
        SetRectEmpty(out);
        return FALSE;
    }
    // An empty rectangle must not take part in the min and max below, or one at 0,0 would stretch
    // the result to the origin.
    if (ea) {
        *out = *b;
        return TRUE;
    }
    if (eb) {
        *out = *a;
        return TRUE;
    }
    *out = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                std::max(a->bottom, b->bottom)};
    return TRUE;
}

BOOL EqualRect(const RECT* a, const RECT* b)
{
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

BOOL CopyRect(RECT* out, const RECT* in)
{
    if (!out || !in) return FALSE;
    *out = *in;
    return TRUE;
}

int MulDiv(int number, int numerator, int denominator)
{
    if (denominator == 0) return -1;
    long long product = static_cast<long long>(number) * numerator;
    long long den = denominator;
    const bool negative = (product < 0) != (den < 0);
    // Negating as unsigned stays defined even for the most negative value.
    unsigned long long p = product < 0 ? -static_cast<unsigned long long>(product) : product;
    unsigned long long d = den < 0 ? -static_cast<unsigned long long>(den) : den;
    // Adding half the divisor rounds the magnitude: 5 * 1 / 2 gives (5 + 1) / 2 = 3, and -5 gives
    // -3.
    unsigned long long q = (p + d / 2) / d;
    // A negative result may reach 0x80000000, one more than a positive one; beyond that the answer
    // is -1.
    if (q > 0x7fffffffULL + (negative ? 1 : 0)) return -1;
    return negative ? -static_cast<long long>(q) : static_cast<long long>(q);
}

// aligned_alloc wants a multiple of the alignment, so 20 bytes become 32.
void* AlignedAlloc16(std::size_t size) { return std::aligned_alloc(16, (size + 15) & ~std::size_t{15}); }

void AlignedFree16(void* p) { std::free(p); }
