// A command class that records what scripts ask of it, a trace sink that
// keeps the lines, and the bounded run the script fuzz target and the tests
// use: every call waits and is resumed with the integer 7.
#pragma once

#include <string>
#include <vector>

#include "events/esplayer.h"
#include "events/evtracer.h"

namespace estest {

struct SCall {
    LONG method;
    std::vector<VARTYPE> tags;
    std::vector<LONG> data;  // the low 32 bits of each argument's datum
    std::vector<std::u16string> texts;
};

class CRecordingClass : public IEsClass {
public:
    HRESULT GetProperty(LONG property, VARIANT* value) override
    {
        gets.push_back(property);
        VariantClear(value);
        value->vt = VT_I4;
        value->lVal = property;
        return S_OK;
    }
    HRESULT SetProperty(LONG property, const VARIANT* value) override
    {
        sets.push_back({property, value->vt == VT_I4 ? value->lVal : -999});
        return S_OK;
    }
    HRESULT Invoke(LONG method, LONG argCount, VARIANT* args, VARIANT* result) override
    {
        SCall call{method, {}, {}, {}};
        for (LONG i = 0; i < argCount; ++i) {
            call.tags.push_back(args[i].vt);
            call.data.push_back(static_cast<LONG>(args[i].llVal & 0xFFFFFFFF));
            call.texts.push_back(args[i].vt == VT_BSTR && args[i].bstrVal
                                     ? std::u16string(args[i].bstrVal, SysStringLen(args[i].bstrVal))
                                     : std::u16string());
        }
        calls.push_back(call);
        VariantClear(result);
        return answer;
    }
    std::vector<LONG> Methods() const
    {
        std::vector<LONG> out;
        for (const SCall& c : calls) out.push_back(c.method);
        return out;
    }

    HRESULT answer = S_FALSE;
    std::vector<SCall> calls;
    std::vector<LONG> gets;
    std::vector<std::pair<LONG, LONG>> sets;
};

// A player whose begin registers the recording class (id 0) and a tracer.
class CRecordingPlayer : public CEsPlayer {
public:
    HRESULT OnBegin() override
    {
        AddClass(&commands);
        return SetTracer(&tracer);
    }
    CRecordingClass commands;
    CEvTracer tracer;
};

// Runs a loaded player until it is idle, resuming every wait with 7; false
// when it is still busy after maxRuns runs.
inline bool RunBounded(CEsPlayer& player, int maxRuns = 256)
{
    for (int i = 0; i < maxRuns; ++i) {
        if (player.GetPlayerState() == -1) return true;
        player.Run();
        if (player.GetWaitState() == 1) {
            VARIANT seven;
            VariantInit(&seven);
            seven.vt = VT_I4;
            seven.lVal = 7;
            player.Resume(&seven);
        }
    }
    return player.GetPlayerState() == -1;
}

}  // namespace estest
