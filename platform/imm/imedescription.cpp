/*
 * Keeps one input-method name for the whole process, which a backend sets and ImmGetDescriptionW
 * copies out whatever layout is asked about.
 */
#include "imm/imedescription.h"

#include <algorithm>
#include <mutex>

namespace {

std::mutex g_lock;
std::u16string g_description;

}  // namespace

namespace platform {

void SetImeDescription(const std::u16string& description)
{
    std::lock_guard lock(g_lock);
    g_description = description;
}

}  // namespace platform

UINT ImmGetDescriptionW(HKL, LPWSTR buffer, UINT size)
{
    std::u16string text;
    {
        std::lock_guard lock(g_lock);
        text = g_description;
    }
    const UINT length = static_cast<UINT>(text.size());
    if (!buffer || size == 0) return length;
    // One unit stays free for the terminator: size 4 takes 3 characters of a longer name.
    const UINT copied = std::min(length, size - 1);
    std::copy_n(text.begin(), copied, buffer);
    buffer[copied] = 0;
    return copied;
}
