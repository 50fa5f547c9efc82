#include "graphic/MessageManager.h"

#include "graphic/MessageText.h"
#include "graphic/ResArchiveFont.h"
#include "graphic/ResText.h"
#include "graphic/TextCodes.h"
#include "graphic/TextWriter.h"
#include "runtime/SoundSystemXAudio2.h"

#include <algorithm>

namespace {

// The root kind of the asset root, where the font archives are.
constexpr int kFontRootKind = 0;

} // namespace

const uint32_t MessageManager::kPalette[kPaletteSize] = {
    0x000000FFu, 0x808080FFu, 0xC0C0C0FFu, 0xFFFFFFFFu, 0xFF0000FFu, 0xFFFF00FFu, 0x00FF00FFu, 0x00FFFFFFu,
    0x0000FFFFu, 0xFF00FFFFu, 0x800000FFu, 0x808000FFu, 0x008000FFu, 0x008080FFu, 0x000080FFu, 0x800080FFu,
};

MessageManager::MessageManager(TaskBase* parent, int group, int textLength) : TaskBase(group, parent)
{
    std::copy(kPalette, kPalette + kPaletteSize, palette);
    writer_ = new TextWriter(this, textLength > 0 ? textLength : 256);
    table_ = new ResText(this);
    if (writer_) writer_->layer = layer;
}

MessageManager::~MessageManager()
{
    if (writer_) writer_->reset();
}

const char16_t* MessageManager::textEnd() const
{
    if (literalEnd_) return literalEnd_;
    return table_ ? table_->textEnd() : nullptr;
}

void MessageManager::update()
{
    if (!typingOff && message_) typeText();
}

void MessageManager::setFont(const char* name)
{
    if (!writer_) return;
    if (name && writer_->ownFont()) {
        // Font archives lie below the asset root; the name is resolved for the current
        // language by the load itself.
        writer_->ownFont()->load(name, kFontRootKind);
        writer_->setFont(writer_->ownFont());
    } else {
        writer_->setFont(fontGetDefault());
    }
    writer_->layer = layer;
}

void MessageManager::useFont(ResFontBase* font)
{
    if (!writer_) return;
    if (font) writer_->setFont(font);
    else writer_->setFont(fontGetDefault());
    writer_->layer = layer;
}

void MessageManager::setMessageAt(int row, int column, uint8_t modeByte, float x, float y, uint32_t newColor)
{
    setMessage(row, column);
    lineStartX = cursorX = lineLeft_ = x;
    lineStartY = cursorY = y;
    color = defaultColor = newColor;
    mode = modeByte;
}

void MessageManager::setMessage(int row, int column)
{
    if (writer_) writer_->anchor.clear();
    // A negative row or column asks for no message: nothing is looked up.
    message_ = table_ && row >= 0 && column >= 0 ? table_->message(row, column) : nullptr;
    literalEnd_ = nullptr;
    lineCount = 0;
}

void MessageManager::setMessageText(const char16_t* text, const char16_t* end)
{
    message_ = text;
    literalEnd_ = text ? end : nullptr;
    lineCount = 0;
    if (writer_) {
        writer_->anchor.clear();
        if (!text) writer_->reset();
    }
}

void MessageManager::anchorTo(const Flitmark::CastHandle& cast)
{
    if (writer_) writer_->anchor.set(cast);
}

float MessageManager::measureWidth(const char16_t* text) const
{
    if (!writer_ || !text) return 0.0f;
    return MessageText::measureWidth(text, textEnd(), *writer_, wrapWidth);
}

float MessageManager::measureHeight(const char16_t* text) const
{
    if (!writer_ || !text) return 0.0f;
    return MessageText::measureHeight(text, textEnd(), *writer_, wrapWidth, lineSpacing);
}

void MessageManager::setAlignH(float x, int align)
{
    if (align == 1) {
        if (alignMode == 0) {
            lineStartX = cursorX = x - measureWidth(message_) / 2.0f;
            lineLeft_ = cursorX;
            return;
        }
        // Every line centred on x: only the next line's width counts, measured as typing
        // will break it. A line started by a newline tag is measured after the tag; a line
        // started by wrapping begins with the character the position is on.
        float width = 0.0f;
        if (writer_ && message_) {
            const char16_t* from = message_;
            if (lineCount > 0 && from < textEnd() && *from == TextCode::kTagNewline) ++from;
            width = MessageText::typedLineWidth(from, textEnd(), *writer_, wrapWidth);
        }
        lineStartX = x;
        cursorX = x - width / 2.0f;
        lineLeft_ = cursorX;
        return;
    } else if (align == 2) {
        lineStartX = cursorX = x - measureWidth(message_);
    } else {
        lineStartX = cursorX = x;
    }
    lineLeft_ = cursorX;
}

void MessageManager::setAlignV(float y, int align)
{
    float top = y;
    if (align == 1) top = y - measureHeight(message_) / 2.0f;
    else if (align == 2) top = y - measureHeight(message_);
    lineStartY = cursorY = top;
}

void MessageManager::centerBoth()
{
    setAlignH(lineStartX, 1);
    lineStartY = cursorY = lineStartY - measureHeight(message_) / 2.0f;
}

bool MessageManager::fillPlaceholder(uint16_t code, const char16_t* text)
{
    if (!message_) return false;
    // The table's image is the manager's own heap copy; placeholders are filled in place.
    return MessageText::fillPlaceholder(const_cast<char16_t*>(message_), textEnd(), code, text);
}

bool MessageManager::textCopyStripped(char16_t* destination, size_t count, const char16_t* text) const
{
    return MessageText::textCopyStripped(destination, count, text, textEnd());
}

void MessageManager::newline()
{
    ++lineCount;
    if (alignMode == 1) {
        setAlignH(lineStartX, 1);
    } else if (alignMode == 2) {
        lineStartX = cursorX = cursorX - measureWidth(message_);
    } else {
        cursorX = lineStartX;
    }
    lineLeft_ = cursorX;
    const float height = float(writer_ && writer_->font ? writer_->font->lineHeight() : 24);
    cursorY += height * (writer_ ? writer_->scaleY : 1.0f) + lineSpacing;
}

bool MessageManager::handleTag(uint16_t code, const char16_t* after)
{
    const int args = MessageText::tagArguments(code);
    if (args < 0) return false;
    const char16_t* end = textEnd();
    // A tag whose arguments would run past the table ends the message.
    if (!after || (end && after + args > end)) {
        message_ = nullptr;
        return true;
    }
    const uint16_t argument = args > 0 ? uint16_t(after[0]) : 0;
    const char16_t* next = after + args;
    switch (code) {
    case TextCode::kTagTerminator:
    case TextCode::kTagEnd:
        speed = defaultSpeed;
        speedLocked = false;
        next = nullptr;
        break;
    case TextCode::kTagNewline:
        newline();
        break;
    case TextCode::kTagPageClear:
        cursorX = lineLeft_ = lineStartX;
        cursorY = lineStartY;
        if (writer_) writer_->reset();
        speed = defaultSpeed;
        speedLocked = false;
        break;
    case TextCode::kTagColor:
        // An index past the palette changes nothing.
        if (argument < kPaletteSize) color = palette[argument];
        break;
    case TextCode::kTagDefaultColor: color = defaultColor; break;
    case TextCode::kTagPause: wait = -1.0f; break;
    case TextCode::kTagDelay: wait = float(argument) * delayUnit; break;
    case TextCode::kTagSpeed:
        if (!speedLocked) speed = float(argument);
        break;
    default: break;  // nothing, or a placeholder's argument
    }
    message_ = next;
    return true;
}

void MessageManager::typeText()
{
    if (!writer_) return;
    if (wait >= 1.0f) wait -= 1.0f;
    bool first = true;
    const char16_t* end = textEnd();
    while (message_ && wait >= 0.0f && wait < 1.0f) {
        // A message without its end tag stops at the end of the table.
        if (end && message_ >= end) {
            message_ = nullptr;
            break;
        }
        const uint16_t code = *message_;
        if (MessageText::isTagCode(code)) {
            if (!handleTag(code, message_ + 1)) break;  // an unknown tag stops typing here
            if (speed <= 0.0f && wait > 0.0f) wait = 0.0f;
            continue;
        }
        const float advance = writer_->glyphAdvance(code);
        // Measured from where the line began: with centred lines the line start is the
        // centre, and lines would otherwise run half their width past the wrap width.
        if (wrapWidth > 0.0f && cursorX + advance - lineLeft_ > wrapWidth) newline();
        writer_->mode = mode;
        writer_->setColor32(color);
        if (writer_->outlineColor != outlineColor) writer_->setOutlineColor(outlineColor);
        writer_->setVisible(visible);
        writer_->setPosition(cursorX, cursorY);
        const char16_t one[2] = {char16_t(code), 0};
        cursorX += writer_->writeText(one);
        ++message_;
        wait += delayUnit * speed;
        if (first && typingSound >= 0) soundPlaySe(typingSound);
        first = false;
    }
}

void MessageManager::setTextVisible(bool on)
{
    visible = on;
    if (writer_) writer_->setVisible(on);
}
