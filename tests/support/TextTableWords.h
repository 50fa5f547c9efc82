#pragma once

// A message of a loaded text table as plain words (its control codes stripped), for tests
// that compare what two screens call one thing.

#include "graphic/MessageText.h"
#include "graphic/ResText.h"

#include <string>

namespace support {

inline std::u16string textTableWords(const ResText& table, int row, int column)
{
    char16_t out[64] = {};
    MessageText::textCopyStripped(out, 64, table.message(row, column), table.textEnd());
    return std::u16string(out);
}

} // namespace support
