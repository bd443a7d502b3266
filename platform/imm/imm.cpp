#include "imm/imm.h"

#include <map>
#include <memory>
#include <set>

namespace {

struct SContext {
    BOOL open = FALSE;
    DWORD conversion = 0;
    DWORD sentence = 0;
};

std::set<std::unique_ptr<SContext>>& Contexts()
{
    static std::set<std::unique_ptr<SContext>> contexts;
    return contexts;
}

std::map<HWND, HIMC>& Associations()
{
    static std::map<HWND, HIMC> associations;
    return associations;
}

SContext* Find(HIMC himc)
{
    for (const auto& c : Contexts())
        if (reinterpret_cast<HIMC>(c.get()) == himc) return c.get();
    return nullptr;
}

}  // namespace

HIMC ImmCreateContext()
{
    auto context = std::make_unique<SContext>();
    HIMC himc = reinterpret_cast<HIMC>(context.get());
    Contexts().insert(std::move(context));
    return himc;
}

BOOL ImmDestroyContext(HIMC himc)
{
    for (auto it = Contexts().begin(); it != Contexts().end(); ++it)
        if (reinterpret_cast<HIMC>(it->get()) == himc) {
            for (auto a = Associations().begin(); a != Associations().end();)
                a = a->second == himc ? Associations().erase(a) : std::next(a);
            Contexts().erase(it);
            return TRUE;
        }
    return FALSE;
}

HIMC ImmAssociateContext(HWND hwnd, HIMC himc)
{
    if (!hwnd) return nullptr;
    auto it = Associations().find(hwnd);
    HIMC previous = it != Associations().end() ? it->second : nullptr;
    if (himc && Find(himc))
        Associations()[hwnd] = himc;
    else
        Associations().erase(hwnd);
    return previous;
}

HIMC ImmGetContext(HWND hwnd)
{
    auto it = Associations().find(hwnd);
    return it != Associations().end() ? it->second : nullptr;
}

BOOL ImmReleaseContext(HWND hwnd, HIMC himc) { return hwnd && Find(himc) ? TRUE : FALSE; }

BOOL ImmGetOpenStatus(HIMC himc)
{
    const SContext* c = Find(himc);
    return c ? c->open : FALSE;
}

BOOL ImmSetOpenStatus(HIMC himc, BOOL open)
{
    SContext* c = Find(himc);
    if (!c) return FALSE;
    c->open = open ? TRUE : FALSE;
    return TRUE;
}

BOOL ImmGetConversionStatus(HIMC himc, DWORD* conversion, DWORD* sentence)
{
    const SContext* c = Find(himc);
    if (!c) return FALSE;
    if (conversion) *conversion = c->conversion;
    if (sentence) *sentence = c->sentence;
    return TRUE;
}

BOOL ImmSetConversionStatus(HIMC himc, DWORD conversion, DWORD sentence)
{
    SContext* c = Find(himc);
    if (!c) return FALSE;
    c->conversion = conversion;
    c->sentence = sentence;
    return TRUE;
}
