#pragma once

#include <cstddef>
#include <cstdint>

// The 16-bit codes that steer text: the inline tags of table messages and the state codes of
// the text writer's buffer share the range 0xF800-0xF8FF. A state code can carry a font
// pointer, so no code of that range may ever come from outside the program.
namespace TextCode {

constexpr uint16_t kControlFirst = 0xF800;
constexpr uint16_t kControlLast = 0xF8FF;

// Inline tags of table messages (arguments: 16-bit words after the tag).
constexpr uint16_t kTagTerminator = 0x0000;  // also ends a message
constexpr uint16_t kTagEnd = 0xF8FF;
constexpr uint16_t kTagNop = 0xF8FE;
constexpr uint16_t kTagNewline = 0xF8FD;
constexpr uint16_t kTagPageClear = 0xF812;
constexpr uint16_t kTagColor = 0xF800;         // 1 argument: palette index
constexpr uint16_t kTagDefaultColor = 0xF801;
constexpr uint16_t kTagPause = 0xF813;
constexpr uint16_t kTagSpeed = 0xF880;         // 1 argument: frames per character
constexpr uint16_t kTagDelay = 0xF881;         // 1 argument: frames
constexpr uint16_t kTagPlaceholder = 0xF882;   // 1 argument, overwritten by fillPlaceholder
constexpr uint16_t kTagPlaceholder2 = 0xF883;  // 1 argument, overwritten by fillPlaceholder

inline bool isControl(uint32_t code) { return code >= kControlFirst && code <= kControlLast; }

} // namespace TextCode

// Remove every control code (0xF800-0xF8FF), every control character (C0, DEL, C1) and every
// half of a surrogate pair that lacks its other half from text that came from players, peers,
// replays or the server, in place, up to its terminating 0 or `capacity` units; the result is
// terminated when it is shorter than `capacity`. Returns the units kept.
size_t textStripControlCodes(char16_t* text, size_t capacity);
