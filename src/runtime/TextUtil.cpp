#include "runtime/TextUtil.h"

namespace {

constexpr size_t kNameShownUnits = 16;
constexpr char16_t kEllipsis = u'\u2026';

bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

} // namespace

void copyNameEllipsis(const char16_t* name, char16_t* out)
{
    if (!out)
        return;
    size_t length = 0;
    while (name && name[length] != 0 && length <= kNameShownUnits)
        ++length;
    if (length <= kNameShownUnits) {
        for (size_t i = 0; i < length; ++i)
            out[i] = name[i];
        out[length] = 0;
        return;
    }
    // Never keep half of a surrogate pair in front of the ellipsis.
    size_t cut = kNameShownUnits;
    if (isHighSurrogate(name[cut - 1]))
        --cut;
    for (size_t i = 0; i < cut; ++i)
        out[i] = name[i];
    out[cut] = kEllipsis;
    out[cut + 1] = 0;
}
