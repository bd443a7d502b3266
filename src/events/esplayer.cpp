// The script player: loading, the run states and resuming.

#include "events/esplayer.h"

#include <memory>
#include <new>

#include "mfc/exceptions.h"
#include "mfc/file.h"

// Loads an event script and plays it in steps, one state per Run. A load clears the player, reads
// the bytes through an archive into child events and sets state 0; Run then builds a context and
// lets Execute act on the current state, with the owner's hooks before and after the event.
// Clearing also drops the registered classes and the tracer, so AddClass and SetTracer belong
// after the load. When a hook or command waits, Run changes nothing until Resume stores a value,
// and the next Run goes on from the same state.
IMPLEMENT_DYNAMIC(CEsPlayer, CEsElement)

// ---------------------------------------------------------------------------
// CEsClassList

HRESULT CEsClassList::Clone(IEsClassEnum** copy)
{
    if (!copy) return E_INVALIDARG;
    auto* list = new (std::nothrow) CEsClassList;
    if (!list) return E_OUTOFMEMORY;
    list->m_classes = m_classes;
    list->m_pos = m_pos;
    *copy = list;
    return S_OK;
}

HRESULT CEsClassList::Next(ULONG count, IEsClass** classes, ULONG* fetched)
{
    if (!classes) return E_INVALIDARG;
    ULONG got = 0;
    while (got < count && m_pos < m_classes.size()) classes[got++] = m_classes[m_pos++];
    // Slots past the end become null: with three classes and the cursor at 2, Next(2) gives one
    // class and one null, fetched 1 and S_FALSE.
    for (ULONG i = got; i < count; ++i) classes[i] = nullptr;
    if (fetched) *fetched = got;
    return got == count ? S_OK : S_FALSE;
}

HRESULT CEsClassList::Reset()
{
    m_pos = 0;
    return S_OK;
}

HRESULT CEsClassList::Skip(ULONG count)
{
    // Comparing with what is left avoids a sum that could wrap. Of three classes with the cursor
    // at 1, Skip(2) is S_OK and Skip(3) S_FALSE, both ending at 3.
    if (m_pos > m_classes.size() || m_classes.size() - m_pos < count) {
        m_pos = m_classes.size();
        return S_FALSE;
    }
    m_pos += count;
    return S_OK;
}

void CEsClassList::RemoveAll()
{
    m_classes.clear();
    m_pos = 0;
}

// ---------------------------------------------------------------------------
// CEsPlayer

CEsPlayer::CEsPlayer() : CEsElement(-1) {}

CEsPlayer::~CEsPlayer() = default;

HRESULT CEsPlayer::Clear()
{
    m_nPlayerState = -1;
    m_nWaitState = -1;
    m_classes.RemoveAll();
    m_pTracer = nullptr;
    return CEsElement::Clear();
}

HRESULT CEsPlayer::Run()
{
    SEsContext context;
    context.classes = &m_classes;
    context.tracer = m_pTracer;
    VariantInit(&context.exchange);
    const HRESULT hr = Execute(&context);
    VariantClear(&context.exchange);
    return hr;
}

// A hook answering S_FALSE keeps the state and starts a wait; after Resume the caller passes over
// the hook and this moves on to next. Other codes but S_OK also keep the state, so the next Run
// calls the hook again.
HRESULT CEsPlayer::AfterHook(HRESULT hr, int next)
{
    if (m_nWaitState == 2) {
        m_nWaitState = 0;
        m_nPlayerState = next;
        return S_OK;
    }
    if (hr == S_OK)
        m_nPlayerState = next;
    else if (hr == S_FALSE)
        m_nWaitState = 1;
    return hr;
}

HRESULT CEsPlayer::Execute(SEsContext* context)
{
    if (m_nWaitState == 1) return S_FALSE;
    switch (m_nPlayerState) {
    case 0: {
        const HRESULT hr = OnPrepare();
        m_nWaitState = 0;
        if (FAILED(hr)) {
            m_nPlayerState = -1;
            return E_FAIL;
        }
        m_nPlayerState = 1;
        return S_OK;
    }
    case 1: return AfterHook(m_nWaitState == 2 ? S_OK : OnBegin(), 2);
    case 2: {
        CEsElement* event = GetChild(0);
        if (!event) return E_FAIL;
        // The resume value moves from the player to the exchange slot for the waiting element;
        // resetting the wait state keeps it from being delivered twice.
        if (m_nWaitState == 2) {
            if (context) VariantCopy(&context->exchange, &m_value);
            VariantClear(&m_value);
            m_nWaitState = 0;
        }
        const HRESULT hr = event->Execute(context);
        if (hr == ES_S_WAIT) {
            m_nWaitState = 1;
            return hr;
        }
        // Failures go on to state 3 too, so the end and finish hooks still follow; the event's
        // value is kept just for S_OK.
        if (hr == S_OK) VariantCopy(&m_value, &event->PeekValue());
        m_nPlayerState = 3;
        return hr;
    }
    case 3: return AfterHook(m_nWaitState == 2 ? S_OK : OnEnd(), 4);
    case 4: {
        // The owner's finish still sees the event running.
        const HRESULT hr = OnFinish();
        m_nPlayerState = -1;
        m_nWaitState = 0;
        return hr;
    }
    default: return E_FAIL;
    }
}

HRESULT CEsPlayer::Check() { return CEsElement::Check(m_pTracer); }

HRESULT CEsPlayer::Resume(const VARIANT* value)
{
    // A call while nothing waits is refused and its value dropped, so a resume cannot be stored
    // ahead of the wait.
    if (m_nWaitState != 1) return S_FALSE;
    if (value)
        VariantCopy(&m_value, value);
    else
        VariantClear(&m_value);
    m_nWaitState = 2;
    return S_OK;
}

HRESULT CEsPlayer::AddClass(IEsClass* commands)
{
    if (!commands) return E_INVALIDARG;
    m_classes.Add(commands);
    return S_OK;
}

HRESULT CEsPlayer::SetTracer(IEsTracer* tracer)
{
    m_pTracer = tracer;
    return S_OK;
}

void CEsPlayer::ReadScript(CArchive& ar)
{
    int format = 0;
    int zero = 0;
    ar >> format >> zero;
    if (format != 1 || zero != 0) AfxThrowUserException();
    BYTE unused[8];
    if (ar.Read(unused, sizeof unused) != sizeof unused) AfxThrowArchiveException(CArchiveException::endOfFile);
    for (;;) {
        int kind = 0;
        ar >> kind;
        if (kind != eType_Event) return;
        std::unique_ptr<CEsElement> event(Create(eType_Event));
        // The list takes the event before it is read: if reading throws, the Clear in LoadBytes
        // deletes the half-built tree, and if push_back throws, the unique_ptr still owns it.
        m_children.push_back(event.get());
        event.release()->Serialize(ar);
    }
}

HRESULT CEsPlayer::LoadBytes(const BYTE* data, UINT size)
{
    Clear();
    try {
        CMemFile file(const_cast<BYTE*>(data), size);
        CArchive ar(&file, CArchive::load | CArchive::bNoFlushOnDelete, 4096);
        ReadScript(ar);
    } catch (CException* e) {
        e->Delete();
        Clear();
        return E_FAIL;
    } catch (const std::bad_alloc&) {
        Clear();
        return E_FAIL;
    }
    m_nPlayerState = 0;
    return S_OK;
}

HRESULT CEsPlayer::LoadRange(LPCSTR path, DWORD offset, DWORD length)
{
    Clear();
    CFile file;
    if (!path || !file.Open(path, CFile::modeRead | CFile::shareDenyNone)) return E_FAIL;
    std::vector<BYTE> bytes;
    try {
        // The range must lie in the file before anything is allocated for it.
        const ULONGLONG size = file.GetLength();
        // Testing offset first keeps the unsigned subtraction from wrapping: in a 100-byte file,
        // offset 40 allows a length of 60 but not 61.
        if (offset > size || size - offset < length) return E_FAIL;
        bytes.resize(length);
        file.Seek(offset, CFile::begin);
        if (file.Read(bytes.data(), length) != length) return E_FAIL;
    } catch (CException* e) {
        e->Delete();
        return E_FAIL;
    } catch (const std::bad_alloc&) {
        return E_FAIL;
    }
    return LoadBytes(bytes.data(), length);
}

HRESULT CEsPlayer::LoadFile(LPCSTR path)
{
    Clear();
    CFile file;
    if (!path || !file.Open(path, CFile::modeRead | CFile::shareDenyNone)) return E_FAIL;
    ULONGLONG size = 0;
    try {
        size = file.GetLength();
    } catch (CException* e) {
        e->Delete();
        return E_FAIL;
    }
    if (size > 0xFFFFFFFFull) return E_FAIL;
    file.Close();
    return LoadRange(path, 0, static_cast<DWORD>(size));
}
