/*
 * Shows one line of text through a message manager that types it in a single call and is then left
 * alone. The box keeps pointers to the caller's characters, not a copy, so the text must stay
 * alive while it is shown or read back. Pointers and position are stored before the manager is
 * checked, so the getters answer even without one.
 */
#include "cabinet/TestModeTextBox.h"

#include "graphic/MessageManager.h"
#include "graphic/TextCodes.h"
#include "graphic/TextWriter.h"

namespace gameTestMode {

namespace {

// Room for the longest line of the test mode.
constexpr int kBoxCodes = 96;

} // namespace

TextBox::TextBox(TaskBase* owner, ResFontBase* font)
{
    manager_ = new MessageManager(owner, 1, kBoxCodes);
    if (!manager_) return;
    // The box types a text once, when it is set; its own update has nothing to do.
    manager_->typingOff = true;
    manager_->speed = 0.0f;
    manager_->lineSpacing = 0.0f;
    if (TextWriter* writer = manager_->writer()) {
        if (font) writer->setFont(font);
        writer->layer = manager_->layer;
    }
}

void TextBox::set(const char16_t* text, const char16_t* end, float x, float y, Align align)
{
    text_ = text;
    end_ = end;
    x_ = x;
    y_ = y;
    if (!manager_ || !manager_->writer()) return;
    manager_->writer()->reset();
    manager_->setMessageText(text, end);
    manager_->setAlignH(x, int(align));
    manager_->setAlignV(y, 0);
    manager_->wait = 0.0f;
    // Typing comes last because it works from the text, alignment and wait set above.
    manager_->typeText();
}

void TextBox::clear()
{
    text_ = end_ = nullptr;
    if (!manager_ || !manager_->writer()) return;
    manager_->writer()->reset();
    manager_->setMessageText(nullptr, nullptr);
}

void TextBox::show(bool visible)
{
    if (!manager_) return;
    manager_->visible = visible;
    if (TextWriter* writer = manager_->writer()) writer->setVisible(visible);
}

std::u16string TextBox::text() const
{
    std::u16string out;
    // A null end never equals p, so such a text runs to its end tag or terminator.
    for (const char16_t* p = text_; p && p != end_; ++p) {
        if (*p == TextCode::kTagEnd || *p == TextCode::kTagTerminator) break;
        if (*p >= TextCode::kControlFirst && *p <= TextCode::kControlLast) continue;
        out.push_back(*p);
    }
    return out;
}

} // namespace gameTestMode
