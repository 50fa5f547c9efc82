/*
 * Runs the text-entry dialog on a layout that is loaded at the first open and afterwards only
 * shown and hidden. poll turns at most one input a frame into pressKey or moveCursor, which change
 * the text, the cursor and the result flags, and show then redraws the dialog from that state.
 * done ends the handling of keys until the next open, and accepted tells an OK from a cancel. The
 * text stays zero-terminated throughout, which the check behind OK relies on.
 */
#include "menu/internet_keyboard_ctrl.h"

#include <cstdio>
#include <cstring>

#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastOps.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/ResFlitmarkProject.h"
#include "menu/OutgameTask.h"
#include "menu/PopupLayer.h"
#include "runtime/FileArchive.h"
#include "runtime/SoundSystemXAudio2.h"

namespace {

constexpr const char* kKeyboardArchive = "internet/keyboard.narc";
constexpr const char* kKeyboardScene = "keyboard";
constexpr uint8_t kKeyboardDrawLayer = 18;
constexpr int32_t kKeyboardSeRefused = 33;
constexpr int32_t kBlankCell = 36;  // the empty place in the character pictures

bool asciiLetterOrDigit(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

// The picture of a character: 0-9 the digits, 10-35 the letters.
int32_t characterCell(char16_t c)
{
    // For example '7' gives 7 and 'C' gives 10 + 2 = 12; a lowercase letter has no picture here
    // and gives the blank cell.
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'Z') return 10 + (c - u'A');
    return kBlankCell;
}

// Key 28 lies past the 26 letters, so d = 2 and the result is '2'. Delete, OK, cancel and numbers
// out of range give 0.
char16_t keyCharacter(int32_t key)
{
    if (key >= 0 && key < internet_keyboard_ctrl::kLetters) return static_cast<char16_t>(u'A' + key);
    const int32_t d = key - internet_keyboard_ctrl::kLetters;
    return d >= 0 && d < internet_keyboard_ctrl::kDigits ? static_cast<char16_t>(u'0' + d) : 0;
}

} // namespace

// The caller must provide units + 1 readable elements, because the one after the counted text is
// read as well. A shorter string fails at its own terminator, which is neither letter nor digit.
bool internetKeyboardTextValid(const char16_t* text, int32_t units)
{
    if (!text || units <= 0) return false;
    for (int32_t i = 0; i < units; ++i)
        if (!asciiLetterOrDigit(text[i])) return false;
    return text[units] == 0;
}

internet_keyboard_ctrl::internet_keyboard_ctrl(TaskBase* owner) : owner_(owner) {}

// The player goes before the project it was built from.
internet_keyboard_ctrl::~internet_keyboard_ctrl()
{
    clearText();
    delete player_;
    delete project_;
}

void internet_keyboard_ctrl::clearText()
{
    // Clearing the whole array, not just the used part, keeps a zero behind the text at whatever
    // length it later reaches.
    std::memset(text_, 0, sizeof text_);
    length = 0;
}

bool internet_keyboard_ctrl::loadLayout()
{
    // A loaded layout is reused by later requests. After a failed archive open player_ is still
    // null, so the next open tries again.
    if (player_) return true;
    const uint32_t archive = fileOpenArchive(kKeyboardArchive, 0, true);
    if (archive == kArchiveHandleNone) return false;
    project_ = new ResFlitmarkProject(owner_, archive, 0, 1);
    fileCloseArchive(archive);
    player_ = new FlitmarkScenePlayer(owner_, project_, kKeyboardScene);
    player_->layer = kKeyboardDrawLayer;
    player_->setVisible(false);
    return true;
}

bool internet_keyboard_ctrl::open(int32_t newKind, int32_t newMaxLength, const char16_t* newTitle)
{
    accepted = aborted = failedToOpen = done = refused = 0;
    kind = newKind;
    // Lengths outside 1 to 15 become 15, which keeps one of the 16 units for the terminator: 4
    // stays 4, while 0 and 20 both give 15.
    maxLength = newMaxLength > 0 && newMaxLength < kTextUnits ? newMaxLength : kTextUnits - 1;
    // Only the pointer is kept; the characters stay the caller's.
    title = newTitle;
    clearText();
    cursorKey = 0;
    if (!owner_) return true;  // no dialog of its own: a subclass runs the request
    if (!loadLayout()) {
        failedToOpen = 1;
        return false;
    }
    player_->setVisible(true);
    popupPlay(popupFindLayer(player_, "keyboard_window"), "in");
    popupPlay(popupFindLayer(player_, "keyboard_cursor"), "loop");
    show();
    return true;
}

void internet_keyboard_ctrl::pressKey(int32_t key)
{
    if (done || key < 0 || key >= kKeys) return;
    if (key == kKeyCancel) {
        // accepted stays 0 here, which is how a cancel differs from an OK once done is set.
        done = 1;
        soundPlaySe(kSeCancel);
    } else if (key == kKeyOk) {
        // With maxLength 4, "AB1" is refused and the dialog stays open, while "AB12" is accepted.
        if (length == maxLength && internetKeyboardTextValid(text_, length)) {
            accepted = 1;
            done = 1;
            soundPlaySe(kSeDecide);
        } else {
            refused = 1;
            soundPlaySe(kKeyboardSeRefused);
        }
    } else if (key == kKeyDelete) {
        // Zeroing the removed unit keeps the terminator right behind the shortened text.
        if (length > 0) text_[--length] = 0;
        refused = 0;
        soundPlaySe(kSeCancel);
    } else if (length < maxLength) {
        // Reached only while there is room, so a further letter on a full text changes nothing and
        // makes no sound.
        text_[length++] = keyCharacter(key);
        refused = 0;
        soundPlaySe(kSeDecide);
    }
    show();
}

void internet_keyboard_ctrl::moveCursor(int32_t columns, int32_t rows)
{
    // Rounded up to count the partly filled last row: 39 keys in rows of 10 give 48 / 10 = 4.
    const int32_t rowCount = (kKeys + kColumns - 1) / kColumns;
    int32_t column = cursorKey % kColumns + columns;
    int32_t row = cursorKey / kColumns + rows;
    if (column < 0) column = 0;
    if (column >= kColumns) column = kColumns - 1;
    if (row < 0) row = 0;
    if (row >= rowCount) row = rowCount - 1;
    int32_t key = row * kColumns + column;
    // The last row holds only keys 30 to 38. Moving down from key 29 gives 39, which falls back to
    // 38, the cancel key.
    if (key >= kKeys) key = kKeys - 1;
    if (key != cursorKey) soundPlaySe(kSeCursor);
    cursorKey = key;
    show();
}

bool internet_keyboard_ctrl::poll()
{
    if (!player_) return false;
    if (done) return true;
    // The chain takes one action a frame: decide comes before back, and back before the
    // directions, so a press of the key under the cursor cannot be combined with a move.
    if (input->isTriggered(0, OutgameTask::kDefaultDecideMask))
        pressKey(cursorKey);
    else if (input->isTriggered(0, OutgameTask::kButtonBack))
        pressKey(kKeyCancel);
    else if (input->isRepeated(0, OutgameTask::kButtonLeft) || input->isTriggered(0, OutgameTask::kButtonLeft))
        moveCursor(-1, 0);
    else if (input->isRepeated(0, OutgameTask::kButtonRight) || input->isTriggered(0, OutgameTask::kButtonRight))
        moveCursor(1, 0);
    else if (input->isRepeated(0, OutgameTask::kButtonUp) || input->isTriggered(0, OutgameTask::kButtonUp))
        moveCursor(0, -1);
    else if (input->isRepeated(0, OutgameTask::kButtonDown) || input->isTriggered(0, OutgameTask::kButtonDown))
        moveCursor(0, 1);
    return true;
}

void internet_keyboard_ctrl::show()
{
    if (!player_) return;
    Flitmark::LayerHandle window = popupFindLayer(player_, "keyboard_window");
    // Places at or beyond maxLength are hidden, and those not yet typed show the blank cell.
    for (int32_t i = 0; i < 4; ++i) {
        char name[24];
        std::snprintf(name, sizeof name, "key_char%d", static_cast<int>(i));
        Flitmark::CastHandle character = flitFindCast(window, name);
        if (character) character->setDisplayed(i < maxLength);
        popupSetImageCell(character, i < length ? characterCell(text_[i]) : kBlankCell);
        std::snprintf(name, sizeof name, "key_slot%d", static_cast<int>(i));
        if (Flitmark::CastHandle plate = flitFindCast(window, name)) plate->setDisplayed(i < maxLength);
    }
    popupSetImageCell(flitFindCast(window, "key_message"), refused ? 1 : 0);
    char place[24];
    // The layout has a marker cast for each key, so cursor key 7 takes its position from
    // "pos_key07".
    std::snprintf(place, sizeof place, "pos_key%02d", static_cast<int>(cursorKey));
    float position[2];
    popupCastWorldPosition(flitFindCast(window, place), position);
    flitSetCastTransform(flitFindCast(popupFindLayer(player_, "keyboard_cursor"), "null_key_cursor"), position, nullptr);
}

bool internet_keyboard_ctrl::close()
{
    // The result flags and the text are left alone, so they can still be read after closing, until
    // the next open clears them.
    dialogHandle = -1;
    if (player_) player_->setVisible(false);
    return true;
}

int32_t internet_keyboard_ctrl::getText(char16_t* buffer, int32_t units)
{
    if (!buffer || units <= 0) return 0;
    int32_t n = 0;
    // No terminator is written: a text of 3 units in a buffer of 8 fills three and returns 3, and
    // the caller has to end the string itself.
    for (; n < units && n < length; ++n) buffer[n] = text_[n];
    return n;
}
