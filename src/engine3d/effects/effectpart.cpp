/*
 * Runs the parts of an effect and the particle elements inside them. A part is built from one
 * record of the effect data and owns an array of elements, each wrapping a particle program. Init
 * must succeed first; then Update advances the part's clock and, once its delay has passed, the
 * clocks of its elements. Submission depends on the running flags that Update sets. Messages enter
 * at the part, which handles them itself or hands them to its elements, and placements come from
 * the part's matrix combined with its connector.
 */
#include "engine3d/effects/effectpart.h"

#include <cstring>
#include <new>

#include "engine3d/core/alignedmemory.h"
#include "engine3d/particles/effectcamera.h"
#include "engine3d/particles/effectdata.h"

namespace {

// The matrix and timeline of a part or element head.
void TakeHead(const SEffectTimedHead& head, D3DXMATRIX& matrix, float& elapsed, float& delay, float& duration,
              DWORD& flags)
{
    matrix = head.matrix;
    elapsed = head.elapsed;
    delay = head.delay;
    duration = head.duration;
    // The flags are taken whole, so the record decides whether a part or element starts out
    // enabled.
    flags = head.flags;
}

}  // namespace

void* CEffectAligned::operator new(size_t size)
{
    if (void* p = AlignedAlloc16(size)) return p;
    throw std::bad_alloc();
}

// A null result makes the new expression skip the constructor and yield null, which
// CEffectPart::Init tests for.
void* CEffectAligned::operator new(size_t size, const std::nothrow_t&) noexcept { return AlignedAlloc16(size); }

void CEffectAligned::operator delete(void* pointer) { AlignedFree(pointer); }

CEffectElement::CEffectElement(int kind) : m_nKind(kind) { D3DXMatrixIdentity(&m_matrix); }

int CEffectElement::Init(const CEffectData&, const SEffectElementRecord& record, void* context, void*)
{
    TakeHead(record.head, m_matrix, m_fElapsed, m_fDelay, m_fDuration, m_dwFlags);
    m_pContext = context;
    return 1;
}

// Leaves the enabled flag alone, so an enabled element waits out its delay again and then
// restarts.
void CEffectElement::Reset()
{
    m_fElapsed = 0.0f;
    m_dwFlags &= ~EFFECT_RUNNING;
}

void CEffectElement::Message(DWORD code, void* parameter)
{
    if (!(code & 0x8000)) return;
    const int sub = static_cast<int>(code & 0xFF);
    if (sub == 0) {
        // Here the pointer is only a yes or no: null disables, anything else enables.
        if (parameter)
            m_dwFlags |= EFFECT_ENABLED;
        else
            m_dwFlags &= ~EFFECT_ENABLED;
    } else if (sub == 1) {
        Reset();
    } else if (sub >= 2 && sub <= 6) {
        OnMessageHook(sub, parameter);
    }
}

CEffectParticleElement::~CEffectParticleElement() { m_program.Shutdown(); }

int CEffectParticleElement::Init(const CEffectData& data, const SEffectElementRecord& record, void* context,
                                 void* context2)
{
    if (!CEffectElement::Init(data, record, context, context2)) return 0;
    if (!m_program.Load(data, record.programOffset, record.programSize)) return 0;
    return m_program.GroupsReady();
}

void CEffectParticleElement::Reset()
{
    CEffectElement::Reset();
    m_program.Prepare();
}

// Row-vector order: the element's matrix applies first, then the part's placement. Without an
// owner the element's own matrix is the world matrix.
void CEffectParticleElement::Update(float dt)
{
    // The program sits where the element sits in its part.
    D3DXMATRIX world = m_matrix;
    if (m_pOwner) {
        D3DXMATRIX part;
        m_pOwner->GetConnectorMatrix(&part, 0);
        D3DXMatrixMultiply(&world, &m_matrix, &part);
    }
    m_program.SetOwner(world, m_pOwner);
    m_program.Update(dt);
    // A finished fade disables the element once nothing of it is alive.
    if (m_program.IsFading() && m_program.GetFadeFactor() < 1e-6f && !IsAlive()) {
        // With the flag cleared, the part's Update skips this element and IsFinished no longer
        // waits for it.
        m_dwFlags &= ~EFFECT_ENABLED;
        m_program.StopFading();
    }
}

void CEffectParticleElement::Submit(IEffectDrawSink* sink, CEffectCamera* camera) { m_program.Submit(sink, camera); }

// The second byte picks the receiver: 0xFFFF8004 has 0x80 there and goes to the base class, while
// 0xFFFF9105 has 0x91 and goes to the program.
void CEffectParticleElement::Message(DWORD code, void* parameter)
{
    if (((code >> 8) & 0xFF) == 0x80)
        CEffectElement::Message(code, parameter);
    else
        m_program.Route(code, parameter);
}

void CEffectParticleElement::OnMessageHook(int subCode, void* parameter)
{
    // For sub-code 4 the pointer is no address and must not be dereferenced: bits 0x41200000 mean
    // a count of 10. Sub-code 5 does pass a real SEffectParam.
    if (subCode == 4 && parameter) {
        // The parameter pointer's own bits, read as a float.
        DWORD bits;
        std::memcpy(&bits, &parameter, 4);
        float count;
        std::memcpy(&count, &bits, 4);
        m_program.Emit(count);
    } else if (subCode == 5 && parameter) {
        m_program.Burst(BurstFromParam(*static_cast<SEffectParam*>(parameter)));
    }
}

void CEffectParticleElement::StartFade() { m_program.StartFade(); }

BOOL CEffectParticleElement::IsAlive() { return m_program.IsAlive(); }

int CEffectParticleElement::CanRelease(int a, int b) { return m_program.CanRelease(a, b); }

void CEffectParticleElement::Notify(int a, int b) { m_program.Notify(a, b); }

CEffectPart::CEffectPart()
{
    D3DXMatrixIdentity(&m_matrix);
    m_contextSlots[0] = this;
}

CEffectPart::~CEffectPart() { DestroyElements(); }

// Clears the pointer and the count as well, so both Init and the destructor can call it, in either
// order.
void CEffectPart::DestroyElements()
{
    for (int i = 0; i < m_nElements; ++i) delete m_ppElements[i];
    AlignedFree(m_ppElements);
    m_ppElements = nullptr;
    m_nElements = 0;
}

// The part's index is added to the caller's: connector index 2 and index 1 ask the connector for
// 3. Without a connector the index is ignored.
D3DXMATRIX* CEffectPart::GetConnectorMatrix(D3DXMATRIX* out, int index)
{
    if (m_pConnector) return m_pConnector->TransformConnectorMatrix(out, m_matrix, m_nConnectorIndex + index);
    *out = m_matrix;
    return out;
}

D3DXMATRIX* CEffectPart::GetConnectorInverse(D3DXMATRIX* out, int index)
{
    D3DXMATRIX placement;
    GetConnectorMatrix(&placement, index);
    return InvertMatrixGaussJordan(out, placement);
}

D3DXVECTOR4* CEffectPart::TransformConnectorVector(D3DXVECTOR4* out, const D3DXVECTOR4& v, int index)
{
    D3DXMATRIX placement;
    GetConnectorMatrix(&placement, index);
    return D3DXVec4Transform(out, &v, &placement);
}

// Applies m first, then this part's placement. A part connected to another part resolves through
// here, so a chain of connected parts must not form a loop.
D3DXMATRIX* CEffectPart::TransformConnectorMatrix(D3DXMATRIX* out, const D3DXMATRIX& m, int index)
{
    D3DXMATRIX placement;
    GetConnectorMatrix(&placement, index);
    return D3DXMatrixMultiply(out, &m, &placement);
}

// Can be repeated, since old elements go first. A failure midway returns 0 but keeps the elements
// already built, which the destructor or the next Init frees. A record without elements succeeds.
int CEffectPart::Init(const CEffectData& data, DWORD partIndex, void* context, void* context2)
{
    DestroyElements();
    SEffectPartRecord record;
    if (!data.ReadPart(partIndex, &record)) return 0;
    TakeHead(record.head, m_matrix, m_fElapsed, m_fDelay, m_fDuration, m_dwFlags);
    m_pContext = context;
    const size_t count = record.elements.size();
    if (count == 0) return 1;
    // An array of pointers is meant.
    // NOLINTNEXTLINE(bugprone-sizeof-expression)
    const size_t bytes = count * sizeof(CEffectElement*);
    m_ppElements = static_cast<CEffectElement**>(AlignedAllocZeroed16(bytes));
    if (!m_ppElements) return 0;
    for (const SEffectElementRecord& e : record.elements) {
        // Kind 1 is the only kind (the reader refuses others).
        auto* element = new (std::nothrow) CEffectParticleElement;
        if (!element) return 0;
        element->SetOwner(this);
        element->SetParent(this);
        if (!element->Init(data, e, context, context2)) {
            // The element is not in the array yet, so DestroyElements would not find it.
            delete element;
            return 0;
        }
        m_ppElements[m_nElements++] = element;
    }
    return 1;
}

// Element clocks start only once the part runs, so the delays add up. From zero, with steps of
// 0.2, a part delay of 0.5 and an element delay of 0.3, the part starts on the third call (0.6)
// and the element on the fourth (0.4).
void CEffectPart::Update(float dt)
{
    if (!(m_dwFlags & EFFECT_ENABLED)) return;
    m_fElapsed += dt;
    if (m_fElapsed >= m_fDelay) m_dwFlags |= EFFECT_RUNNING;
    if (!(m_dwFlags & EFFECT_RUNNING)) return;
    for (int i = 0; i < m_nElements; ++i) {
        CEffectElement* e = m_ppElements[i];
        if (!(e->GetFlags() & EFFECT_ENABLED)) continue;
        e->SetElapsed(e->GetElapsed() + dt);
        if (e->GetElapsed() >= e->GetDelay()) e->SetFlags(e->GetFlags() | EFFECT_RUNNING);
        if (e->GetFlags() & EFFECT_RUNNING) e->Update(dt);
    }
}

// A negative duration means no time limit: the part lasts while an enabled element is alive.
// Otherwise the elapsed time includes the delay, so delay 1 and duration 3 leave 2 of running
// time.
BOOL CEffectPart::IsFinished()
{
    if (!(m_dwFlags & EFFECT_ENABLED)) return TRUE;
    if (m_fDuration < 0.0f) {
        for (int i = 0; i < m_nElements; ++i)
            if ((m_ppElements[i]->GetFlags() & EFFECT_ENABLED) && m_ppElements[i]->IsAlive()) return FALSE;
        return TRUE;
    }
    return m_fElapsed >= m_fDuration;
}

void CEffectPart::SubmitDraw(IEffectDrawSink* sink, CEffectCamera* camera)
{
    if ((m_dwFlags & EFFECT_RUNNING) && (m_dwDrawFlags & EFFECT_DRAW_PASS)) SubmitElements(sink, camera);
}

// Checks only the elements' flags, so a direct call draws even when the part's draw pass bit is
// off.
void CEffectPart::SubmitElements(IEffectDrawSink* sink, CEffectCamera* camera)
{
    for (int i = 0; i < m_nElements; ++i)
        if (m_ppElements[i]->GetFlags() & EFFECT_RUNNING) m_ppElements[i]->Submit(sink, camera);
}

// Running flags and clocks are kept, so a part disabled and enabled again continues where it
// stopped.
void CEffectPart::SetEnabled(BOOL enabled)
{
    const auto set = [enabled](DWORD flags) { return enabled ? flags | EFFECT_ENABLED : flags & ~EFFECT_ENABLED; };
    m_dwFlags = set(m_dwFlags);
    for (int i = 0; i < m_nElements; ++i) m_ppElements[i]->SetFlags(set(m_ppElements[i]->GetFlags()));
}

void CEffectPart::Reset()
{
    m_fElapsed = 0.0f;
    m_dwFlags &= ~EFFECT_RUNNING;
    for (int i = 0; i < m_nElements; ++i) m_ppElements[i]->Reset();
}

// The part's own flags stay as they are; each particle element disables itself in Update when its
// fade is done.
void CEffectPart::StartFade()
{
    for (int i = 0; i < m_nElements; ++i) m_ppElements[i]->StartFade();
}

// A nonzero second byte addresses elements, and the third byte picks which: 0x00028001 resets
// element 2. Otherwise the low byte is a command for the part itself.
void CEffectPart::PostMessage(DWORD code, void* parameter)
{
    if (code & 0xFF00) {
        // For elements: number 255 is every element; numbers beyond the
        // count are ignored.
        const DWORD element = (code >> 16) & 0xFF;
        for (int i = 0; i < m_nElements; ++i)
            if (element == 0xFF || element == static_cast<DWORD>(i)) m_ppElements[i]->Message(code, parameter);
        return;
    }
    switch (code & 0xFF) {
    case 0: SetEnabled(parameter != nullptr); break;
    case 1: Reset(); break;
    case 2:
    case 3: ApplyPlacementMessage(code & 0xFF, parameter, &m_matrix); break;
    case 4:
        // Everything is enabled before the count is passed on, because Update skips disabled parts
        // and elements and the new particles would not advance.
        m_dwFlags |= EFFECT_ENABLED;
        for (int i = 0; i < m_nElements; ++i) m_ppElements[i]->SetFlags(m_ppElements[i]->GetFlags() | EFFECT_ENABLED);
        for (int i = 0; i < m_nElements; ++i) m_ppElements[i]->OnMessageHook(4, parameter);
        break;
    case 6: {
        auto* param = static_cast<SEffectParam*>(parameter);
        // A parameter taken as a placement ends here; only the others are compared with id 14.
        if (!param || ApplyPlacementParam(param, &m_matrix)) break;
        if (param->id == 14) m_nTextureBase = GetParamInt32(param);
        break;
    }
    default: break;
    }
}

// An index out of range is ignored. Slot 0 holds the part itself until it is replaced here.
void CEffectPart::SetContextSlot(int index, vsg::IConnector* value)
{
    if (index >= 0 && index < kEffectContextSlots) m_contextSlots[index] = value;
}

vsg::IConnector* CEffectPart::GetContextSlot(int index) const
{
    return index >= 0 && index < kEffectContextSlots ? m_contextSlots[index] : nullptr;
}
