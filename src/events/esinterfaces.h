// The interfaces of the event scripts: elements and their properties, the
// enumerators over values and command classes, command classes, the trace
// sink, and the player's control and loading. Every operation answers a
// result code; besides the usual ones two success codes travel up the tree
// while a script is evaluated (ES_S_JUMP, ES_S_WAIT).
#pragma once

#include "win32/oleauto.h"
#include "win32/windef.h"

// A jump is travelling up the tree; the returning element's value is the
// 32-bit target step number.
#define ES_S_JUMP ((HRESULT)0x00040200L)
// The script waits; every element on the path keeps its state and is entered
// again on the next run.
#define ES_S_WAIT ((HRESULT)0x00040201L)

class IEsClass;
class IEsClassEnum;
class IEsTracer;

// What every evaluation gets, made afresh for each run of the player.
struct SEsContext {
    // The registered command classes (none: a method or property element
    // cannot find its class).
    IEsClassEnum* classes = nullptr;
    // Trace sink; none: nothing is traced.
    IEsTracer* tracer = nullptr;
    // Empty when a run starts; carries the resume value into the resumed
    // element and a switch's value to its cases.
    VARIANT exchange{};
};

class IEsElement {
public:
    // Deletes every child and resets the value and the evaluation state.
    virtual HRESULT Clear() = 0;
    virtual HRESULT Execute(SEsContext* context) = 0;
    // Validates the element and its children, reporting to the sink.
    virtual HRESULT Check(IEsTracer* tracer) = 0;
    // Copies the element's value into the caller's value.
    virtual HRESULT GetValue(VARIANT* value) = 0;

protected:
    ~IEsElement() = default;
};

// An element's parameters by index, for a tool that lists and edits them.
class IEsProperty {
public:
    virtual HRESULT GetPropertyCount(LONG* count) = 0;
    virtual HRESULT GetPropertyName(LONG index, VARIANT* name) = 0;
    virtual HRESULT GetProperty(LONG index, VARIANT* value) = 0;
    virtual HRESULT SetProperty(LONG index, const VARIANT* value) = 0;

protected:
    ~IEsProperty() = default;
};

// The values of an element's children in order. Enumerators made by Clone
// belong to the caller.
class IEsValueEnum {
public:
    virtual ~IEsValueEnum() = default;
    virtual HRESULT Clone(IEsValueEnum** copy) = 0;
    // Up to count copies of the next values (each slot emptied first);
    // S_FALSE when fewer were left.
    virtual HRESULT Next(ULONG count, VARIANT* values, ULONG* fetched) = 0;
    virtual HRESULT Reset() = 0;
    // S_FALSE, with the cursor at the end, when that passes the end.
    virtual HRESULT Skip(ULONG count) = 0;
};

// A command class: the script reaches it by its position in the player's
// class list. Invoke answers S_FALSE to make the script wait.
class IEsClass {
public:
    virtual HRESULT GetProperty(LONG property, VARIANT* value) = 0;
    virtual HRESULT SetProperty(LONG property, const VARIANT* value) = 0;
    virtual HRESULT Invoke(LONG method, LONG argCount, VARIANT* args, VARIANT* result) = 0;

protected:
    ~IEsClass() = default;
};

// The registered command classes in order, as IEsValueEnum does for values.
class IEsClassEnum {
public:
    virtual ~IEsClassEnum() = default;
    virtual HRESULT Clone(IEsClassEnum** copy) = 0;
    virtual HRESULT Next(ULONG count, IEsClass** classes, ULONG* fetched) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Skip(ULONG count) = 0;
};

// Where the player reports what it evaluates: one 8-bit line per element,
// one level deeper for each nested element. The player ignores the codes.
class IEsTracer {
public:
    virtual HRESULT Trace(LPCSTR line) = 0;
    // Not called by the player.
    virtual HRESULT Reserved() = 0;
    virtual HRESULT Indent() = 0;
    virtual HRESULT Unindent() = 0;

protected:
    ~IEsTracer() = default;
};

// Player control.
class IEsController {
public:
    virtual HRESULT Run() = 0;
    virtual HRESULT Check() = 0;
    virtual HRESULT Resume(const VARIANT* value) = 0;
    virtual HRESULT AddClass(IEsClass* commands) = 0;
    virtual HRESULT SetTracer(IEsTracer* tracer) = 0;
    // The owner's hooks, called in the order prepare, begin, end, finish.
    virtual HRESULT OnPrepare() = 0;
    virtual HRESULT OnFinish() = 0;
    virtual HRESULT OnBegin() = 0;
    virtual HRESULT OnEnd() = 0;

protected:
    ~IEsController() = default;
};

// Reading a script: a byte range of a file, or a whole file.
class IEsLoader {
public:
    virtual HRESULT LoadRange(LPCSTR path, DWORD offset, DWORD length) = 0;
    virtual HRESULT LoadFile(LPCSTR path) = 0;

protected:
    ~IEsLoader() = default;
};
