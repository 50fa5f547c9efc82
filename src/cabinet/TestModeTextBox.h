#pragma once

#include <cstdint>
#include <string>

class MessageManager;
class ResFontBase;
class TaskBase;

namespace gameTestMode {

// One line of the operator test mode: a message box (a child task of the test mode) that
// shows a text of the test-mode table or of its page, placed and aligned once when set.
// Setting a text types it at once; nothing is redone while it stays.
class TextBox {
public:
    // Horizontal alignment at x.
    enum Align { kLeft = 0, kCentre = 1, kRight = 2 };

    // A box under `owner` in group 1 drawing with `font` (may be null: nothing is drawn).
    TextBox(TaskBase* owner, ResFontBase* font);

    // Show `text` (up to `end` or its end tag) with its line start at (x, y), aligned.
    void set(const char16_t* text, const char16_t* end, float x, float y, Align align);
    // Show nothing.
    void clear();
    // Draw the box or not (the text stays).
    void show(bool visible);

    // The text shown, without tags (tests and tools read pages through this).
    std::u16string text() const;
    bool empty() const { return text_ == nullptr; }
    float x() const { return x_; }
    float y() const { return y_; }

private:
    MessageManager* manager_ = nullptr;
    const char16_t* text_ = nullptr;
    const char16_t* end_ = nullptr;
    float x_ = 0.0f;
    float y_ = 0.0f;
};

} // namespace gameTestMode
