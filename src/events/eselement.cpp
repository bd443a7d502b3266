// The event script's elements: reading, properties and evaluation.

#include "events/eselement.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "mfc/exceptions.h"
#include "mfc/string.h"
#include "win32/codepage.h"
#include "win32/sysinfo.h"

// Loads, saves, checks and runs a tree of script elements. ReadChildren builds the tree through
// Create and hands each child to its parent; Execute walks it downward, and results come back as
// an HRESULT plus the child's m_value. S_OK means finished, ES_S_WAIT asks for the same call to be
// repeated later, and ES_S_JUMP carries a step number up to the enclosing event. Run state and
// cursor live in the elements themselves, so a waiting script resumes at the child that stopped
// it, and one tree holds one run at a time.
IMPLEMENT_DYNAMIC(CEsElement, CObject)
IMPLEMENT_DYNAMIC(CEsNode, CEsElement)
IMPLEMENT_DYNAMIC(CEsLiteral, CEsNode)
IMPLEMENT_DYNAMIC(CEsBoolean, CEsLiteral)
IMPLEMENT_DYNAMIC(CEsInteger, CEsLiteral)
IMPLEMENT_DYNAMIC(CEsReal, CEsLiteral)
IMPLEMENT_DYNAMIC(CEsString, CEsLiteral)
IMPLEMENT_DYNAMIC(CEsMemberElement, CEsNode)
IMPLEMENT_DYNAMIC(CEsPropertyGet, CEsMemberElement)
IMPLEMENT_DYNAMIC(CEsPropertySet, CEsMemberElement)
IMPLEMENT_DYNAMIC(CEsMethod, CEsMemberElement)
IMPLEMENT_DYNAMIC(CEsLogical, CEsNode)
IMPLEMENT_DYNAMIC(CEsComparison, CEsNode)
IMPLEMENT_DYNAMIC(CEsSuccess, CEsNode)
IMPLEMENT_DYNAMIC(CEsFailure, CEsNode)
IMPLEMENT_DYNAMIC(CEsSwitch, CEsNode)
IMPLEMENT_DYNAMIC(CEsCase, CEsNode)
IMPLEMENT_DYNAMIC(CEsEvent, CEsNode)
IMPLEMENT_DYNAMIC(CEsStep, CEsNode)
IMPLEMENT_DYNAMIC(CEsJump, CEsNode)

namespace {

// Indexed by element kind, so the order must follow the kind numbering. The last two names have no
// matching class in Create, which returns null for them.
constexpr const char* kKindNames[] = {
    "eType_Boolean", "eType_Integer", "eType_Real",       "eType_String",  "eType_PropertyGet", "eType_PropertySet",
    "eType_Method",  "eType_Logical", "eType_Comparison", "eType_Success", "eType_Failure",     "eType_Switch",
    "eType_Case",    "eType_Event",   "eType_Step",       "eType_Jump",    "eType_Player",      "eType_Recorder",
};

// Reports of the check, in the Shift-JIS the trace lines use:
// "エラー：チャイルド要素を含んでいます。"
constexpr const char kJumpHasChild[] =
    "\x83\x47\x83\x89\x81\x5b\x81\x46\x83\x60\x83\x83\x83\x43\x83\x8b\x83\x68\x97\x76\x91\x66\x82\xf0\x8a\xdc\x82\xf1"
    "\x82\xc5\x82\xa2\x82\xdc\x82\xb7\x81\x42";
// "エラー：子要素が設定されていません。子要素を１つ設定してください。"
constexpr const char kSetHasNoChild[] =
    "\x83\x47\x83\x89\x81\x5b\x81\x46\x8e\x71\x97\x76\x91\x66\x82\xaa\x90\xdd\x92\xe8\x82\xb3\x82\xea\x82\xc4\x82\xa2"
    "\x82\xdc\x82\xb9\x82\xf1\x81\x42\x8e\x71\x97\x76\x91\x66\x82\xf0\x82\x50\x82\xc2\x90\xdd\x92\xe8\x82\xb5\x82\xc4"
    "\x82\xad\x82\xbe\x82\xb3\x82\xa2\x81\x42";
// "エラー：複数の子要素が設定されています。子要素を１つにしてください。"
constexpr const char kSetHasChildren[] =
    "\x83\x47\x83\x89\x81\x5b\x81\x46\x95\xa1\x90\x94\x82\xcc\x8e\x71\x97\x76\x91\x66\x82\xaa\x90\xdd\x92\xe8\x82\xb3"
    "\x82\xea\x82\xc4\x82\xa2\x82\xdc\x82\xb7\x81\x42\x8e\x71\x97\x76\x91\x66\x82\xf0\x82\x50\x82\xc2\x82\xc9\x82\xb5"
    "\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2\x81\x42";
// "エラー：子要素が設定されています。この要素には子要素を設定できません。"
constexpr const char kGetHasChild[] =
    "\x83\x47\x83\x89\x81\x5b\x81\x46\x8e\x71\x97\x76\x91\x66\x82\xaa\x90\xdd\x92\xe8\x82\xb3\x82\xea\x82\xc4\x82\xa2"
    "\x82\xdc\x82\xb7\x81\x42\x82\xb1\x82\xcc\x97\x76\x91\x66\x82\xc9\x82\xcd\x8e\x71\x97\x76\x91\x66\x82\xf0\x90\xdd"
    "\x92\xe8\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\x81\x42";

// Property names after "Type", by kind.
struct SKindProperties {
    int paramCount;
    const char* names[2];
};
// Indexed by kind, like kKindNames. Positions in names start at 0 but property 0 is "Type", so
// "Class" is reached as property 1 and "Property" or "Method" as property 2.
constexpr SKindProperties kKindProperties[] = {
    {0, {"Value", nullptr}},     {0, {"Value", nullptr}},    {0, {"Value", nullptr}},  {0, {"Value", nullptr}},
    {2, {"Class", "Property"}},  {2, {"Class", "Property"}}, {2, {"Class", "Method"}}, {1, {"Operation", nullptr}},
    {1, {"Operation", nullptr}}, {0, {nullptr, nullptr}},    {0, {nullptr, nullptr}},  {0, {nullptr, nullptr}},
    {0, {nullptr, nullptr}},     {1, {"ID", nullptr}},       {1, {"Number", nullptr}}, {1, {"To", nullptr}},
};

// Widens the text byte by byte with no code page applied, which suits the ASCII names in the
// tables above. The target must be an initialized VARIANT, because its old content is released
// first.
HRESULT SetString(VARIANT* out, LPCSTR text)
{
    VariantClear(out);
    std::u16string wide;
    for (const char* p = text; *p; ++p) wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(*p)));
    out->bstrVal = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    if (!out->bstrVal) return E_OUTOFMEMORY;
    // The tag is set after the allocation has succeeded, so a failure leaves the target as
    // VT_EMPTY rather than a string with a null pointer.
    out->vt = VT_BSTR;
    return S_OK;
}

HRESULT SetInteger(VARIANT* out, LONG value)
{
    VariantClear(out);
    out->vt = VT_I4;
    out->lVal = value;
    return S_OK;
}

HRESULT SetBoolean(VARIANT* out, bool value)
{
    VariantClear(out);
    out->vt = VT_BOOL;
    // VARIANT_TRUE is -1, so a true value has its low 16 bits set to 0xFFFF. The truth tests
    // further down read just those bits.
    out->boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// The low 32 bits of a value's datum as they are.
LONG LowDatum(const VARIANT& v) { return static_cast<LONG>(static_cast<ULONGLONG>(v.llVal) & 0xFFFFFFFFu); }

// A string value's text in the system ANSI code page ("" for other tags).
std::string AnsiText(const VARIANT& v)
{
    if (v.vt != VT_BSTR || !v.bstrVal) return {};
    const int n = static_cast<int>(SysStringLen(v.bstrVal));
    if (n == 0) return {};
    // The first call measures and the second converts. Because an explicit length is passed, the
    // size counts no terminator, and embedded zero characters survive.
    const int size = WideCharToMultiByte(CP_ACP, 0, v.bstrVal, n, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return {};
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, v.bstrVal, n, out.data(), size, nullptr, nullptr);
    return out;
}

void TraceArgs(IEsTracer* tracer, LPCSTR format, va_list args)
{
    va_list copy;
    // Measuring the line consumes an argument list, so the first pass works on a copy and leaves
    // args intact for the second.
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n < 0) return;
    std::string line(static_cast<std::size_t>(n), '\0');
    // The size passed includes the terminator, which lands on the zero that std::string already
    // keeps behind its last character.
    std::vsnprintf(line.data(), line.size() + 1, format, args);
    tracer->Trace(line.c_str());
}

// An enumerator over a copy of a node's child list.
class CEsValueListEnum : public IEsValueEnum {
public:
    // The list is copied but the elements are not owned. They must outlive the enumerator, and
    // clearing the node deletes them.
    CEsValueListEnum(std::vector<CEsElement*> children, std::size_t pos) : m_children(std::move(children)), m_pos(pos)
    {}
    HRESULT Clone(IEsValueEnum** copy) override
    {
        if (!copy) return E_INVALIDARG;
        *copy = new (std::nothrow) CEsValueListEnum(m_children, m_pos);
        return *copy ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT Next(ULONG count, VARIANT* values, ULONG* fetched) override
    {
        return NextOf(m_children, m_pos, count, values, fetched);
    }
    HRESULT Reset() override
    {
        m_pos = 0;
        return S_OK;
    }
    HRESULT Skip(ULONG count) override { return SkipOf(m_children.size(), m_pos, count); }

    // Shared by the node's own enumeration and by cloned enumerators; pos belongs to the caller
    // and is advanced here. With 3 children, pos 1 and count 5, two values are delivered, pos
    // becomes 3 and the result is S_FALSE.
    static HRESULT NextOf(const std::vector<CEsElement*>& children, std::size_t& pos, ULONG count, VARIANT* values,
                          ULONG* fetched)
    {
        if (!values) return E_INVALIDARG;
        // Every slot is initialized, including those that stay unfilled, so the caller can clear
        // the whole array. GetValue also needs this, since VariantCopy releases what its target
        // held.
        for (ULONG i = 0; i < count; ++i) VariantInit(&values[i]);
        ULONG got = 0;
        while (got < count && pos < children.size()) children[pos++]->GetValue(&values[got++]);
        if (fetched) *fetched = got;
        return got == count ? S_OK : S_FALSE;
    }
    static HRESULT SkipOf(std::size_t size, std::size_t& pos, ULONG count)
    {
        // Testing pos > size first keeps the unsigned subtraction from wrapping around. With size
        // 3 and pos 1, a count of 2 moves to 3 with S_OK, while a count of 3 also ends at 3 but
        // gives S_FALSE.
        if (pos > size || size - pos < count) {
            pos = size;
            return S_FALSE;
        }
        pos += count;
        return S_OK;
    }

private:
    std::vector<CEsElement*> m_children;
    std::size_t m_pos;
};

}  // namespace

// ---------------------------------------------------------------------------
// CEsElement

LPCSTR CEsElement::GetKindName(int kind)
{
    return kind >= 0 && kind < static_cast<int>(std::size(kKindNames)) ? kKindNames[kind] : "";
}

// Turns a kind number read from an archive into a new element, which the caller owns. Kinds
// without a class give null, and ReadChildren treats that as a broken script.
CEsElement* CEsElement::Create(int kind)
{
    switch (kind) {
    case eType_Boolean: return new CEsBoolean;
    case eType_Integer: return new CEsInteger;
    case eType_Real: return new CEsReal;
    case eType_String: return new CEsString;
    case eType_PropertyGet: return new CEsPropertyGet;
    case eType_PropertySet: return new CEsPropertySet;
    case eType_Method: return new CEsMethod;
    case eType_Logical: return new CEsLogical;
    case eType_Comparison: return new CEsComparison;
    case eType_Success: return new CEsSuccess;
    case eType_Failure: return new CEsFailure;
    case eType_Switch: return new CEsSwitch;
    case eType_Case: return new CEsCase;
    case eType_Event: return new CEsEvent;
    case eType_Step: return new CEsStep;
    case eType_Jump: return new CEsJump;
    default: return nullptr;
    }
}

CEsElement::CEsElement(int kind) : m_nKind(kind) { VariantInit(&m_value); }

// A parent owns its children, so deleting the root frees the whole tree.
CEsElement::~CEsElement()
{
    DeleteChildren();
    VariantClear(&m_value);
}

void CEsElement::DeleteChildren()
{
    for (CEsElement* child : m_children) delete child;
    m_children.clear();
}

// An element is stored as its kind, its fields, its children and a closing -1. A step holding one
// jump therefore becomes: step kind, number, jump kind, target, -1, -1. Loading starts after the
// kind, which must already have been read to choose the class.
void CEsElement::Serialize(CArchive& ar)
{
    if (ar.IsLoading()) {
        ReadBody(ar, 0);
        return;
    }
    WriteKind(ar);
    SerializeFields(ar);
    for (CEsElement* child : m_children) child->Serialize(ar);
    WriteEnd(ar);
}

void CEsElement::WriteKind(CArchive& ar)
{
    if (ar.IsLoading()) AfxThrowArchiveException(CArchiveException::readOnly);
    ar << static_cast<int>(m_nKind);
}

void CEsElement::WriteEnd(CArchive& ar)
{
    if (ar.IsLoading()) AfxThrowArchiveException(CArchiveException::readOnly);
    // -1 stands where the next child's kind would be, so it can't double as a kind number.
    ar << -1;
}

void CEsElement::SerializeFields(CArchive&) {}

// Reads what follows the kind. The fields must come before the children, in the order Serialize
// writes them.
void CEsElement::ReadBody(CArchive& ar, int depth)
{
    SerializeFields(ar);
    ReadChildren(ar, depth);
}

void CEsElement::ReadChildren(CArchive& ar, int depth)
{
    // Reading recurses once per nesting level, so the limit keeps a deeply nested or damaged
    // archive from exhausting the stack.
    if (depth >= kMaxDepth) AfxThrowUserException();
    for (;;) {
        int kind = 0;
        ar >> kind;
        if (kind == -1) return;
        std::unique_ptr<CEsElement> child(Create(kind));
        // The length of an unknown kind's fields can't be known, so there is no way to skip it and
        // the whole read is given up.
        if (!child) AfxThrowUserException();
        // Owned by the list before its body is read, so a failed read frees it
        // with the rest of the tree.
        m_children.push_back(child.get());
        // The child is released only after push_back has succeeded, so the unique_ptr still frees
        // it if the list cannot grow.
        child.release()->ReadBody(ar, depth + 1);
    }
}

// Drops the children and any run in progress. The element keeps its kind, and a node keeps its
// parameters too.
HRESULT CEsElement::Clear()
{
    DeleteChildren();
    VariantClear(&m_value);
    m_nRunState = -1;
    m_cursor = npos;
    return S_OK;
}

HRESULT CEsElement::Execute(SEsContext* context) { return RunSequence(context); }

// Runs the children in order and keeps its place between calls. State -1 means not started, 0
// running and 1 finished; an empty list goes straight to 1. Jumps and waits leave early, while
// other results, failures among them, move on to the next child.
HRESULT CEsElement::RunSequence(SEsContext* context)
{
    if (m_nRunState == -1) {
        VariantClear(&m_value);
        m_cursor = 0;
        m_nRunState = m_children.empty() ? 1 : 0;
    }
    while (m_nRunState == 0) {
        if (m_cursor >= m_children.size()) {
            m_nRunState = 1;
            break;
        }
        CEsElement* child = m_children[m_cursor];
        const HRESULT hr = ExecuteChild(context, child);
        if (hr == ES_S_JUMP) {
            // A jump's target travels in m_value. Copying it at each level takes it from the jump
            // up to the event, and the reset to -1 makes a later run start from the first child.
            VariantCopy(&m_value, &child->m_value);
            m_nRunState = -1;
            return ES_S_JUMP;
        }
        // State and cursor stay as they are, so the next call executes this same child again
        // instead of starting over.
        if (hr == ES_S_WAIT) return hr;
        if (++m_cursor >= m_children.size()) m_nRunState = 1;
    }
    m_nRunState = -1;
    // A finished sequence leaves no value. Callers that produce one, such as a step or a property
    // read, must set it after this returns.
    VariantClear(&m_value);
    return S_OK;
}

// Pairs Indent with Unindent around the child's run, so trace lines are nested like the tree. The
// pairing holds for waits and jumps too, because those are ordinary return values.
HRESULT CEsElement::ExecuteChild(SEsContext* context, CEsElement* child)
{
    IEsTracer* tracer = context ? context->tracer : nullptr;
    if (tracer) tracer->Indent();
    const HRESULT hr = child->Execute(context);
    if (tracer) tracer->Unindent();
    return hr;
}

void CEsElement::TraceLine(SEsContext* context, LPCSTR format, ...)
{
    if (!context || !context->tracer) return;
    va_list args;
    va_start(args, format);
    TraceArgs(context->tracer, format, args);
    va_end(args);
}

void CEsElement::TraceTo(IEsTracer* tracer, LPCSTR format, ...)
{
    if (!tracer) return;
    va_list args;
    va_start(args, format);
    TraceArgs(tracer, format, args);
    va_end(args);
}

// Finds the first child at or after from that is of the given kind, or, with wanted false, of a
// different kind. For an integer followed by two cases, searching for eType_Case gives 1 and
// searching for anything else gives 0.
std::size_t CEsElement::FindChild(std::size_t from, int kind, bool wanted) const
{
    for (std::size_t i = from; i < m_children.size(); ++i)
        if ((m_children[i]->m_nKind == kind) == wanted) return i;
    return npos;
}

// Success and failure children are branches, and everything else counts as an operand. Branches
// may therefore stand before, between or after the operands.
std::size_t CEsElement::FindOperand(std::size_t from) const
{
    for (std::size_t i = from; i < m_children.size(); ++i) {
        const int kind = m_children[i]->m_nKind;
        if (kind != eType_Success && kind != eType_Failure) return i;
    }
    return npos;
}

// Walks the tree and stops at the first child that returns a failure. The overrides below send
// their findings to the tracer without changing the result, so S_OK doesn't mean that nothing was
// reported.
HRESULT CEsElement::Check(IEsTracer* tracer)
{
    for (CEsElement* child : m_children)
        if (FAILED(child->Check(tracer))) return E_FAIL;
    return S_OK;
}

// Hands out a copy that the caller must clear. The target must be initialized beforehand, because
// VariantCopy releases its old content.
HRESULT CEsElement::GetValue(VARIANT* value)
{
    if (!value) return E_INVALIDARG;
    return VariantCopy(value, &m_value);
}

HRESULT CEsElement::GetPropertyCount(LONG* count)
{
    if (!count) return E_INVALIDARG;
    *count = 1 + ExtraPropertyCount();
    return S_OK;
}

HRESULT CEsElement::GetPropertyName(LONG index, VARIANT* name)
{
    // Index 0 is "Type" and the extra properties follow it, so the upper bound is inclusive: with
    // two extras, 0 to 2 are valid.
    if (!name || index < 0 || index > ExtraPropertyCount()) return E_INVALIDARG;
    return SetString(name, index == 0 ? "Type" : ExtraPropertyName(static_cast<int>(index) - 1));
}

HRESULT CEsElement::GetProperty(LONG index, VARIANT* value)
{
    if (!value || index < 0 || index > ExtraPropertyCount()) return E_INVALIDARG;
    if (index == 0) return SetString(value, GetKindName(m_nKind));
    return GetExtraProperty(static_cast<int>(index) - 1, value);
}

HRESULT CEsElement::SetProperty(LONG index, const VARIANT* value)
{
    if (!value || index < 0 || index > ExtraPropertyCount()) return E_INVALIDARG;
    // The kind is fixed when the element is constructed. Writing "Type" is accepted and ignored,
    // so a caller may write back the full set of properties it has read.
    if (index == 0) return S_OK;
    return SetExtraProperty(static_cast<int>(index) - 1, value);
}

LPCSTR CEsElement::ExtraPropertyName(int) const { return ""; }
HRESULT CEsElement::GetExtraProperty(int, VARIANT*) { return E_INVALIDARG; }
HRESULT CEsElement::SetExtraProperty(int, const VARIANT*) { return E_INVALIDARG; }

// ---------------------------------------------------------------------------
// CEsNode

CEsNode::CEsNode(int kind, int paramCount, LONG param1) : CEsElement(kind), m_nParamCount(paramCount)
{
    m_nParam[0] = param1;
}

HRESULT CEsNode::Clear()
{
    CEsElement::Clear();
    m_enumPos = 0;
    return S_OK;
}

// The copy starts at this node's current position and then moves independently. It enumerates the
// children's values and is not a second script node.
HRESULT CEsNode::Clone(IEsValueEnum** copy)
{
    if (!copy) return E_INVALIDARG;
    *copy = new (std::nothrow) CEsValueListEnum(m_children, m_enumPos);
    return *copy ? S_OK : E_OUTOFMEMORY;
}

// m_enumPos is separate from the run cursor, so enumerating the values doesn't disturb a script
// that is waiting.
HRESULT CEsNode::Next(ULONG count, VARIANT* values, ULONG* fetched)
{
    return CEsValueListEnum::NextOf(m_children, m_enumPos, count, values, fetched);
}

HRESULT CEsNode::Reset()
{
    m_enumPos = 0;
    return S_OK;
}

HRESULT CEsNode::Skip(ULONG count) { return CEsValueListEnum::SkipOf(m_children.size(), m_enumPos, count); }

// Saves the first m_nParamCount parameters as ints. The count comes from the class's constructor
// and isn't stored, so changing it for a class changes the archive layout.
void CEsNode::SerializeFields(CArchive& ar)
{
    for (int i = 0; i < m_nParamCount; ++i) {
        if (ar.IsLoading()) {
            int v = 0;
            ar >> v;
            m_nParam[i] = v;
        } else {
            ar << static_cast<int>(m_nParam[i]);
        }
    }
}

int CEsNode::ExtraPropertyCount() const { return m_nParamCount; }

LPCSTR CEsNode::ExtraPropertyName(int index) const
{
    const char* name = (m_nKind >= 0 && m_nKind < kKindCount && index >= 0 && index < 2)
                           ? kKindProperties[m_nKind].names[index]
                           : nullptr;
    return name ? name : "";
}

HRESULT CEsNode::GetExtraProperty(int index, VARIANT* value)
{
    if (index < 0 || index >= m_nParamCount) return E_INVALIDARG;
    return SetInteger(value, m_nParam[index]);
}

HRESULT CEsNode::SetExtraProperty(int index, const VARIANT* value)
{
    if (index < 0 || index >= m_nParamCount) return E_INVALIDARG;
    // Takes the low 32 bits whatever the tag says, without converting. An integer value arrives
    // intact, but a VT_R4 of 1.0 would be stored as its bit pattern, 1065353216.
    m_nParam[index] = LowDatum(*value);
    return S_OK;
}

// ---------------------------------------------------------------------------
// Literals

CEsLiteral::CEsLiteral(int kind, VARTYPE vt) : CEsNode(kind, 0, 0), m_vt(vt)
{
    VARIANT empty;
    VariantInit(&empty);
    // Converting an empty VARIANT gives the type's zero value: False, 0, 0.0 or an empty string. A
    // new literal thus has a typed value before anything is loaded or set.
    VariantChangeType(&m_value, &empty, 0, vt);
}

LPCSTR CEsLiteral::ExtraPropertyName(int) const { return "Value"; }

HRESULT CEsLiteral::GetExtraProperty(int, VARIANT* value) { return VariantCopy(value, &m_value); }

// The value keeps the caller's tag and is not converted to m_vt. Code that reads m_value can't
// assume the literal's own type, so the string methods test for VT_BSTR first.
HRESULT CEsLiteral::SetExtraProperty(int, const VARIANT* value) { return VariantCopy(&m_value, value); }

CEsBoolean::CEsBoolean() : CEsLiteral(eType_Boolean, VT_BOOL) {}

void CEsBoolean::SerializeFields(CArchive& ar)
{
    if (ar.IsLoading()) {
        short stored = 0;
        ar >> stored;
        VARIANT read;
        VariantInit(&read);
        read.vt = VT_I2;
        read.iVal = stored;
        // Going through VT_I2 normalizes the stored number, since a nonzero value becomes
        // VARIANT_TRUE. A stored 1 is loaded as -1 and is written back as -1.
        VariantChangeType(&m_value, &read, 0, VT_BOOL);
    } else {
        ar << static_cast<short>(static_cast<ULONGLONG>(m_value.llVal) & 0xFFFF);
    }
}

// A literal's value is already in m_value, so running it just writes a trace line, and the parent
// then reads the value. This holds for the four literal kinds.
HRESULT CEsBoolean::Execute(SEsContext* context)
{
    TraceLine(context, "Boolean : Value = %s", (m_value.llVal & 0xFFFF) != 0 ? "True" : "False");
    return S_OK;
}

CEsInteger::CEsInteger() : CEsLiteral(eType_Integer, VT_I4) {}

void CEsInteger::SerializeFields(CArchive& ar)
{
    if (ar.IsLoading()) {
        int stored = 0;
        ar >> stored;
        // The old value is released before the tag is overwritten; a string set through
        // SetExtraProperty would otherwise leak.
        VariantClear(&m_value);
        m_value.vt = VT_I4;
        m_value.lVal = stored;
    } else {
        ar << static_cast<int>(LowDatum(m_value));
    }
}

HRESULT CEsInteger::Execute(SEsContext* context)
{
    TraceLine(context, "Integer : Value = %d", static_cast<int>(LowDatum(m_value)));
    return S_OK;
}

CEsReal::CEsReal() : CEsLiteral(eType_Real, VT_R4) {}

void CEsReal::SerializeFields(CArchive& ar)
{
    if (ar.IsLoading()) {
        float stored = 0.0f;
        ar >> stored;
        VariantClear(&m_value);
        m_value.vt = VT_R4;
        m_value.fltVal = stored;
    } else {
        const LONG bits = LowDatum(m_value);
        float f;
        // Copies the bits instead of converting the number: 0x3F800000 comes out as 1.0, where a
        // cast would give 1065353216.0.
        std::memcpy(&f, &bits, sizeof f);
        ar << f;
    }
}

HRESULT CEsReal::Execute(SEsContext* context)
{
    const LONG bits = LowDatum(m_value);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    TraceLine(context, "Real : Value = %f", static_cast<double>(f));
    return S_OK;
}

CEsString::CEsString() : CEsLiteral(eType_String, VT_BSTR) {}

void CEsString::SerializeFields(CArchive& ar)
{
    if (ar.IsLoading()) {
        CString text;
        ar >> text;
        // The new string is allocated before the old value is cleared, so a failed allocation
        // throws with the element unchanged. The explicit length keeps embedded zero characters.
        BSTR copy = SysAllocStringLen(text.GetString(), static_cast<UINT>(text.GetLength()));
        if (!copy) AfxThrowMemoryException();
        VariantClear(&m_value);
        m_value.vt = VT_BSTR;
        m_value.bstrVal = copy;
    } else {
        // A value of another type, or a null string pointer, is written as an empty string, so the
        // archive layout stays the same.
        const UINT n = m_value.vt == VT_BSTR ? SysStringLen(m_value.bstrVal) : 0;
        ar << CString(std::u16string_view(n ? m_value.bstrVal : u"", n));
    }
}

HRESULT CEsString::Execute(SEsContext* context)
{
    // The tracer is tested here as well as in TraceLine, because the argument is evaluated before
    // the call and would cost a conversion even with tracing off.
    if (context && context->tracer) TraceLine(context, "String : Value = \"%s\"", AnsiText(m_value).c_str());
    return S_OK;
}

// ---------------------------------------------------------------------------
// Member elements

CEsMemberElement::CEsMemberElement(int kind) : CEsNode(kind, 2, 0) {}

// The class id is a position in the context's class list: id 2 skips two entries and fetches the
// third. The enumerator is shared through the context, so it has to be rewound before each lookup.
HRESULT CEsMemberElement::FindClass(SEsContext* context, IEsClass** found) const
{
    *found = nullptr;
    IEsClassEnum* classes = context ? context->classes : nullptr;
    if (!classes) return E_INVALIDARG;
    HRESULT hr = classes->Reset();
    if (FAILED(hr)) return hr;
    // A negative id names no class either.
    if (m_nParam[0] < 0) return E_INVALIDARG;
    // The id must be known not to be negative here, since -1 would turn into a skip of 4294967295.
    // Skipping past the end may return S_FALSE, which isn't a failure code, so the fetched count
    // below catches that case.
    hr = classes->Skip(static_cast<ULONG>(m_nParam[0]));
    if (FAILED(hr)) return hr;
    IEsClass* next = nullptr;
    ULONG fetched = 0;
    hr = classes->Next(1, &next, &fetched);
    if (FAILED(hr)) return hr;
    // An id past the registered classes.
    if (fetched != 1 || !next) return E_INVALIDARG;
    *found = next;
    return S_OK;
}

CEsPropertyGet::CEsPropertyGet() : CEsMemberElement(eType_PropertyGet) {}

HRESULT CEsPropertyGet::Execute(SEsContext* context)
{
    TraceLine(context, "Property Get : Class = %d, Property = %d", m_nParam[0], m_nParam[1]);
    HRESULT hr = RunSequence(context);
    if (FAILED(hr)) return hr;
    IEsClass* commands = nullptr;
    hr = FindClass(context, &commands);
    if (FAILED(hr)) return hr;
    // The class writes straight into m_value, after RunSequence has cleared it. The parent reads
    // the property from there.
    hr = commands->GetProperty(m_nParam[1], &m_value);
    // Other success codes are folded into S_OK, because parents give S_FALSE and the wait and jump
    // codes meanings of their own.
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CEsPropertyGet::Check(IEsTracer* tracer)
{
    TraceTo(tracer, "Property Get : Class = %d, Property = %d", m_nParam[0], m_nParam[1]);
    // Children are reported but the check goes on, so one pass can list the findings of the whole
    // tree.
    if (!m_children.empty()) TraceTo(tracer, "%s", kGetHasChild);
    return CEsMemberElement::Check(tracer);
}

CEsPropertySet::CEsPropertySet() : CEsMemberElement(eType_PropertySet) {}

HRESULT CEsPropertySet::Execute(SEsContext* context)
{
    TraceLine(context, "Property Set : Class = %d, Property = %d", m_nParam[0], m_nParam[1]);
    HRESULT hr = RunSequence(context);
    if (FAILED(hr)) return hr;
    IEsClass* commands = nullptr;
    hr = FindClass(context, &commands);
    if (FAILED(hr)) return hr;
    VARIANT value;
    VariantInit(&value);
    ULONG fetched = 0;
    Next(1, &value, &fetched);
    hr = commands->SetProperty(m_nParam[1], &value);
    // Releases the copy that Next made. This comes before the result is tested, so a failing
    // SetProperty frees it as well.
    VariantClear(&value);
    if (FAILED(hr)) return hr;
    m_nRunState = -1;
    return S_OK;
}

HRESULT CEsPropertySet::Check(IEsTracer* tracer)
{
    TraceTo(tracer, "Property Set : Class = %d, Property = %d", m_nParam[0], m_nParam[1]);
    if (m_children.empty())
        TraceTo(tracer, "%s", kSetHasNoChild);
    else if (m_children.size() >= 2)
        TraceTo(tracer, "%s", kSetHasChildren);
    return CEsMemberElement::Check(tracer);
}

CEsMethod::CEsMethod() : CEsMemberElement(eType_Method) {}

// Runs the children, passes their values as arguments and keeps the result in m_value. If the
// command doesn't finish at once, state 1 marks it as pending, and the next Execute collects the
// answer without invoking it again.
HRESULT CEsMethod::Execute(SEsContext* context)
{
    TraceLine(context, "Method Invoke : Class = %d, Method = %d", m_nParam[0], m_nParam[1]);
    if (m_nRunState == 1) {
        // Resumed: the value the waiting command was resumed with.
        if (context) VariantCopy(&m_value, &context->exchange);
        m_nRunState = -1;
        return S_OK;
    }
    RunSequence(context);
    IEsClass* commands = nullptr;
    HRESULT hr = FindClass(context, &commands);
    if (FAILED(hr)) {
        m_nRunState = -1;
        return hr;
    }
    const ULONG count = static_cast<ULONG>(m_children.size());
    std::vector<VARIANT> args(count);
    // Rewinds the node's own enumerator so that the arguments start with the first child. Without
    // this, a second call would begin where the last one ended and pass empty values.
    Reset();
    ULONG fetched = 0;
    if (count) Next(count, args.data(), &fetched);
    hr = commands->Invoke(m_nParam[1], static_cast<LONG>(count), count ? args.data() : nullptr, &m_value);
    // Next made copies, so they are released here on both the finished and the waiting path. The
    // command has to copy whatever it needs after returning.
    for (VARIANT& arg : args) VariantClear(&arg);
    // S_FALSE from the command means it is still working. ES_S_WAIT makes the parents keep their
    // cursors, so the next run comes back to this element and takes the resumed branch above.
    if (hr == S_FALSE) {
        m_nRunState = 1;
        return ES_S_WAIT;
    }
    m_nRunState = -1;
    return S_OK;
}

// ---------------------------------------------------------------------------
// Logical operations and comparisons

CEsLogical::CEsLogical() : CEsNode(eType_Logical, 1, -1) {}

// Combines the truth of its operands, then runs the matching success or failure child. Each
// operand is run even when the result is already settled, so their side effects don't depend on
// earlier ones. The result stays in m_value, where an enclosing operation can use it.
HRESULT CEsLogical::Execute(SEsContext* context)
{
    const LONG op = m_nParam[0];
    TraceLine(context, "Logical : Operation = %s", op == 0 ? "And" : (op == 1 ? "Or" : ""));
    if (m_nRunState == -1) {
        if (op != 0 && op != 1) return E_FAIL;
        const std::size_t first = FindOperand(0);
        if (first == npos) return E_FAIL;
        // Starts from the value that changes nothing: True for And, False for Or. And over True,
        // False goes True, True, False and then picks the failure branch.
        SetBoolean(&m_value, op == 0);
        m_cursor = first;
        m_nRunState = 0;
    }
    while (m_nRunState == 0 && m_cursor < m_children.size()) {
        CEsElement* child = m_children[m_cursor];
        const int kind = child->GetKind();
        // Noted before the child runs, so that a completed branch ends the loop and isn't folded
        // into the result as another operand.
        const bool branch = kind == eType_Success || kind == eType_Failure;
        const HRESULT hr = ExecuteChild(context, child);
        if (hr == ES_S_JUMP) {
            VariantCopy(&m_value, &child->PeekValue());
            m_nRunState = -1;
            return ES_S_JUMP;
        }
        // The state stays 0 and m_value keeps the partial result, so the resumed call carries on
        // with the operands that remain.
        if (hr == ES_S_WAIT) return hr;
        if (hr != S_OK || branch) break;
        // A string counts by its pointer, which is set; other values by the
        // low 16 bits of their datum.
        const VARIANT& v = child->PeekValue();
        const bool truth = v.vt == VT_BSTR ? v.bstrVal != nullptr : (v.llVal & 0xFFFF) != 0;
        const bool now = (m_value.boolVal != 0);
        SetBoolean(&m_value, op == 0 ? (now && truth) : (now || truth));
        const std::size_t next = FindOperand(m_cursor + 1);
        if (next != npos) {
            m_cursor = next;
            continue;
        }
        // The operands are used up, so the cursor moves to the branch and the loop runs it next.
        // Without such a child the operation still ends normally, with its result in m_value.
        m_cursor = FindChild(0, m_value.boolVal ? eType_Success : eType_Failure, true);
        if (m_cursor == npos) break;
    }
    m_nRunState = -1;
    return S_OK;
}

CEsComparison::CEsComparison() : CEsNode(eType_Comparison, 1, -1)
{
    VariantInit(&m_leftValue);
    VariantInit(&m_rightValue);
}

CEsComparison::~CEsComparison()
{
    VariantClear(&m_leftValue);
    VariantClear(&m_rightValue);
}

HRESULT CEsComparison::Clear()
{
    CEsNode::Clear();
    VariantClear(&m_leftValue);
    VariantClear(&m_rightValue);
    // The indexes refer to children that have just been deleted, so they are dropped too.
    m_left = m_right = npos;
    return S_OK;
}

LPCSTR CEsComparison::OperationName(LONG operation)
{
    static constexpr const char* kNames[] = {"Equality",  "Not Equality",     "Greater Than",
                                             "Less Than", "Greater Equality", "Less Equality"};
    return operation >= 0 && operation < 6 ? kNames[operation] : "";
}

// Operations 0 to 5 follow the order of the names in OperationName, and other numbers fail. With
// left 3 and right 5, VarCmp reports less than, so operations 1, 3 and 5 are true.
HRESULT CEsComparison::Compare(LONG operation, const VARIANT& left, const VARIANT& right, bool& result)
{
    if (operation < 0 || operation > 5) return E_FAIL;
    // VarCmp has a separate result for null operands that is neither equal, less nor greater. Two
    // nulls are therefore settled here as equal, which makes 0, 4 and 5 true. With a single null,
    // just "Not Equality" holds.
    if (left.vt == VT_NULL && right.vt == VT_NULL) {
        result = operation == 0 || operation == 4 || operation == 5;
        return S_OK;
    }
    const HRESULT c = VarCmp(&left, &right, GetUserDefaultLCID(), 0);
    switch (operation) {
    case 0: result = c == VARCMP_EQ; break;
    case 1: result = c != VARCMP_EQ; break;
    case 2: result = c == VARCMP_GT; break;
    case 3: result = c == VARCMP_LT; break;
    case 4: result = c == VARCMP_GT || c == VARCMP_EQ; break;
    default: result = c == VARCMP_LT || c == VARCMP_EQ; break;
    }
    return S_OK;
}

// Runs the left operand, the right operand and then the branch that fits, using the cursor to tell
// them apart. Both operand positions are found before anything runs, so a comparison with fewer
// than two operands fails without side effects.
HRESULT CEsComparison::Execute(SEsContext* context)
{
    const LONG op = m_nParam[0];
    TraceLine(context, "Comparison : Operation = %s", OperationName(op));
    if (m_nRunState == -1) {
        VariantClear(&m_value);
        m_left = FindOperand(0);
        m_right = m_left == npos ? npos : FindOperand(m_left + 1);
        if (m_left == npos || m_right == npos) return E_FAIL;
        m_cursor = m_left;
        m_nRunState = 0;
    }
    while (m_nRunState == 0 && m_cursor < m_children.size()) {
        CEsElement* child = m_children[m_cursor];
        const HRESULT hr = ExecuteChild(context, child);
        if (hr == ES_S_JUMP) {
            VariantCopy(&m_value, &child->PeekValue());
            m_nRunState = -1;
            return ES_S_JUMP;
        }
        if (hr == ES_S_WAIT) return hr;
        if (hr != S_OK) break;
        if (m_cursor == m_left) {
            // The left value is kept in a member rather than a local, so it survives if the right
            // operand has to wait and Execute is entered again.
            VariantCopy(&m_leftValue, &child->PeekValue());
            m_cursor = m_right;
            continue;
        }
        if (m_cursor != m_right) break;  // the branch has run
        VariantCopy(&m_rightValue, &child->PeekValue());
        bool result = false;
        if (FAILED(Compare(op, m_leftValue, m_rightValue, result))) {
            m_nRunState = -1;
            return E_FAIL;
        }
        SetBoolean(&m_value, result);
        m_cursor = FindChild(0, result ? eType_Success : eType_Failure, true);
        if (m_cursor == npos) break;
    }
    m_nRunState = -1;
    return S_OK;
}

// ---------------------------------------------------------------------------
// Branches, switches and cases

CEsSuccess::CEsSuccess() : CEsNode(eType_Success, 0, 0) {}

HRESULT CEsSuccess::Execute(SEsContext* context)
{
    TraceLine(context, "Success");
    // The branch's result is passed on unchanged, so a jump or wait inside it reaches the
    // enclosing operation.
    return RunSequence(context);
}

CEsFailure::CEsFailure() : CEsNode(eType_Failure, 0, 0) {}

HRESULT CEsFailure::Execute(SEsContext* context)
{
    TraceLine(context, "Failure");
    return RunSequence(context);
}

CEsSwitch::CEsSwitch() : CEsNode(eType_Switch, 0, 0) {}

// Evaluates the first child that isn't a case, publishes its value in the context's exchange and
// tries the cases in order. For the value 2 with cases 1 and 2, the first returns S_FALSE and the
// second runs and ends the switch.
HRESULT CEsSwitch::Execute(SEsContext* context)
{
    TraceLine(context, "Switch");
    if (m_nRunState == -1) {
        VariantClear(&m_value);
        m_cursor = FindChild(0, eType_Case, false);
        // Without an expression there is nothing to choose by.
        if (m_cursor == npos) return S_OK;
        m_nRunState = 0;
    }
    while (m_nRunState == 0 && m_cursor < m_children.size()) {
        CEsElement* child = m_children[m_cursor];
        const bool isCase = child->GetKind() == eType_Case;
        const HRESULT hr = ExecuteChild(context, child);
        if (hr == ES_S_JUMP) {
            VariantCopy(&m_value, &child->PeekValue());
            m_nRunState = -1;
            return ES_S_JUMP;
        }
        if (hr == ES_S_WAIT) return hr;
        if (!isCase) {
            if (hr != S_OK) break;
            // The cases read the value from here, so it must be in place before the first of them
            // runs.
            if (context) VariantCopy(&context->exchange, &child->PeekValue());
            m_cursor = FindChild(0, eType_Case, true);
            if (m_cursor == npos) break;
            continue;
        }
        if (hr != S_FALSE) break;  // that case matched and ran, or failed
        m_cursor = FindChild(m_cursor + 1, eType_Case, true);
        if (m_cursor == npos) break;
    }
    m_nRunState = -1;
    VariantClear(&m_value);
    return S_OK;
}

CEsCase::CEsCase() : CEsNode(eType_Case, 0, 0) {}

HRESULT CEsCase::Clear()
{
    CEsNode::Clear();
    // The label index belongs to the children just deleted, so the next run must look it up again.
    m_label = npos;
    return S_OK;
}

// The first child that isn't a success element is the label, and the first success child is the
// body. S_FALSE tells the switch to try the next case; S_OK tells it to stop.
HRESULT CEsCase::Execute(SEsContext* context)
{
    TraceLine(context, "Switch");
    if (m_nRunState == -1) {
        VariantClear(&m_value);
        m_label = FindChild(0, eType_Success, false);
        // Without a label the case has nothing to match.
        if (m_label == npos) return S_OK;
        m_cursor = m_label;
        m_nRunState = 0;
    }
    while (m_nRunState == 0 && m_cursor < m_children.size()) {
        CEsElement* child = m_children[m_cursor];
        const HRESULT hr = ExecuteChild(context, child);
        if (hr == ES_S_JUMP) {
            VariantCopy(&m_value, &child->PeekValue());
            m_nRunState = -1;
            return ES_S_JUMP;
        }
        if (hr == ES_S_WAIT) return hr;
        // The cursor differs from the label once the body has run, and this ends the case. For the
        // label itself, execution goes on to the comparison.
        if (hr != S_OK || m_cursor != m_label) break;
        VARIANT none;
        VariantInit(&none);
        bool equal = false;
        // Operation 0 is equality. The exchange still holds the value the switch stored, unless
        // running the label replaced it.
        CEsComparison::Compare(0, child->PeekValue(), context ? context->exchange : none, equal);
        // Not this case: it stays at its label.
        if (!equal) return S_FALSE;
        m_cursor = FindChild(0, eType_Success, true);
        if (m_cursor == npos) break;
    }
    m_nRunState = -1;
    return S_OK;
}

// ---------------------------------------------------------------------------
// Events, steps and jumps

CEsEvent::CEsEvent() : CEsNode(eType_Event, 1, -1) {}

HRESULT CEsEvent::Clear()
{
    CEsNode::Clear();
    m_current = npos;
    return S_OK;
}

// Steps are found by number, not by position, so their order among the children is free. If two
// share a number, the first one is used. The parameter is read after the kind test has confirmed a
// step.
std::size_t CEsEvent::FindStep(LONG number) const
{
    for (std::size_t i = 0; i < m_children.size(); ++i) {
        const auto* step = static_cast<const CEsNode*>(m_children[i]);
        if (m_children[i]->GetKind() == eType_Step && step->GetParam1() == number) return i;
    }
    return npos;
}

// Runs the current step and follows its jumps within the same call. The first run starts at step
// 0. The current step is kept after it completes, so the next call runs that step again until a
// jump or Clear changes it.
HRESULT CEsEvent::Execute(SEsContext* context)
{
    TraceLine(context, "Event : ID = %d", m_nParam[0]);
    if (m_current == npos) m_current = FindStep(0);
    for (int jumps = 0;; ++jumps) {
        // The jump limit stops steps that jump to each other from looping here forever. A target
        // without a matching step gives npos, so it fails here as well, and the next call starts
        // over at step 0.
        if (m_current == npos || m_current >= m_children.size() || jumps > kMaxJumpsPerRun) return E_FAIL;
        CEsElement* step = m_children[m_current];
        const HRESULT hr = ExecuteChild(context, step);
        if (hr == S_OK) {
            VariantCopy(&m_value, &step->PeekValue());
            return S_OK;
        }
        if (hr == ES_S_WAIT) return hr;
        if (hr != ES_S_JUMP) return S_OK;
        VARIANT target;
        VariantInit(&target);
        // The target has come up from the jump through the step's m_value. With To = 3,
        // FindStep(3) picks the next step and the loop runs it immediately.
        m_current = SUCCEEDED(VariantChangeType(&target, &step->PeekValue(), 0, VT_I4)) ? FindStep(target.lVal) : npos;
        VariantClear(&target);
    }
}

CEsStep::CEsStep() : CEsNode(eType_Step, 1, -1) {}

HRESULT CEsStep::Execute(SEsContext* context)
{
    TraceLine(context, "Step : Number = %d", m_nParam[0]);
    const HRESULT hr = RunSequence(context);
    // Leaves before the step writes its own number, which would otherwise overwrite the jump
    // target the event is about to read.
    if (hr == ES_S_JUMP || hr == ES_S_WAIT) return hr;
    // A completed step reports its number as its value, and the event copies that, so after a run
    // the event's value names the step that finished.
    SetInteger(&m_value, m_nParam[0]);
    m_nRunState = -1;
    return S_OK;
}

CEsJump::CEsJump() : CEsNode(eType_Jump, 1, -1) {}

// Stores the target as the element's value and lets ES_S_JUMP unwind the sequences above it.
// Children of a jump aren't run, which is why Check reports them.
HRESULT CEsJump::Execute(SEsContext* context)
{
    TraceLine(context, "Jump : To = %d", m_nParam[0]);
    SetInteger(&m_value, m_nParam[0]);
    return ES_S_JUMP;
}

HRESULT CEsJump::Check(IEsTracer* tracer)
{
    TraceTo(tracer, "Jump : To = %d", m_nParam[0]);
    if (!m_children.empty()) TraceTo(tracer, "%s", kJumpHasChild);
    return CEsNode::Check(tracer);
}
