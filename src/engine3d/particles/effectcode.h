// The expression byte-code of effect programs: small expression trees of
// 32-bit words inside a loaded program block, evaluated per particle and per
// frame against a block of per-instance variables (the context).
//
// An expression is an operation number followed by its operands; operands are
// plain words (counts, lengths, byte offsets, float bit patterns) or nested
// expressions. Six operation kinds number their operations from 0: float (F,
// 47), vector (V, 39), matrix (M, 19), angle (A, 4), register statement (S,
// 6) and object reference (O, 3). Four vector and two matrix registers are
// shared by all evaluations.
//
// The code is effect data: ValidateEffectExpression walks a stream without
// evaluating it and refuses unknown operation numbers, bad counts, constant
// moduli of 0 and lengths or constant offsets outside the block. Evaluation
// is guarded as well: it never reads outside the block or the context, never
// loops without end and nests at most kMaxEffectCodeDepth deep; a stream that
// breaks these rules answers 0 (zero vectors, identity-free zero matrices)
// and marks the evaluation as failed.
#pragma once

#include <cstring>

#include "common/currentcontext.h"
#include "d3d9/d3dx9.h"
#include "win32/windef.h"

inline constexpr int kMaxEffectCodeDepth = 64;

enum class EEffectCodeKind { Float, Vector, Matrix, Angle, Statement, Object };

// Operations per kind.
inline constexpr DWORD kEffectFloatOps = 47, kEffectVectorOps = 39, kEffectMatrixOps = 19, kEffectAngleOps = 4,
                       kEffectStatementOps = 6, kEffectObjectOps = 3;

// A program block (or any image holding code): stream positions and the
// constants of V 1 and M 1 are byte offsets from its first byte.
struct SEffectCode {
    const BYTE* data = nullptr;
    DWORD size = 0;
};

// An object reached through an O operand; V 38 asks it for a vector.
class IEffectCodeObject {
public:
    virtual void WriteVector(D3DXVECTOR4* out) = 0;

protected:
    ~IEffectCodeObject() = default;
};

// Finds the objects of O 0 (the object whose pointer is stored at the offset)
// and O 1 (the object stored inside the context at the offset).
class IEffectObjectSource {
public:
    virtual IEffectCodeObject* FindObject(DWORD offset, bool inside) = 0;

protected:
    ~IEffectObjectSource() = default;
};

// The variables an expression reads: float, vector (16 bytes) and matrix (64
// bytes) variables by byte offset. Where an operation replaces the context
// by "the pointer stored at an offset" (F 45, V 37, M 18, O 2), the context
// holds a pointer to another SEffectContext there; a null pointer gives an
// empty context.
struct SEffectContext {
    BYTE* data = nullptr;
    DWORD size = 0;
    IEffectObjectSource* objects = nullptr;
};

// The shared registers, zero at start.
struct SEffectRegisters {
    D3DXVECTOR4 vectors[4];
    D3DXMATRIX matrices[2];
};
// Their holder: the application owns one, a test its own.
class CEffectRegisterFile : public CCurrentContext<CEffectRegisterFile> {
public:
    CEffectRegisterFile() { std::memset(&registers, 0, sizeof registers); }
    SEffectRegisters registers;
};
// The current holder's registers.
SEffectRegisters& GetEffectRegisters();

// One evaluation of an expression from *pc (advanced past it). failed, when
// given, is set when the stream broke a rule (the answer is then 0).
float EvaluateEffectFloat(const SEffectCode& code, DWORD* pc, const SEffectContext& context, bool* failed = nullptr);
const D3DXVECTOR4* EvaluateEffectVector(const SEffectCode& code, DWORD* pc, const SEffectContext& context,
                                        D3DXVECTOR4* out, bool* failed = nullptr);
const D3DXMATRIX* EvaluateEffectMatrix(const SEffectCode& code, DWORD* pc, const SEffectContext& context,
                                       D3DXMATRIX* out, bool* failed = nullptr);

// Walks one expression of the kind from pc without evaluating it; true when
// it is well formed, with *end the position after it.
bool ValidateEffectExpression(const SEffectCode& code, DWORD pc, EEffectCodeKind kind, DWORD* end = nullptr);
