#pragma once

#include <cstdint>

// Small routines the online and my-data screens share: the image frames of character and
// style-tag casts, and the room making screen's saved rule state. No state of their own
// beyond that saved block; nothing allocates. Main thread only.

// The image index of a character picture or character name cast: characters 1-23 are their
// own frame, anything else frame 0.
int internetCharaFrame(int character);
// The image index of a style-tag cast (codes 0-10), or -1 to hide the cast.
int internetUserTagFrame(int code);

// The room making screen's saved rule state: 63 words (0-43 the 11 items as minimum, value,
// maximum, step; 44 the row count; 45-53 the row display kinds; 54-62 the rows' entries) and
// the rule family saved beside them. Both are 0 at start.
constexpr int kRoomOptionWords = 63;
constexpr int kRoomOptionRowCountWord = 44;
constexpr int kRoomOptionKindWords = 45;
constexpr int kRoomOptionEntryWords = 54;
extern int32_t roomOptionBlock[kRoomOptionWords];
extern int32_t savedFamily;

// Copy the saved block into `buffer` (63 words, word 0 first) and return the saved family.
// It neither reads the words nor knows whether anything was saved: the caller checks its
// saved flag, and roomOptionBlockUsable before it takes rows from the copy.
int32_t roomOptionCopyBlock(int32_t* buffer);
// Whether a copied block may be applied to the room rule state: a row count of at most 9 and
// every counted row's entry one of the 15 rule entries.
bool roomOptionBlockUsable(const int32_t* block);
