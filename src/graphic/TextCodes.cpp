#include "graphic/TextCodes.h"

size_t textStripControlCodes(char16_t* text, size_t capacity)
{
    if (!text) return 0;
    size_t kept = 0;
    for (size_t i = 0; i < capacity && text[i] != 0; ++i) {
        if (!TextCode::isControl(text[i])) text[kept++] = text[i];
    }
    if (kept < capacity) text[kept] = 0;
    return kept;
}
