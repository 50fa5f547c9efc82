/*
 * Builds the text in two passes: the name is filtered into a local buffer, then the format is
 * copied with that buffer spliced in at the first placeholder.
 */
#include "menu/GreetingFormat.h"

namespace {

constexpr size_t kNameUnits = 17;

// Codes that would steer the text instead of showing: the C0 controls and the writer's
// own control range.
bool isControl(char16_t c) { return c < 0x20 || (c >= 0xF800 && c <= 0xF8FF); }

} // namespace

void greetingFormat(char16_t* out, size_t units, const char16_t* format, const char16_t* name)
{
    if (!out || units == 0) return;
    char16_t cleanName[kNameUnits + 1] = {};
    size_t kept = 0;
    for (const char16_t* c = name; c && *c && kept < kNameUnits; ++c)
        if (!isControl(*c)) cleanName[kept++] = *c;
    size_t n = 0;
    auto put = [&](char16_t c) {
        // With units 4, n stops at 3, which leaves out[3] for the terminator.
        if (n + 1 < units) out[n++] = c;
    };
    bool nameUsed = false;
    for (const char16_t* p = format ? format : u""; *p; ++p) {
        if (*p != u'%') {
            put(*p);
            continue;
        }
        if (p[1] == u'%') {
            put(u'%');
            ++p;
            continue;
        }
        // p[2] is read only once p[1] is 'l', so a format ending in '%' is not read past its
        // terminator.
        const bool ls = p[1] == u'l' && p[2] == u's';
        const bool s = p[1] == u's';
        if (!nameUsed && (ls || s)) {
            nameUsed = true;
            for (const char16_t* c = cleanName; *c; ++c) put(*c);
            p += ls ? 2 : 1;
            continue;
        }
        // A second "%ls" ends here too: its '%' is copied and the loop then copies "ls" as text.
        put(*p);
    }
    out[n] = 0;
}
