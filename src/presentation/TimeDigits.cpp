/*
 * Turns a frame count at 60 frames per second into eight glyphs and draws them right-aligned.
 * drawTime() gets the codes from timeGlyphCodes() and looks up each one's rectangle with
 * timeGlyphCell(). It sets no texture itself, so the caller must bind the sheet first.
 */
#include "presentation/TimeDigits.h"

#include "graphic/Graphic.h"
#include "graphic/ResTex.h"
#include "presentation/PresentGfx.h"

namespace Nubi {

namespace {

constexpr int32_t kLastFrame = 359999;  // just under 100 minutes
constexpr float kAdvance = 34.0f;
constexpr int kMemberTimeDigits = 35;

constexpr TimeGlyphCell kCells[13] = {
    {0, 0, 0, 0},
    {4, 80, 36, 44},   {48, 80, 36, 44},  {92, 80, 36, 44},  {136, 80, 36, 44}, {180, 80, 36, 44},
    {224, 80, 36, 44}, {268, 80, 36, 44}, {312, 80, 36, 44}, {356, 80, 36, 44}, {400, 80, 36, 44},
    {444, 80, 36, 44},  // minutes : seconds
    {340, 28, 36, 44},  // seconds . hundredths
};

} // namespace

ResTex* loadTimeDigitTexture(ResTex** holder, TaskBase* owner, uint32_t archive)
{
    ResTex* texture = ResTex::uploadedFromArchive(owner, archive, kMemberTimeDigits, 3);
    // The holder is optional, and it receives null when the load gives null.
    if (holder) *holder = texture;
    return texture;
}

const TimeGlyphCell& timeGlyphCell(int code)
{
    // Digits sit one place up in the table because entry 0 is an empty cell: digit 0 is entry 1,
    // digit 9 entry 10.
    if (code >= 0 && code <= 9) return kCells[code + 1];
    if (code == 11) return kCells[11];
    return kCells[12];
}

// Frame 3725 gives 1 minute, 2 seconds and 5 frames left over, which is 8 hundredths: 01:02.08.
// The upper clamp shows 99:59.98, as 59 frames make 98 hundredths.
void timeGlyphCodes(int32_t frames, uint8_t codes[8])
{
    const int32_t f = frames < 0 ? 0 : (frames > kLastFrame ? kLastFrame : frames);
    const int32_t minutes = f / 3600;
    const int32_t seconds = (f / 60) % 60;
    // (f mod 60) × 100 / 60 rounded down, by a multiply and shift.
    const int32_t hundredths = static_cast<int32_t>((static_cast<uint64_t>(f % 60) * 57266230625ull) >> 35) & 0x7F;
    codes[0] = static_cast<uint8_t>(minutes / 10);
    codes[1] = static_cast<uint8_t>(minutes % 10);
    codes[2] = 11;
    codes[3] = static_cast<uint8_t>(seconds / 10);
    codes[4] = static_cast<uint8_t>(seconds % 10);
    codes[5] = 10;
    codes[6] = static_cast<uint8_t>(hundredths / 10);
    codes[7] = static_cast<uint8_t>(hundredths % 10);
}

void drawTime(int32_t frames)
{
    Graphic_if* g = presentGfx();
    if (!g) return;
    uint8_t codes[8];
    timeGlyphCodes(frames, codes);
    // Right to left from the origin.
    for (int i = 0; i < 8; ++i) {
        // Codes are taken from the last to the first, so the final digit stands at x 0 and the
        // first one at -238.
        const TimeGlyphCell& c = timeGlyphCell(codes[7 - i]);
        g->drawTexRect(-kAdvance * static_cast<float>(i), 0.0f, 0.0f, c.u, c.v, c.width, c.height);
    }
    g->setColor(1.0f, 1.0f, 1.0f);
}

} // namespace Nubi
