#include "graphic/PendingGraphicServices.h"

namespace {

DefaultFont* defaultFont = nullptr;

// Released at static tear-down, like the font it stands for.
struct DefaultFontOwner {
    ~DefaultFontOwner()
    {
        delete defaultFont;
        defaultFont = nullptr;
    }
} defaultFontOwner;

} // namespace

DefaultFont* fontGetDefault()
{
    if (!defaultFont) defaultFont = new DefaultFont;
    return defaultFont;
}
