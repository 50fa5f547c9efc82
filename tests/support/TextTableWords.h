#pragma once

// A message of a loaded text table as plain words (its control codes stripped), for tests
// that compare what two screens call one thing.

#include "graphic/MessageText.h"
#include "graphic/ResText.h"

#include <gtest/gtest.h>

#include <string>

namespace support {

inline std::u16string textTableWords(const ResText& table, int row, int column)
{
    char16_t out[64] = {};
    MessageText::textCopyStripped(out, 64, table.message(row, column), table.textEnd());
    return std::u16string(out);
}

// Each of the 60 ranks named in `row` of `table` as the lobby's popup table names it (its
// entries 211-270, rank 1 first).
inline void expectRanksNamedAsTheLobby(const ResText& table, int row, const ResText& lobby)
{
    for (int rank = 1; rank <= 60; ++rank) {
        SCOPED_TRACE("rank " + std::to_string(rank));
        const std::u16string name = textTableWords(lobby, 0, 210 + rank);
        EXPECT_FALSE(name.empty());
        EXPECT_EQ(textTableWords(table, row, rank - 1), name);
    }
}

} // namespace support
