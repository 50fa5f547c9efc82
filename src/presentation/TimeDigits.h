#pragma once

#include <cstdint>

// An elapsed match time drawn as minutes, seconds and hundredths of a second with the
// bitmap digits of one texture sheet (main-archive member 35).

class ResTex;
class TaskBase;

namespace Nubi {

// One glyph's source rectangle on the sheet, in texels.
struct TimeGlyphCell {
    float u, v, width, height;
};

// The sheet from `archive` member 35, made into a texture at once (the file data is dropped
// then); null when the member is missing.
ResTex* loadTimeDigitTexture(ResTex** holder, TaskBase* owner, uint32_t archive);
// The cell of a glyph code: 0-9 the digits, 11 the minutes-seconds separator, 10 and every
// other code the seconds-hundredths separator.
const TimeGlyphCell& timeGlyphCell(int code);
// The eight glyph codes of a time, left to right (MM:SS.hh); frames clamp to 0-359999.
void timeGlyphCodes(int32_t frames, uint8_t codes[8]);
// Draw the time ending at the current origin, glyphs 34 units apart leftwards from x = 0, with
// the texture already set; the colour is white again afterwards.
void drawTime(int32_t frames);

} // namespace Nubi
