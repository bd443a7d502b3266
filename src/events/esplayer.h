// The script player: holds the element tree of one event script, reads it
// from a file, and evaluates it a piece at a time, once per frame. The
// player's children are the script's events; only the first is run. Command
// classes register with it and are reached by their position in its class
// list (the class id, from 0).
//
// Run states: -1 idle, 0 to prepare, 1 to begin, 2 running the event, 3 to
// end, 4 to finish; the owner's hooks are called on the way (prepare, begin,
// end, finish). Wait states: 0 not waiting, 1 waiting for Resume, 2 resumed
// (the resume value is stored as the player's value); -1 after Clear.
#pragma once

#include <vector>

#include "events/eselement.h"

// The registered command classes, in order, with an enumerator cursor.
class CEsClassList : public IEsClassEnum {
public:
    HRESULT Clone(IEsClassEnum** copy) override;
    HRESULT Next(ULONG count, IEsClass** classes, ULONG* fetched) override;
    HRESULT Reset() override;
    HRESULT Skip(ULONG count) override;

    void Add(IEsClass* commands) { m_classes.push_back(commands); }
    void RemoveAll();
    std::size_t GetCount() const { return m_classes.size(); }

private:
    std::vector<IEsClass*> m_classes;  // not owned
    std::size_t m_pos = 0;
};

class CEsPlayer : public CEsElement, public IEsController, public IEsLoader {
    DECLARE_DYNAMIC(CEsPlayer)
public:
    CEsPlayer();
    ~CEsPlayer() override;

    // Idle, no classes, no tracer, every event deleted.
    HRESULT Clear() override;
    using CEsElement::Check;

    // IEsController.
    HRESULT Run() override;
    HRESULT Check() override;
    HRESULT Resume(const VARIANT* value) override;
    HRESULT AddClass(IEsClass* commands) override;
    HRESULT SetTracer(IEsTracer* tracer) override;
    HRESULT OnPrepare() override { return S_OK; }
    HRESULT OnFinish() override { return S_OK; }
    HRESULT OnBegin() override { return S_OK; }
    HRESULT OnEnd() override { return S_OK; }

    // IEsLoader: the script in a byte range of a file, or a whole file.
    // S_OK (the next Run prepares) or E_FAIL (the player cleared).
    HRESULT LoadRange(LPCSTR path, DWORD offset, DWORD length) override;
    HRESULT LoadFile(LPCSTR path) override;
    // The script in memory, as the loaders read it.
    HRESULT LoadBytes(const BYTE* data, UINT size);

    int GetPlayerState() const { return m_nPlayerState; }
    int GetWaitState() const { return m_nWaitState; }
    std::size_t GetClassCount() const { return m_classes.GetCount(); }

    // The script's layout: the header, then the events; CUserException for a
    // header other than 1, 0 or a malformed tree.
    void ReadScript(CArchive& ar);

    // One step of the player (see the run states above); Run calls it with
    // a fresh context.
    HRESULT Execute(SEsContext* context) override;

private:
    // A hook's answer applied to the state that follows it.
    HRESULT AfterHook(HRESULT hr, int next);

    int m_nPlayerState = -1;
    int m_nWaitState = -1;
    CEsClassList m_classes;
    IEsTracer* m_pTracer = nullptr;  // not owned
};
