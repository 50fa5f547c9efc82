/*
 * Tests a line for emptiness, then a picture mark, then an alignment prefix; shown text points
 * into the caller's line, which must outlive the result.
 */
#include "solo/StaffRollLine.h"

StaffRollLine StaffRollLine::parse(const char16_t* line)
{
    StaffRollLine out;
    static const char16_t kEmpty[] = u"";
    if (!line || !line[0]) {
        out.empty = true;
        out.text = kEmpty;
        return out;
    }
    if (line[0] == u'[') {
        // The first digit 1-9 counts, wherever it stands; a bracketed line without one is read as
        // text.
        for (const char16_t* c = line; *c; ++c) {
            if (*c >= u'1' && *c <= u'9') {
                out.picture = *c - u'0';
                break;
            }
        }
        if (out.picture) {
            out.text = kEmpty;
            return out;
        }
    }
    const char16_t* rest = line;
    if (line[0] == u'@' && line[1] == u'@') {
        out.align = kCentre;
        rest = line + 2;
    } else if (line[0] == u'#' && line[1] == u'#') {
        out.align = kRight;
        rest = line + 2;
    }
    // Decided before the tabs are stripped: "@@\tName" is plain, "@@Name" a heading.
    out.heading = rest[0] != 0 && rest[0] != u'\t';
    while (*rest == u'@' || *rest == u'#' || *rest == u'\t') ++rest;
    out.text = rest;
    return out;
}
