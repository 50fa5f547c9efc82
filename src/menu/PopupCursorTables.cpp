/*
 * Defines the constant cells behind the two shared cursor tables, each stored together with its
 * number of cells.
 */
#include "menu/PopupCursorTables.h"

namespace {

const CursorTableEntry kOneCell[] = {{"dummy", -1, -1, -1, -1, 0, 0, 0, 0, 0}};
const CursorTableEntry kTwoCells[] = {
    {"dummy", -1, -1, 1, 1, 0, 0, 0, 0, 0},
    {"dummy", -1, -1, 0, 0, 0, 0, 0, 0, 0},
};

} // namespace

const CursorTable popupOneCellTable = {kOneCell, 1};
const CursorTable popupTwoCellTable = {kTwoCells, 2};
