#include "graphic/PendingGraphicServices.h"

namespace {

int poolNodes = 0;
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

namespace VramNodePool {

void reset(int nodes)
{
    poolNodes = nodes;
}

int nodeCount()
{
    return poolNodes;
}

} // namespace VramNodePool

void vramInit() {}

namespace VramHeap {

void releaseUnreferenced() {}

} // namespace VramHeap

DefaultFont* fontGetDefault()
{
    if (!defaultFont) defaultFont = new DefaultFont;
    return defaultFont;
}
