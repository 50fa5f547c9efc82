#pragma once

#include <cstdint>

#include "graphic/Flitmark/Handle.h"

class MessageManager;

// Text on the text casts of menu layouts: a cast gives the box (position, size, rotation,
// scale, colour) and its user data the style ("font_type", "font_align_h", "font_align_v",
// "font_align_nl"); a message manager draws the text in screen pixels. Layout space has its
// origin at the screen centre with y up: screen x = x + 960, screen y = 540 - y.
//
// Each put function takes the cast handle by reference and releases it before it returns;
// with a null message manager only the handle is released. The placed text keeps to its
// cast (MessageManager::anchorTo): it is not drawn while the cast's layer is hidden or faded
// out or the popup showing it has closed, so the screen need not clear it for that.

// A literal string at the cast's position (plus an optional offset).
void menuTextPutString(MessageManager* manager, Flitmark::CastHandle& cast, int32_t displayIndex,
                       const char16_t* text, const float* offset = nullptr);
// A text-table message at the cast's position; the cast's alpha shows below 48 as none.
void menuTextPutMessage(MessageManager* manager, Flitmark::CastHandle& cast, uint8_t displayIndex, int32_t row,
                        int32_t column, const float* offset = nullptr);
// A message from the box's top-left corner, wrapped at the box's width.
void menuTextPutMessageWrapped(MessageManager* manager, Flitmark::CastHandle& cast, int32_t row, int32_t column,
                               uint8_t drawLayer);
// A literal from the box's top-left corner, wrapped at the box's width and placed
// vertically by its measured height.
void menuTextPutStringWrapped(MessageManager* manager, Flitmark::CastHandle& cast, const char16_t* text,
                              uint8_t drawLayer);
// The box's top-left corner minus the cast's position.
void menuCastBoxOffset(float out[2], Flitmark::CastHandle& cast);
// The offset of anchor 3 x column + row of the box (column 0 left, 1 centre, 2 right; row 0
// top, 1 middle, 2 bottom); (0, 0) for any other anchor.
void menuCastAnchorOffset(float out[2], Flitmark::CastHandle& cast, int32_t anchor);
// Load the font archive of a text area and font type (-1: the cast's "font_type").
void menuTextLoadFont(MessageManager* manager, Flitmark::CastHandle& cast, int32_t area, int32_t fontType);
// The font archive of a text area and font type; an empty name for area 7.
const char* menuTextFontArchive(int32_t area, int32_t fontType);

// An alignment user entry of a cast: 0-2, and 0 when missing or above 2.
int32_t menuCastAlign(const Flitmark::CastHandle& cast, const char* name);
// A 32-bit user entry of a cast, or `fallback` when missing.
int32_t menuCastUserValue(const Flitmark::CastHandle& cast, const char* name, int32_t fallback);
// Radians as 16-bit angle units (pi / 32768 each), truncated; 0 for a value that is not
// finite or does not fit.
int16_t menuAngleUnits(float radians);
// Radians as the player icon's 16-bit turn (65536 a full turn): the whole units, taken modulo
// 65536, so half a turn either way is 32768; 0 for a value that is not finite or that no
// 32-bit count holds.
uint16_t menuAngleTurn(float radians);

// Sees every text a menu puts on a cast while installed (tests; the game runs without).
class MenuTextRecorder {
public:
    virtual ~MenuTextRecorder() = default;
    // `text` for literals (row and column -1), else null with the message's row and column.
    virtual void textPut(const char* castName, const char16_t* text, int32_t row, int32_t column, float x, float y,
                         uint32_t color) = 0;
};

extern MenuTextRecorder* menuTextRecorder;
