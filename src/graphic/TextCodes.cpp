#include "graphic/TextCodes.h"

size_t textStripControlCodes(char16_t* text, size_t capacity)
{
    if (!text) return 0;
    size_t kept = 0;
    for (size_t i = 0; i < capacity && text[i] != 0; ++i) {
        const char16_t unit = text[i];
        // The text's own control codes, and the C0 and C1 control characters and DEL, which
        // a name has no use for and a log or a terminal could act on.
        const bool control = TextCode::isControl(unit) || unit < 0x20 || (unit >= 0x7F && unit <= 0x9F);
        if (!control) text[kept++] = unit;
    }
    if (kept < capacity) text[kept] = 0;
    return kept;
}
