#include "graphic/TextCodes.h"

size_t textStripControlCodes(char16_t* text, size_t capacity)
{
    if (!text) return 0;
    size_t kept = 0;
    for (size_t i = 0; i < capacity && text[i] != 0; ++i) {
        const char16_t unit = text[i];
        // A surrogate pair stays whole; half of one is no character and is dropped (a font
        // or a conversion to UTF-8 would make something else of it on each machine).
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < capacity && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            text[kept++] = unit;
            text[kept++] = text[++i];
            continue;
        }
        if (unit >= 0xD800 && unit <= 0xDFFF) continue;
        // The text's own control codes, and the C0 and C1 control characters and DEL, which
        // a name has no use for and a log or a terminal could act on.
        const bool control = TextCode::isControl(unit) || unit < 0x20 || (unit >= 0x7F && unit <= 0x9F);
        if (!control) text[kept++] = unit;
    }
    if (kept < capacity) text[kept] = 0;
    return kept;
}
