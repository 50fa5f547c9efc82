#pragma once

#include <cstdint>

class FlitmarkCastMessage;
class ResArchiveFont;
class ResText;

// The font archive and text table every my-data screen draws its texts from, loaded once and
// shared. Each screen that needs them takes a hold in its constructor (mydataLoadTextArchives)
// and gives it back in its destructor (mydataReleaseTextArchives); the resources go with the
// last hold, so a screen built before the previous one is deleted never draws from freed
// ones. Rows of the table: 0 the screens' texts, 1 the trophy texts, 2 the 60 rank names, 3
// the 15 league names.

constexpr const char* kMydataFontArchive = "vost/text/mydata/mydata_F0Japanese.narc";
constexpr const char* kMydataTextTable = "vost/text/mydata/mydataJapanese.mtx";

// Take a hold; load the font and the table when they are absent (a missing file is reported
// by its loader and leaves that resource empty).
void mydataLoadTextArchives();
// Give a hold back; the last one deletes both.
void mydataReleaseTextArchives();
int32_t mydataTextHolds();
// The shared resources; null while none is held (or the font could not be loaded).
ResArchiveFont* mydataFont();
ResText* mydataTextTable();
// How often the files were read since the start (tests).
int32_t mydataTextLoadCount();
// Give a text the shared font and a copy of the shared table (its manager fills placeholders
// in its own copy, so texts never write into each other's).
void mydataBindText(FlitmarkCastMessage& text);
