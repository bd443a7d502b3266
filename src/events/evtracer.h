// The event manager's trace sink: it keeps the indentation depth of the
// script player's trace and makes each line as it would be shown (depth tabs,
// the line as wide text, a line end), but shows it nowhere.
#pragma once

#include "events/esinterfaces.h"
#include "mfc/object.h"

class CEvTracer : public CObject, public IEsTracer {
    DECLARE_DYNAMIC(CEvTracer)
public:
    HRESULT Trace(LPCSTR line) override;
    HRESULT Reserved() override { return S_OK; }
    HRESULT Indent() override;
    // E_FAIL, the depth unchanged, at depth 0 or less.
    HRESULT Unindent() override;

    LONG GetDepth() const { return m_nDepth; }

private:
    LONG m_nDepth = 0;
};
