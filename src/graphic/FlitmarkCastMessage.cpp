/*
 * Lays out one message at the place of a UI cast by feeding a message manager. attachCast takes
 * the cast over, the formatted setters only store text and arguments, and refresh then pushes
 * text, colour, arguments and alignment into the manager in that order. refresh works from the
 * cached position and alpha, so updateCastPosition has to run before it when the cast has moved or
 * faded. Holders are also linked into one program-wide list, which the constructor and destructor
 * keep up to date.
 */
#include "graphic/FlitmarkCastMessage.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "graphic/Flitmark/Cast.h"
#include "graphic/Flitmark/Cast2D.h"
#include "graphic/Flitmark/Cast3D.h"
#include "graphic/Flitmark/Records.h"
#include "graphic/FlitmarkCastOps.h"
#include "graphic/MessageManager.h"
#include "graphic/ResText.h"
#include "graphic/TextWriter.h"

namespace {

constexpr const char* kTextBase = "vost/text/win_dialogue/net_result";
constexpr const char* kTextSuffix = "Japanese.narc";
FlitmarkCastMessage* holders = nullptr;

// Format into at most `count` - 1 UTF-16 codes (the bytes widened one by one).
void formatWide(char16_t* out, size_t count, const char* format, va_list args)
{
    // This buffer bounds the result as well as `count`: longer output is cut to 31 characters plus
    // the terminator.
    char narrow[FlitmarkCastMessage::kArgLength] = {};
    std::vsnprintf(narrow, sizeof(narrow), format, args);
    // The step through unsigned char keeps bytes from 0x80 up positive, so 0xE9 widens to 0x00E9
    // and not to 0xFFE9.
    size_t i = 0;
    for (; i + 1 < count && narrow[i]; ++i)
        out[i] = static_cast<char16_t>(static_cast<unsigned char>(narrow[i]));
    out[i] = 0;
}

} // namespace

FlitmarkCastMessage* castTextHolders() { return holders; }

FlitmarkCastMessage::FlitmarkCastMessage(TaskBase* parent, uint8_t drawLayer) : layer(drawLayer), parent_(parent)
{
    manager_ = new MessageManager(parent, 1, 256);
    if (manager_) {
        manager_->layer = drawLayer;
        if (manager_->writer())
            manager_->writer()->layer = drawLayer;
        manager_->speed = 0.0f;
        manager_->typingOff = true;
    }
    // The new holder becomes the head; its own previousHolder stays null, which the destructor
    // relies on to recognise the head.
    nextHolder = holders;
    if (holders)
        holders->previousHolder = this;
    holders = this;
}

// Unlinks the holder and lets go of the cast. The manager is not killed here, so textHolderDelete
// has to do that first.
FlitmarkCastMessage::~FlitmarkCastMessage()
{
    if (previousHolder)
        previousHolder->nextHolder = nextHolder;
    else if (holders == this)
        holders = nextHolder;
    if (nextHolder)
        nextHolder->previousHolder = previousHolder;
    nextHolder = previousHolder = nullptr;
    cast_.release();
}

void FlitmarkCastMessage::loadFontArchive(bool alsoTable)
{
    if (!manager_)
        return;
    char name[256];
    // Font type 2 gives "vost/text/win_dialogue/net_result_F2Japanese.narc".
    std::snprintf(name, sizeof(name), "%s_F%d%s", kTextBase, getFontType(), kTextSuffix);
    manager_->setFont(name);
    if (!alsoTable || !manager_->table())
        return;
    char table[256];
    std::snprintf(table, sizeof(table), "%s%s", kTextBase, kTextSuffix);
    // Swaps the extension in place, so the table name ends in "Japanese.mtx"; the size passed is
    // what remains of the buffer after the dot.
    if (char* dot = std::strrchr(table, '.'))
        std::snprintf(dot + 1, sizeof(table) - static_cast<size_t>(dot + 1 - table), "%s", "mtx");
    manager_->table()->load(table);
}

void FlitmarkCastMessage::attachCast(Flitmark::CastHandle& cast, bool readUserData)
{
    cast_ = static_cast<Flitmark::CastHandle&&>(cast);
    bound_ = static_cast<bool>(cast_);
    // Forgets the previous cast's font type, so that the next getFontType reads the new cast.
    fontType_ = -1;
    if (!readUserData || !cast_)
        return;
    getFontType();
    updateCastPosition();
    // Alignments outside 0 to 2, or absent from the user data, leave the member as it was.
    int value = 0;
    if (flitCastUserInt(*cast_, "font_align_h", &value) && value >= 0 && value <= 2)
        alignH = value;
    if (flitCastUserInt(*cast_, "font_align_v", &value) && value >= 0 && value <= 2)
        alignV = value;
    if (flitCastUserInt(*cast_, "font_align_nl", &value) && value >= 0 && value <= 2)
        alignLines = value;
}

int FlitmarkCastMessage::getFontType()
{
    // A negative value means not read yet. A missing or negative entry is cached as 0, so the
    // lookup is not repeated until attachCast resets it.
    if (fontType_ < 0) {
        int value = 0;
        fontType_ = cast_ && flitCastUserInt(*cast_, "font_type", &value) && value >= 0 ? value : 0;
    }
    return fontType_;
}

void FlitmarkCastMessage::updateCastPosition()
{
    if (!bound_ || !cast_)
        return;
    // The cast keeps alpha in the top byte of its colour word, while colorWithAlpha puts it in the
    // lowest byte for the manager.
    alpha_ = static_cast<uint8_t>(cast_->getColor() >> 24);
    if (cast_->is3D) {
        const Flitmark::Vec3 p = static_cast<Flitmark::Cast3D*>(cast_.get())->getWorldPosition();
        castPosition_[0] = p.x;
        castPosition_[1] = p.y;
    } else {
        const Flitmark::Vec2 p = static_cast<Flitmark::Cast2D*>(cast_.get())->getWorldPosition();
        castPosition_[0] = p.x;
        castPosition_[1] = p.y;
    }
    // Moves the origin from the screen centre to the top-left corner and turns y downwards: a cast
    // at (100, 200) lands at (1060, 340).
    screenX_ = castPosition_[0] + 960.0f;
    screenY_ = 540.0f - castPosition_[1];
}

void FlitmarkCastMessage::refresh()
{
    if (!manager_)
        return;
    TextWriter* writer = manager_->writer();
    // A repeated layout first clears the message and writer state that the previous one left.
    if (laidOut_) {
        manager_->setMessage(-1, -1);
        if (writer)
            writer->reset();
    }
    if (writer && scaleSet)
        writer->setScale(scale[0], scale[1]);
    // x and y serve both the placing of the text and the alignment calls below, so both see the
    // same offset.
    const float x = screenX_ + (offsetSet ? offset[0] : 0.0f);
    const float y = screenY_ + (offsetSet ? offset[1] : 0.0f);
    if (writer)
        writer->angle = rotation;

    char16_t* text = nullptr;
    const char16_t* end = nullptr;
    if (literalMode_) {
        manager_->lineStartX = manager_->cursorX = x;
        manager_->lineStartY = manager_->cursorY = y;
        manager_->setMessageText(literal_, literal_ + kArgLength);
        manager_->mode = mode;
        manager_->color = manager_->defaultColor = colorWithAlpha();
        text = literal_;
        end = literal_ + kArgLength;
    } else {
        // Without a table cell there is nothing to place. On a repeated layout the earlier message
        // has already been cleared by now.
        if (row == kNone || column == kNone)
            return;
        manager_->setMessageAt(row, column, mode, x, y, colorWithAlpha());
        // Arguments are written into the table's own text: later refreshes see them.
        text = const_cast<char16_t*>(manager_->message());
        end = manager_->table() ? manager_->table()->textEnd() : nullptr;
    }

    // Arguments are applied in the order they were added. Empty ones are skipped; a tag code takes
    // precedence over a position.
    for (int i = 0; i < argCount_; ++i) {
        const Arg& arg = args_[i];
        if (!arg.text[0] || !text)
            continue;
        if (arg.code >= 0) {
            manager_->fillPlaceholder(static_cast<uint16_t>(arg.code), arg.text);
            continue;
        }
        if (arg.position < 0)
            continue;
        char16_t* at = text;
        // A position past the end stops at `end`, and the copy below then writes nothing.
        for (int skip = 0; skip < arg.position && at < end; ++skip)
            ++at;
        // Overwrites characters and never inserts: "42" at position 6 of "Score 000" gives "Score
        // 420". The copy stops at the text's terminator or at a 0xF8FF code, so an argument cannot
        // lengthen the message.
        for (const char16_t* from = arg.text; *from && at < end && *at != 0 && *at != 0xF8FF; ++from, ++at)
            *at = *from;
    }

    // Alignment comes after the arguments, since they can change the characters being aligned.
    manager_->alignMode = alignLines;
    manager_->setAlignH(x, alignH);
    manager_->setAlignV(y, alignV);
    if (bound_)
        manager_->anchorTo(cast_);
    if (manager_->typingOff && manager_->message())
        manager_->typeText();
    laidOut_ = true;
}

void FlitmarkCastMessage::setTextF(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    formatWide(literal_, kArgLength, format, args);
    va_end(args);
    literalMode_ = true;
}

// Hands out the next free slot, reset to defaults so that code and position both start at -1. The
// setters fill in one of them, and refresh tells the two kinds of argument apart by that. Returns
// null once all slots are taken.
FlitmarkCastMessage::Arg* FlitmarkCastMessage::nextArg()
{
    if (argCount_ >= kMaxArgs)
        return nullptr;
    Arg* arg = &args_[argCount_++];
    *arg = Arg();
    return arg;
}

void FlitmarkCastMessage::setTagArgF(uint16_t code, const char* format, ...)
{
    Arg* arg = nextArg();
    if (!arg)
        return;
    arg->code = code;
    va_list args;
    va_start(args, format);
    formatWide(arg->text, kArgLength, format, args);
    va_end(args);
}

void FlitmarkCastMessage::setIndexArgF(int position, const char* format, ...)
{
    Arg* arg = nextArg();
    if (!arg)
        return;
    arg->position = position;
    va_list args;
    va_start(args, format);
    formatWide(arg->text, kArgLength, format, args);
    va_end(args);
}

// Frees the slots for new arguments and empties the literal; characters already written into a
// table message stay there.
void FlitmarkCastMessage::clearArgs()
{
    for (Arg& arg : args_)
        arg = Arg();
    argCount_ = 0;
    literal_[0] = 0;
}

void textHolderDelete(FlitmarkCastMessage* holder)
{
    if (!holder)
        return;
    // The manager has to be read from the holder before the delete.
    TaskBase::kill(holder->manager());
    delete holder;
}
