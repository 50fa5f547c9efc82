#pragma once

#include <cstdint>

#include "graphic/Flitmark/Handle.h"

class MessageManager;
class TaskBase;

// Text from a text table (or a formatted literal) placed where a text cast of a UI layout
// sits: the holder owns a message manager and takes position, alpha and alignment from the
// cast and its user data, substitutes up to five formatted arguments and lays the message
// out through the manager.
class FlitmarkCastMessage {
public:
    static constexpr int kMaxArgs = 5;
    static constexpr int kArgLength = 32;
    static constexpr uint16_t kNone = 0xFFFF;

    // A holder with its own message manager (update group 1, 256 characters) under `parent`,
    // drawing in `layer`; typing off, no arguments.
    FlitmarkCastMessage(TaskBase* parent, uint8_t layer);
    ~FlitmarkCastMessage();
    FlitmarkCastMessage(const FlitmarkCastMessage&) = delete;
    FlitmarkCastMessage& operator=(const FlitmarkCastMessage&) = delete;

    // The font archive of the cast's font type (and with `alsoTable` the text table) of the
    // result dialogue's texts.
    void loadFontArchive(bool alsoTable);
    // Bind a cast (the handle is taken over); with `readUserData` take font type, position
    // and alignments from the cast.
    void attachCast(Flitmark::CastHandle& cast, bool readUserData);
    // Alpha and screen position from the bound cast's world position (y up around the
    // screen centre).
    void updateCastPosition();
    // Lay the message out.
    void refresh();
    // A formatted literal (at most 31 characters) shown instead of a table message.
    void setTextF(const char* format, ...);
    // The next argument, for the first placeholder of a tag code / at a character position
    // of the message; ignored once five exist.
    void setTagArgF(uint16_t code, const char* format, ...);
    void setIndexArgF(int position, const char* format, ...);
    void clearArgs();
    // The cast's "font_type" (0 when it has none), read once.
    int getFontType();

    MessageManager* manager() const { return manager_; }
    // The formatted literal shown (null while a table message is shown).
    const char16_t* literal() const { return literalMode_ ? literal_ : nullptr; }
    const Flitmark::CastHandle& cast() const { return cast_; }
    int argCount() const { return argCount_; }
    float screenX() const { return screenX_; }
    float screenY() const { return screenY_; }

    uint16_t row = kNone;
    uint16_t column = kNone;
    uint8_t layer = 0;
    uint8_t mode = 0;
    int alignH = 0;
    int alignV = 0;
    int alignLines = 0;
    float scale[2] = {1.0f, 1.0f};
    bool scaleSet = false;
    float offset[2] = {0.0f, 0.0f};
    bool offsetSet = false;
    uint32_t color = 0xFFFFFFFFu;
    uint16_t rotation = 0;
    float typingSpeed = 2.0f;
    bool typingSpeedSet = false;

private:
    struct Arg {
        char16_t text[kArgLength] = {};
        int32_t code = -1;
        int32_t position = -1;
    };
    Arg* nextArg();
    uint32_t colorWithAlpha() const { return (color & 0xFFFFFF00u) | alpha_; }

    MessageManager* manager_ = nullptr;
    TaskBase* parent_ = nullptr;
    Flitmark::CastHandle cast_;
    bool bound_ = false;
    bool laidOut_ = false;
    uint8_t alpha_ = 0xFF;
    float screenX_ = 0.0f;
    float screenY_ = 0.0f;
    float castPosition_[2] = {0.0f, 0.0f};
    int fontType_ = -1;
    char16_t literal_[kArgLength] = {};
    bool literalMode_ = false;
    Arg args_[kMaxArgs];
    int argCount_ = 0;

public:
    // The program's holders, newest first.
    FlitmarkCastMessage* nextHolder = nullptr;
    FlitmarkCastMessage* previousHolder = nullptr;
};

// The first holder of the program's list (null when none).
FlitmarkCastMessage* castTextHolders();
// Kill the holder's manager, release its cast, unlink and free it.
void textHolderDelete(FlitmarkCastMessage* holder);
