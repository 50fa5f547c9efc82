#pragma once

#include "cabinet/TestModeTextBox.h"

#include <cstdint>

class ResFontBase;
class ResText;
class TaskBase;

namespace gameTestMode {

// What every page of the test mode shares: the test-mode task that owns the text boxes, its
// font and its message table (row 0).
struct PageTexts {
    TaskBase* owner = nullptr;
    ResFontBase* font = nullptr;
    const ResText* table = nullptr;
};

// One item of a page (constant tables).
struct Item {
    int32_t label;       // column of the label; -1 none
    int32_t value;       // -1 no value; kNumber the value in decimal; else the base column
    int32_t minimum;
    int32_t maximum;     // -1 or 0: the value cannot be changed
    int32_t selectable;  // 0 or 1
};

// The operator's commands of one frame.
struct Input {
    bool decide = false;
    bool next = false;
    bool previous = false;
    bool valueDown = false;
    bool valueUp = false;
    bool toggle = false;  // in confirm mode
};

// Base of the test-mode pages: a title, a footer, a list of items with labels and values,
// and a cursor moved over the selectable items.
class MenuPageBase {
public:
    static constexpr int kMaxItems = 17;  // the rows that fit between the title and the footer
    static constexpr int32_t kNumber = 74;
    static constexpr int32_t kConfirm = 65;  // the value column of a yes/no item
    static constexpr int kValueUnits = 32;

    MenuPageBase(const PageTexts& texts, int32_t title, int32_t footer, const Item* items, int count);
    virtual ~MenuPageBase();
    MenuPageBase(const MenuPageBase&) = delete;
    MenuPageBase& operator=(const MenuPageBase&) = delete;

    // Draw every box of the page, or none.
    virtual void show(bool visible);
    // Read the values the page shows (the bookkeeping pages).
    virtual void refresh() {}
    // Handle one frame of input; true when the page is finished. The page shows itself first.
    virtual bool input(const Input& in);

    int cursor() const { return cursor_; }
    int32_t value(int item) const { return values_[item]; }
    bool confirmMode() const { return confirm_; }
    int itemCount() const { return count_; }
    const TextBox& titleBox() const { return *title_; }
    const TextBox& footerBox() const { return *footer_; }
    const TextBox& cursorBox() const { return *cursorBox_; }
    // Null when the item has no such box.
    const TextBox* labelBox(int item) const { return labels_[item]; }
    const TextBox* valueBox(int item) const { return valueBoxes_[item]; }

protected:
    // The base handling: confirm mode, cursor moves and value changes. True when the page is
    // finished (never, in the base).
    bool baseInput(const Input& in);
    // The input of the pages that only lead on: a decide finishes them.
    bool inputFinishingOnDecide(const Input& in);
    // Show a value: in decimal, or the column of its base plus the value.
    void drawValue(int item);
    // Show `text` (UTF-8, formatted by the page) as the item's value.
    void drawValueText(int item, const char* utf8);
    void drawCursor();
    void hideCursor();
    // Show the label column of an item (its own text for column -1 is the caller's).
    void drawLabel(int item);
    void drawLabelText(int item, const char* utf8);
    // A message of row 0 and the end of the table.
    const char16_t* message(int32_t column) const;
    const char16_t* tableEnd() const;
    float itemY(int item) const { return 200.0f + 40.0f * float(item); }
    // Create the item boxes for `count` items (pages whose count is known only later).
    void setItems(const Item* items, int count);
    bool anySelectable() const;

    PageTexts texts_;
    const Item* items_ = nullptr;
    int count_ = 0;
    int cursor_ = 0;
    int32_t values_[kMaxItems] = {};
    bool confirm_ = false;
    TextBox* title_ = nullptr;
    TextBox* footer_ = nullptr;
    TextBox* cursorBox_ = nullptr;
    TextBox* labels_[kMaxItems] = {};
    TextBox* valueBoxes_[kMaxItems] = {};
    char16_t valueTexts_[kMaxItems][kValueUnits] = {};
    char16_t labelTexts_[kMaxItems][kValueUnits] = {};
};

} // namespace gameTestMode
