#pragma once

#include <cstddef>

// Wide (UTF-16) text helpers.

// Units of the output of copyNameEllipsis: 16 characters, an ellipsis and the terminator.
constexpr size_t kNameEllipsisUnits = 18;

// Copy a name for a narrow column: up to 16 characters are copied whole; a longer name is
// cut to 16 and ends in U+2026 (the horizontal ellipsis). Null or empty gives an empty
// output; the output is always terminated.
void copyNameEllipsis(const char16_t* name, char16_t* out);
