#pragma once

#include <cstddef>

// Put a player's name into a text format of the system table ("%ls has joined."): the name
// is only ever an argument, never read as a format. The first "%ls" (or "%s") takes the
// name, with control codes (below 0x20 and the text system's 0xF800-0xF8FF) dropped and at
// most 17 units kept; "%%" gives '%'; any other '%' is copied as it stands. The result is
// cut at `units` - 1 units and always terminated; nothing is written for no buffer or 0
// units, and a missing format or name counts as empty.
void greetingFormat(char16_t* out, size_t units, const char16_t* format, const char16_t* name);
