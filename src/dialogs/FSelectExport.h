// The selection dialog's unit. EnumExExport lives here but uses nothing of the dialogs.
#pragma once

#include <cstdint>

namespace qex {

// Returns the length of the name list; with a buffer, copies it and a NUL (see the .cpp).
int32_t EnumExExport(char* buffer);

}  // namespace qex
