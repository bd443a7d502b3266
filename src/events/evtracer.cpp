// The event manager's trace sink.

#include "events/evtracer.h"

#include <string>

#include "win32/codepage.h"

IMPLEMENT_DYNAMIC(CEvTracer, CObject)

HRESULT CEvTracer::Trace(LPCSTR line)
{
    if (!line) return S_OK;
    std::u16string text(static_cast<std::size_t>(m_nDepth > 0 ? m_nDepth : 0), u'\t');
    const int n = MultiByteToWideChar(CP_ACP, 0, line, -1, nullptr, 0);
    if (n > 1) {
        std::u16string wide(static_cast<std::size_t>(n), u'\0');
        MultiByteToWideChar(CP_ACP, 0, line, -1, wide.data(), n);
        wide.resize(static_cast<std::size_t>(n - 1));
        text += wide;
    }
    text += u'\n';
    // This program has no place for the trace: the line is dropped.
    return S_OK;
}

HRESULT CEvTracer::Indent()
{
    ++m_nDepth;
    return S_OK;
}

HRESULT CEvTracer::Unindent()
{
    if (m_nDepth <= 0) return E_FAIL;
    --m_nDepth;
    return S_OK;
}
