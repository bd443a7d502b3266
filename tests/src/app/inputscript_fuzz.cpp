// Fuzz target of the input script: arbitrary text as the script a test or
// an operator names. Every line is either a step or ends the script; the
// steps then run for a bounded number of frames against a view whose scene
// id and log lines change each frame, without a window to give input to,
// so waits, counts, key names, text and captions are all read.
#include <cstdint>
#include <string>

#include "app/inputscript.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1 << 16)) return 0;
    CInputScript script;
    script.LoadText(std::string(reinterpret_cast<const char*>(data), size));
    if (script.GetNextStep() != 0 || (script.GetStepCount() > 0) != script.IsActive()) __builtin_trap();
    CInputScript::SView view;
    for (int frame = 0; frame < 64 && script.IsActive(); ++frame) {
        view.sceneId = frame % 20;
        script.OnLogLine(("scene " + std::to_string(view.sceneId) + " started").c_str());
        const std::size_t before = script.GetNextStep();
        script.Step(view);
        if (script.GetNextStep() < before || script.GetNextStep() > script.GetStepCount()) __builtin_trap();
    }
    return 0;
}
