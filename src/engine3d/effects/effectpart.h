// Effect parts, elements and effect messages.
//
// A running effect is an array of parts, one per part block of its effect
// data. A part is a connector with a matrix, a timeline and elements; an
// element has its own matrix and timeline and (kind 1, the only kind) a
// particle program copied out of the data. The game starts, moves, fades and
// feeds effects with messages: a 32-bit code and, where one is needed, a
// pointer to a parameter record or to the raw value.
#pragma once

#include <cstddef>
#include <new>

#include "d3d9/d3dx9.h"
#include "engine3d/core/attachment.h"
#include "engine3d/particles/effectprogram.h"
#include "win32/windef.h"

class CEffectData;
class CEffectPart;
struct CEffectCamera;
struct SEffectElementRecord;

// Part and element flags.
enum : DWORD { EFFECT_ENABLED = 1, EFFECT_RUNNING = 2 };
// Part draw flags: drawn by the manager's pass, drawn through after-images.
enum : DWORD { EFFECT_DRAW_PASS = 1, EFFECT_DRAW_COPIES = 2 };

// Engine objects that hold matrices live 16-byte aligned.
struct CEffectAligned {
    static void* operator new(size_t size);
    static void* operator new(size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* pointer);
};

class CEffectElement : public CEffectAligned {
public:
    explicit CEffectElement(int kind);
    virtual ~CEffectElement() = default;
    CEffectElement(const CEffectElement&) = delete;
    CEffectElement& operator=(const CEffectElement&) = delete;

    // The element head (matrix and timeline) and the context; 0 on failure.
    virtual int Init(const CEffectData& data, const SEffectElementRecord& record, void* context, void* context2);
    // elapsed 0, not running.
    virtual void Reset();
    virtual void Update(float) {}
    virtual void Submit(IEffectDrawSink*, CEffectCamera*) {}
    // Codes with bit 15: low byte 0 enable (parameter not null), 1 reset, 2 to
    // 6 the hooks.
    virtual void Message(DWORD code, void* parameter);
    virtual void OnMessageHook(int, void*) {}
    virtual void StartFade() {}
    virtual BOOL IsAlive() { return FALSE; }
    virtual int CanRelease(int, int) { return 1; }
    virtual void Notify(int, int) {}

    int GetKind() const { return m_nKind; }
    DWORD GetFlags() const { return m_dwFlags; }
    void SetFlags(DWORD flags) { m_dwFlags = flags; }
    float GetElapsed() const { return m_fElapsed; }
    void SetElapsed(float elapsed) { m_fElapsed = elapsed; }
    float GetDelay() const { return m_fDelay; }
    CEffectPart* GetOwner() const { return m_pOwner; }
    void SetOwner(CEffectPart* owner) { m_pOwner = owner; }
    vsg::IConnector* GetParent() const { return m_pParent; }
    void SetParent(vsg::IConnector* parent) { m_pParent = parent; }
    void* GetContext() const { return m_pContext; }
    const D3DXMATRIX& GetMatrix() const { return m_matrix; }

protected:
    int m_nKind;
    void* m_pContext = nullptr;
    CEffectPart* m_pOwner = nullptr;
    alignas(16) D3DXMATRIX m_matrix;
    float m_fElapsed = 0.0f;
    float m_fDelay = 0.0f;
    float m_fDuration = -1.0f;
    DWORD m_dwFlags = EFFECT_ENABLED;
    vsg::IConnector* m_pParent = nullptr;
};

// Kind 1: an element running a particle program.
class CEffectParticleElement : public CEffectElement {
public:
    CEffectParticleElement() : CEffectElement(1) {}
    ~CEffectParticleElement() override;

    // Copies the program block, prepares it and asks every particle group
    // whether it is ready; 0 on failure.
    int Init(const CEffectData& data, const SEffectElementRecord& record, void* context, void* context2) override;
    void Reset() override;
    void Update(float dt) override;
    void Submit(IEffectDrawSink* sink, CEffectCamera* camera) override;
    // List byte 0x80 to the base; every other code to the program.
    void Message(DWORD code, void* parameter) override;
    // 4 emit a count (the parameter's bits as a float), 5 every spawner's burst.
    void OnMessageHook(int subCode, void* parameter) override;
    void StartFade() override;
    BOOL IsAlive() override;
    int CanRelease(int a, int b) override;
    void Notify(int a, int b) override;

    CEffectProgram& GetProgram() { return m_program; }

private:
    CEffectProgram m_program;
};

class CEffectPart : public vsg::IConnector, public CEffectAligned, public IEffectProgramOwner {
public:
    CEffectPart();
    virtual ~CEffectPart();
    CEffectPart(const CEffectPart&) = delete;
    CEffectPart& operator=(const CEffectPart&) = delete;

    // The placement: the part matrix, times the connector's matrix (for the
    // connector index + index) when the part follows one.
    D3DXMATRIX* GetConnectorMatrix(D3DXMATRIX* out, int index) override;
    D3DXMATRIX* GetConnectorInverse(D3DXMATRIX* out, int index) override;
    D3DXVECTOR4* TransformConnectorVector(D3DXVECTOR4* out, const D3DXVECTOR4& v, int index) override;
    D3DXMATRIX* TransformConnectorMatrix(D3DXMATRIX* out, const D3DXMATRIX& m, int index) override;

    // Part number partIndex of the data with its elements; 0 when the part
    // or an element cannot be built (the elements made so far stay).
    int Init(const CEffectData& data, DWORD partIndex, void* context, void* context2);

    void Update(float dt);
    BOOL IsFinished();
    // When running and drawn by the manager's pass: SubmitElements.
    void SubmitDraw(IEffectDrawSink* sink, CEffectCamera* camera);
    // Every running element submits its draw items.
    void SubmitElements(IEffectDrawSink* sink, CEffectCamera* camera);
    void SetEnabled(BOOL enabled);
    void Reset();
    void StartFade();
    void PostMessage(DWORD code, void* parameter);
    void SetContextSlot(int index, vsg::IConnector* value);
    vsg::IConnector* GetContextSlot(int index) const override;

    D3DXMATRIX& GetMatrix() { return m_matrix; }
    DWORD GetFlags() const { return m_dwFlags; }
    float GetElapsed() const { return m_fElapsed; }
    int GetTextureBase() const override { return m_nTextureBase; }
    void SetTextureBase(int base) { m_nTextureBase = base; }
    DWORD GetDrawFlags() const { return m_dwDrawFlags; }
    void SetDrawFlags(DWORD flags) { m_dwDrawFlags = flags; }
    vsg::IConnector* GetConnector() const { return m_pConnector; }
    int GetConnectorIndex() const { return m_nConnectorIndex; }
    void SetConnector(vsg::IConnector* connector, int index)
    {
        m_pConnector = connector;
        m_nConnectorIndex = index;
    }
    int GetElementCount() const { return m_nElements; }
    CEffectElement* GetElement(int index) const
    {
        return index >= 0 && index < m_nElements ? m_ppElements[index] : nullptr;
    }

private:
    void DestroyElements();

    float m_fElapsed = 0.0f;
    float m_fDelay = 0.0f;
    float m_fDuration = -1.0f;
    DWORD m_dwFlags = EFFECT_ENABLED;
    alignas(16) D3DXMATRIX m_matrix;
    int m_nTextureBase = 0;
    void* m_pContext = nullptr;
    CEffectElement** m_ppElements = nullptr;
    int m_nElements = 0;
    vsg::IConnector* m_pConnector = nullptr;
    int m_nConnectorIndex = 0;
    vsg::IConnector* m_contextSlots[kEffectContextSlots] = {};
    DWORD m_dwDrawFlags = EFFECT_DRAW_PASS | EFFECT_DRAW_COPIES;
};
