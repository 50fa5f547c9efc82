/*
 * Draws a test-mode page from a constant item table and turns one frame of input into cursor
 * moves, value steps or a yes/no answer. setItems creates the boxes a table needs, and the draw
 * methods fill them either from the message table or from text a page formats itself. Derived
 * pages act on their own decides first and then hand the input to baseInput, with cursor_, values_
 * and confirm_ as the shared state.
 */
#include "cabinet/MenuPageBase.h"

#include "graphic/ResText.h"

#include <cstdio>

namespace gameTestMode {

namespace {

constexpr float kTitleX = 300.0f, kTitleY = 100.0f;
constexpr float kFooterX = 960.0f, kFooterY = 920.0f;
constexpr float kLabelX = 400.0f;
constexpr float kValueRight = 1300.0f;
constexpr float kConfirmCursorX = 1200.0f;
constexpr char16_t kCursorText[] = u"> ";

// Decode a UTF-8 text of the page's own (one to three bytes a character) into a page
// buffer; always terminated.
const char16_t* widen(char16_t (&out)[MenuPageBase::kValueUnits], const char* utf8)
{
    int n = 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8 ? utf8 : "");
    // Stops at 31 units to leave room for the terminator; longer text is cut.
    while (*p && n + 1 < MenuPageBase::kValueUnits) {
        // The following bytes are tested for zero so that a sequence cut short cannot carry p past
        // the terminator. As an example, EF BD 9E becomes 0xF000 | 0xF40 | 0x1E = 0xFF5E.
        if (*p >= 0xE0 && p[1] && p[2]) {
            out[n++] = char16_t((p[0] & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F));
            p += 3;
        } else if (*p >= 0xC0 && p[1]) {
            out[n++] = char16_t((p[0] & 0x1F) << 6 | (p[1] & 0x3F));
            p += 2;
        } else {
            out[n++] = char16_t(*p++);
        }
    }
    out[n] = 0;
    return out;
}

const char16_t* endOf(const char16_t* text)
{
    while (*text) ++text;
    return text;
}

} // namespace

MenuPageBase::MenuPageBase(const PageTexts& texts, int32_t title, int32_t footer, const Item* items, int count)
    : texts_(texts)
{
    // These three exist before setItems runs, since it may draw the cursor, and show uses them
    // without a null check.
    title_ = new TextBox(texts.owner, texts.font);
    footer_ = new TextBox(texts.owner, texts.font);
    cursorBox_ = new TextBox(texts.owner, texts.font);
    if (const char16_t* text = message(title)) title_->set(text, tableEnd(), kTitleX, kTitleY, TextBox::kLeft);
    if (const char16_t* text = message(footer)) footer_->set(text, tableEnd(), kFooterX, kFooterY, TextBox::kCentre);
    setItems(items, count);
}

MenuPageBase::~MenuPageBase()
{
    // The message boxes are tasks under the test mode and go with it; only the holders are ours.
    delete title_;
    delete footer_;
    delete cursorBox_;
    // Goes over all rows, not just count_, because a list that shrank keeps its extra boxes; rows
    // without a box hold null, which delete ignores.
    for (int i = 0; i < kMaxItems; ++i) {
        delete labels_[i];
        delete valueBoxes_[i];
    }
}

void MenuPageBase::setItems(const Item* items, int count)
{
    // The table is kept by pointer, not copied, so it must live as long as the page uses it.
    items_ = items;
    count_ = count < 0 ? 0 : (count > kMaxItems ? kMaxItems : count);
    for (int i = 0; i < count_; ++i) {
        // Values start again from zero on each call, so a page sets its own values afterwards.
        values_[i] = 0;
        valueTexts_[i][0] = 0;
        // Boxes from an earlier call are reused, which lets a page call this at every refresh
        // without leaking them.
        if (items_[i].label != -1 && !labels_[i]) labels_[i] = new TextBox(texts_.owner, texts_.font);
        if (items_[i].value != -1 && !valueBoxes_[i]) valueBoxes_[i] = new TextBox(texts_.owner, texts_.font);
        drawLabel(i);
    }
    if (anySelectable()) drawCursor();
}

bool MenuPageBase::anySelectable() const
{
    for (int i = 0; i < count_; ++i)
        if (items_[i].selectable) return true;
    return false;
}

const char16_t* MenuPageBase::message(int32_t column) const
{
    // A negative column, such as the -1 of an item without a label, gives null, and callers then
    // clear the box or leave it alone.
    return texts_.table && column >= 0 ? texts_.table->message(0, column) : nullptr;
}

const char16_t* MenuPageBase::tableEnd() const { return texts_.table ? texts_.table->textEnd() : nullptr; }

void MenuPageBase::show(bool visible)
{
    title_->show(visible);
    footer_->show(visible);
    cursorBox_->show(visible);
    for (int i = 0; i < kMaxItems; ++i) {
        // Boxes of rows a shorter list no longer has stay hidden.
        const bool row = visible && i < count_;
        if (labels_[i]) labels_[i]->show(row);
        if (valueBoxes_[i]) valueBoxes_[i]->show(row);
    }
}

void MenuPageBase::drawLabel(int item)
{
    if (!labels_[item]) return;
    if (const char16_t* text = message(items_[item].label))
        labels_[item]->set(text, tableEnd(), kLabelX, itemY(item), TextBox::kLeft);
    else
        labels_[item]->clear();
}

void MenuPageBase::drawLabelText(int item, const char* utf8)
{
    if (!labels_[item]) return;
    // Decoded into the item's own buffer, so the text outlives the caller's local string and rows
    // do not overwrite each other.
    const char16_t* text = widen(labelTexts_[item], utf8);
    labels_[item]->set(text, endOf(text), kLabelX, itemY(item), TextBox::kLeft);
}

void MenuPageBase::drawValue(int item)
{
    TextBox* box = valueBoxes_[item];
    if (!box) return;
    if (items_[item].value == kNumber) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%d", int(values_[item]));
        drawValueText(item, digits);
        return;
    }
    // The value is an offset from the base column: base 30 with value 3 shows column 33, and a
    // yes/no item shows 65 or 66.
    if (const char16_t* text = message(items_[item].value + values_[item]))
        box->set(text, tableEnd(), kValueRight, itemY(item), TextBox::kRight);
    else
        box->clear();
}

void MenuPageBase::drawValueText(int item, const char* utf8)
{
    TextBox* box = valueBoxes_[item];
    if (!box) return;
    const char16_t* text = widen(valueTexts_[item], utf8);
    box->set(text, endOf(text), kValueRight, itemY(item), TextBox::kRight);
}

void MenuPageBase::drawCursor()
{
    const float x = confirm_ ? kConfirmCursorX : kLabelX;
    // The end pointer leaves out the terminator. Right alignment at the label's x puts the mark to
    // the left of the label.
    cursorBox_->set(kCursorText, kCursorText + 2, x, itemY(cursor_), TextBox::kRight);
}

void MenuPageBase::hideCursor() { cursorBox_->clear(); }

bool MenuPageBase::input(const Input& in)
{
    show(true);
    return baseInput(in);
}

bool MenuPageBase::inputFinishingOnDecide(const Input& in)
{
    show(true);
    if (in.decide) return true;
    return baseInput(in);
}

bool MenuPageBase::baseInput(const Input& in)
{
    // Guards both the item lookup below and the modulo by count_.
    if (count_ == 0) return false;
    const Item& current = items_[cursor_];
    // Confirm mode swallows the whole frame, so the cursor cannot leave the item. A decide closes
    // it whatever the answer; a page that acts on yes must check values_ before calling this.
    if (confirm_) {
        if (in.decide) {
            confirm_ = false;
            if (valueBoxes_[cursor_]) valueBoxes_[cursor_]->clear();
            drawCursor();
        } else if (in.toggle) {
            values_[cursor_] = values_[cursor_] ? 0 : 1;
            drawValue(cursor_);
        }
        return false;
    }

    if (in.next || in.previous) {
        // Going back is a step of count_ - 1, which keeps the modulo positive: with 10 items, 0
        // goes to 9 and 9 to 18 % 10 = 8. The loop skips unselectable rows and ends back at the
        // cursor if there is no other.
        const int step = in.next ? 1 : count_ - 1;
        int item = cursor_;
        do {
            item = (item + step) % count_;
        } while (item != cursor_ && !items_[item].selectable);
        if (item != cursor_) {
            cursor_ = item;
            drawCursor();
        }
        return false;
    }

    if (current.maximum <= 0) return false;
    if (current.value == kConfirm) {
        if (in.decide) {
            confirm_ = true;
            // Each question opens on 0, so an earlier yes is not carried over.
            values_[cursor_] = 0;
            drawValue(cursor_);
            drawCursor();
        }
        return false;
    }
    int32_t value = values_[cursor_];
    if (in.valueDown) {
        // Steps wrap at both ends: in a range of 3 to 5, down from 3 gives 5 and up from 5 gives
        // 3.
        value = value - 1 < current.minimum ? current.maximum : value - 1;
    } else if (in.valueUp) {
        value = value + 1 > current.maximum ? current.minimum : value + 1;
    } else {
        return false;
    }
    values_[cursor_] = value;
    drawValue(cursor_);
    return false;
}

} // namespace gameTestMode
