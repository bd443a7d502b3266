// The description of the input method of a keyboard layout (its name as
// the system shows it). The input-method backend that feeds compositions
// names its method here; none is named until one does.
#pragma once

#include <string>

#include "user/winuser.h"

// The description's length in characters without the terminator when the
// buffer is null or its size 0; otherwise the characters copied (cut to the
// buffer, terminated). 0 when the input method has no description.
UINT ImmGetDescriptionW(HKL layout, LPWSTR buffer, UINT size);

namespace platform {

void SetImeDescription(const std::u16string& description);

}  // namespace platform
