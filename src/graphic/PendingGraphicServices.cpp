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

// No text tables are built yet: every load answers an empty table.
ResText* ResText::load(const char*)
{
    return new ResText;
}

ResText::~ResText() = default;

const char16_t* ResText::message(int32_t index) const
{
    if (!messages_ || index < 0 || index >= count_) return nullptr;
    return messages_[index];
}

