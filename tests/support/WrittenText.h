#pragma once

// The characters a message box has written into its text writer, state codes skipped: what
// the writer draws every frame until it is reset.

#include "graphic/MessageManager.h"
#include "graphic/TextCodes.h"
#include "graphic/TextWriter.h"

#include <string>

inline std::u16string writtenText(const MessageManager* box)
{
    std::u16string out;
    const TextWriter* writer = box ? box->writer() : nullptr;
    if (!writer) return out;
    const uint16_t* codes = writer->codes();
    for (size_t i = 0; i < writer->codeCount(); ++i) {
        if (TextCode::isControl(codes[i])) {
            i += codes[i] == 0xF805 ? 4 : 2;  // the font code carries a pointer, the others a word
            continue;
        }
        out.push_back(char16_t(codes[i]));
    }
    return out;
}
