// The element tree of an event script. A script is a tree of typed
// elements: events made of numbered steps, steps made of command calls,
// values, comparisons, logical combinations, switches and jumps. Each element
// owns its children and holds one value; the reader builds the tree from the
// script's bytes (all integers little-endian):
//
//   script:   format 1 (32-bit), 0 (32-bit), 8 bytes not examined, then
//             events: the kind 13 and an event's body each, until a 32-bit
//             value other than 13 (written as -1)
//   body:     the kind's fields, then its children: each a 32-bit kind 0..15
//             and that kind's body, ended by the 32-bit -1
//   fields:   0 Boolean 16-bit (non-zero is true); 1 Integer 32-bit; 2 Real
//             32-bit float; 3 String in the archive's string form; 4, 5, 6
//             PropertyGet, PropertySet, Method: class id, property or method
//             id; 7, 8 Logical, Comparison: operation; 9 to 12 Success,
//             Failure, Switch, Case: none; 13 Event: id; 14 Step: number;
//             15 Jump: target step
//
// Evaluation is resumable: an element that meets a waiting command answers
// ES_S_WAIT and keeps its position (run state and cursor), and the next run
// enters it again where it stopped.
//
// Values passed out (GetValue, GetProperty, the enumerators) go into
// initialised values, whose old content is cleared.
#pragma once

#include <cstddef>
#include <vector>

#include "events/esinterfaces.h"
#include "mfc/archive.h"
#include "mfc/object.h"

class CEsElement : public CObject, public IEsElement, public IEsProperty {
    DECLARE_DYNAMIC(CEsElement)
public:
    // The kinds a script stores, and the two names of elements that are none
    // of them.
    enum EKind {
        eType_Boolean,
        eType_Integer,
        eType_Real,
        eType_String,
        eType_PropertyGet,
        eType_PropertySet,
        eType_Method,
        eType_Logical,
        eType_Comparison,
        eType_Success,
        eType_Failure,
        eType_Switch,
        eType_Case,
        eType_Event,
        eType_Step,
        eType_Jump,
        eType_Player,
        eType_Recorder,
    };
    static constexpr int kKindCount = 16;
    // Nesting deeper than this fails the read: evaluation and deletion walk
    // the tree recursively.
    static constexpr int kMaxDepth = 256;
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    // The kind's name ("eType_Boolean" ... "eType_Recorder"); "" for others.
    static LPCSTR GetKindName(int kind);
    // A new element of a script kind 0..15; null for any other.
    static CEsElement* Create(int kind);

    ~CEsElement() override;
    CEsElement(const CEsElement&) = delete;
    CEsElement& operator=(const CEsElement&) = delete;

    // Loading: the element's fields, then its children. Storing: its kind,
    // fields, children and the end mark.
    void Serialize(CArchive& ar) override;
    // The kind, or the end mark -1, as a 32-bit integer; a loading archive
    // raises the archive's read-only exception.
    virtual void WriteKind(CArchive& ar);
    virtual void WriteEnd(CArchive& ar);

    // IEsElement. Execute of the base runs the children in order (the
    // sequence rule).
    HRESULT Clear() override;
    HRESULT Execute(SEsContext* context) override;
    HRESULT Check(IEsTracer* tracer) override;
    HRESULT GetValue(VARIANT* value) override;

    // IEsProperty. Property 0 is "Type" (the kind's name; setting it changes
    // nothing); an index beyond the element's properties, or a missing out
    // pointer, is E_INVALIDARG.
    HRESULT GetPropertyCount(LONG* count) override;
    HRESULT GetPropertyName(LONG index, VARIANT* name) override;
    HRESULT GetProperty(LONG index, VARIANT* value) override;
    HRESULT SetProperty(LONG index, const VARIANT* value) override;

    int GetKind() const { return m_nKind; }
    std::size_t GetChildCount() const { return m_children.size(); }
    CEsElement* GetChild(std::size_t i) const { return i < m_children.size() ? m_children[i] : nullptr; }
    const VARIANT& PeekValue() const { return m_value; }
    int GetRunState() const { return m_nRunState; }

    // Reads children until the end mark; a kind outside 0..15 (or nesting
    // beyond kMaxDepth) raises CUserException.
    void ReadChildren(CArchive& ar, int depth);

protected:
    explicit CEsElement(int kind);

    // The kind's own fields in the file (none in the base).
    virtual void SerializeFields(CArchive& ar);
    // Properties after "Type".
    virtual int ExtraPropertyCount() const { return 0; }
    virtual LPCSTR ExtraPropertyName(int index) const;
    virtual HRESULT GetExtraProperty(int index, VARIANT* value);
    virtual HRESULT SetExtraProperty(int index, const VARIANT* value);

    // Fields then children, at a nesting depth.
    void ReadBody(CArchive& ar, int depth);
    // The sequence rule over the children.
    HRESULT RunSequence(SEsContext* context);
    // A child evaluated one level deeper in the trace.
    static HRESULT ExecuteChild(SEsContext* context, CEsElement* child);
    // A trace line, made only when the context has a tracer.
    static void TraceLine(SEsContext* context, LPCSTR format, ...);
    static void TraceTo(IEsTracer* tracer, LPCSTR format, ...);
    // The first child at or after from that is (or is not) of the kind.
    std::size_t FindChild(std::size_t from, int kind, bool wanted) const;
    // The first child at or after from that is neither Success nor Failure.
    std::size_t FindOperand(std::size_t from) const;
    void DeleteChildren();

    std::vector<CEsElement*> m_children;
    int m_nKind;
    VARIANT m_value;
    int m_nRunState = -1;
    std::size_t m_cursor = npos;
};

// The base of the sixteen script kinds: the values of its children as an
// enumerator, and up to two 32-bit parameters.
class CEsNode : public CEsElement, public IEsValueEnum {
    DECLARE_DYNAMIC(CEsNode)
public:
    HRESULT Clear() override;

    HRESULT Clone(IEsValueEnum** copy) override;
    HRESULT Next(ULONG count, VARIANT* values, ULONG* fetched) override;
    HRESULT Reset() override;
    HRESULT Skip(ULONG count) override;

    LONG GetParam1() const { return m_nParam[0]; }
    LONG GetParam2() const { return m_nParam[1]; }

protected:
    CEsNode(int kind, int paramCount, LONG param1);

    void SerializeFields(CArchive& ar) override;
    int ExtraPropertyCount() const override;
    LPCSTR ExtraPropertyName(int index) const override;
    HRESULT GetExtraProperty(int index, VARIANT* value) override;
    HRESULT SetExtraProperty(int index, const VARIANT* value) override;

    int m_nParamCount;
    LONG m_nParam[2] = {0, 0};
    std::size_t m_enumPos = 0;
};

// Literals: the value is the literal; property 1 "Value" reads and writes a
// copy of it.
class CEsLiteral : public CEsNode {
    DECLARE_DYNAMIC(CEsLiteral)
protected:
    CEsLiteral(int kind, VARTYPE vt);
    int ExtraPropertyCount() const override { return 1; }
    LPCSTR ExtraPropertyName(int index) const override;
    HRESULT GetExtraProperty(int index, VARIANT* value) override;
    HRESULT SetExtraProperty(int index, const VARIANT* value) override;
    VARTYPE m_vt;
};

class CEsBoolean : public CEsLiteral {
    DECLARE_DYNAMIC(CEsBoolean)
public:
    CEsBoolean();
    HRESULT Execute(SEsContext* context) override;

protected:
    void SerializeFields(CArchive& ar) override;
};

class CEsInteger : public CEsLiteral {
    DECLARE_DYNAMIC(CEsInteger)
public:
    CEsInteger();
    HRESULT Execute(SEsContext* context) override;

protected:
    void SerializeFields(CArchive& ar) override;
};

class CEsReal : public CEsLiteral {
    DECLARE_DYNAMIC(CEsReal)
public:
    CEsReal();
    HRESULT Execute(SEsContext* context) override;

protected:
    void SerializeFields(CArchive& ar) override;
};

class CEsString : public CEsLiteral {
    DECLARE_DYNAMIC(CEsString)
public:
    CEsString();
    HRESULT Execute(SEsContext* context) override;

protected:
    void SerializeFields(CArchive& ar) override;
};

// Elements that reach a command class by its id (parameter 1, the position in
// the player's class list) and a member id (parameter 2).
class CEsMemberElement : public CEsNode {
    DECLARE_DYNAMIC(CEsMemberElement)
protected:
    explicit CEsMemberElement(int kind);
    // The class of parameter 1; E_INVALIDARG without classes or when the id
    // names no registered class.
    HRESULT FindClass(SEsContext* context, IEsClass** found) const;
};

class CEsPropertyGet : public CEsMemberElement {
    DECLARE_DYNAMIC(CEsPropertyGet)
public:
    CEsPropertyGet();
    HRESULT Execute(SEsContext* context) override;
    HRESULT Check(IEsTracer* tracer) override;
};

class CEsPropertySet : public CEsMemberElement {
    DECLARE_DYNAMIC(CEsPropertySet)
public:
    CEsPropertySet();
    HRESULT Execute(SEsContext* context) override;
    HRESULT Check(IEsTracer* tracer) override;
};

// A command call: the children's values are the arguments; a class that
// answers S_FALSE makes the script wait, and the resume value becomes the
// method's value.
class CEsMethod : public CEsMemberElement {
    DECLARE_DYNAMIC(CEsMethod)
public:
    CEsMethod();
    HRESULT Execute(SEsContext* context) override;
};

// And (0) or Or (1) over every operand child (not short-circuited), then the
// Success or Failure branch.
class CEsLogical : public CEsNode {
    DECLARE_DYNAMIC(CEsLogical)
public:
    CEsLogical();
    HRESULT Execute(SEsContext* context) override;
};

// Two operand children compared by the operation (0 Equality, 1 Not
// Equality, 2 Greater Than, 3 Less Than, 4 Greater Equality, 5 Less
// Equality), then the Success or Failure branch.
class CEsComparison : public CEsNode {
    DECLARE_DYNAMIC(CEsComparison)
public:
    CEsComparison();
    ~CEsComparison() override;
    HRESULT Clear() override;
    HRESULT Execute(SEsContext* context) override;

    // The operation's name ("" for numbers outside 0..5).
    static LPCSTR OperationName(LONG operation);
    // The comparison of two values: two nulls are equal; otherwise VarCmp
    // with the user's locale decides (a failed comparison, or one null, is
    // only "not equal"). S_OK with the answer; E_FAIL for an operation
    // outside 0..5.
    static HRESULT Compare(LONG operation, const VARIANT& left, const VARIANT& right, bool& result);

private:
    std::size_t m_left = npos;
    std::size_t m_right = npos;
    VARIANT m_leftValue;
    VARIANT m_rightValue;
};

class CEsSuccess : public CEsNode {
    DECLARE_DYNAMIC(CEsSuccess)
public:
    CEsSuccess();
    HRESULT Execute(SEsContext* context) override;
};

class CEsFailure : public CEsNode {
    DECLARE_DYNAMIC(CEsFailure)
public:
    CEsFailure();
    HRESULT Execute(SEsContext* context) override;
};

// The first child that is not a case is the expression; its value goes to
// the cases in turn until one matches and runs.
class CEsSwitch : public CEsNode {
    DECLARE_DYNAMIC(CEsSwitch)
public:
    CEsSwitch();
    HRESULT Execute(SEsContext* context) override;
};

// The first child that is not a Success is the label; S_FALSE when it does
// not equal the switch's value, else the first Success child runs.
class CEsCase : public CEsNode {
    DECLARE_DYNAMIC(CEsCase)
public:
    CEsCase();
    HRESULT Clear() override;
    HRESULT Execute(SEsContext* context) override;

private:
    std::size_t m_label = npos;
};

// An event: step 0 runs first; only jumps move to other steps. Its value is
// the number of the last step.
class CEsEvent : public CEsNode {
    DECLARE_DYNAMIC(CEsEvent)
public:
    // More jumps than this in one evaluation end the event (a script that
    // jumps round without waiting would hold the frame for ever).
    static constexpr int kMaxJumpsPerRun = 1024;

    CEsEvent();
    HRESULT Clear() override;
    HRESULT Execute(SEsContext* context) override;
    LONG GetId() const { return m_nParam[0]; }

private:
    // The first step child of the number.
    std::size_t FindStep(LONG number) const;
    std::size_t m_current = npos;
};

class CEsStep : public CEsNode {
    DECLARE_DYNAMIC(CEsStep)
public:
    CEsStep();
    HRESULT Execute(SEsContext* context) override;
};

class CEsJump : public CEsNode {
    DECLARE_DYNAMIC(CEsJump)
public:
    CEsJump();
    HRESULT Execute(SEsContext* context) override;
    HRESULT Check(IEsTracer* tracer) override;
};
