#pragma once

#include "graphic/Flitmark/Handle.h"
#include "runtime/TaskBase.h"

#include <cstddef>
#include <cstdint>

class ResFontBase;
class ResText;
class TextWriter;

// The game's message box: a task owning a text table and a text writer. It selects a
// message by row and column, places and aligns it, and feeds it to the writer all at once
// or character by character (typing), following the message's inline tags.
class MessageManager : public TaskBase {
public:
    static constexpr int kPaletteSize = 16;
    // Black, grey, silver, white, red, yellow, lime, aqua, blue, fuchsia, maroon, olive,
    // green, teal, navy, purple; 0xRRGGBBAA, opaque.
    static const uint32_t kPalette[kPaletteSize];

    // A task of the group under the parent with a writer of `textLength` (256 when 0) and an
    // empty text table, both its work items.
    MessageManager(TaskBase* parent, int group, int textLength);
    // Resets the writer; the task's work items go with it.
    ~MessageManager() override;

    // Once a frame: types the current message unless typing is off.
    void update() override;
    // Run the handler of a tag; `after` is the code after the tag. False for a code in no
    // row of the tag table. The position after the tag's arguments (none after an end tag)
    // becomes the current message position.
    virtual bool handleTag(uint16_t code, const char16_t* after);

    // Load the writer's own font from a font archive and use it; with no name, use the
    // program-wide default font. The writer takes the manager's draw layer.
    void setFont(const char* name);
    // Write with a font loaded by the caller, who keeps it while the manager lives (boxes
    // that share one font read and make its pages once); null: the default font.
    void useFont(ResFontBase* font);
    // Select a message (none out of range) with its place, mode byte and colour. Selecting
    // any message lets go of the cast the last text stood on (see anchorTo).
    void setMessageAt(int row, int column, uint8_t mode, float x, float y, uint32_t color);
    void setMessage(int row, int column);
    // Select a text of the caller's instead of a table message; `end` is one past its last
    // code (no walk reads at or past it). The text must live while it is the message. No
    // text (null) clears the box: what was already typed goes from the writer too, since the
    // writer draws its codes every frame until it is emptied.
    void setMessageText(const char16_t* text, const char16_t* end);
    // The text now selected stands on a layout cast: it is drawn only while the cast is on
    // screen (TextAnchor), so it leaves with the cast's layer, page or popup. Call after the
    // message is selected; the next selection forgets the cast.
    void anchorTo(const Flitmark::CastHandle& cast);
    // Horizontal placement: 0 left at x, 1 centred on x, 2 right at x.
    void setAlignH(float x, int align);
    // Vertical placement: 0 top at y, 1 centred on y, 2 bottom at y.
    void setAlignV(float y, int align);
    // Centre on the line start in both directions.
    void centerBoth();
    // The widest line of a text of the table, and the height of its lines.
    float measureWidth(const char16_t* text) const;
    float measureHeight(const char16_t* text) const;
    // Overwrite the characters after the first `code` tag of the current message with
    // `text`, tags skipped, never past the message's end tag. False when the message ends
    // before the tag (or there is none).
    bool fillPlaceholder(uint16_t code, const char16_t* text);
    // Copy a message of the table into `count` codes without its tags (newline tags as
    // 0x000A); always terminated; false for no buffer or a count of 0.
    bool textCopyStripped(char16_t* destination, size_t count, const char16_t* message) const;
    // Type what the wait counter allows this frame.
    void typeText();

    TextWriter* writer() const { return writer_; }
    // Show or hide the text: `visible` applies to what is typed next, the writer holds what
    // is already typed, so both change.
    void setTextVisible(bool on);
    ResText* table() const { return table_; }
    const char16_t* message() const { return message_; }

    float lineStartX = 0.0f;
    float lineStartY = 0.0f;
    float cursorX = 0.0f;
    float cursorY = 0.0f;
    uint32_t color = 0xFFFFFFFFu;
    uint32_t defaultColor = 0xFFFFFFFFu;
    // Drawn round every character typed from now on; alpha 0 (the default) draws none.
    uint32_t outlineColor = 0;
    uint32_t palette[kPaletteSize];
    uint8_t layer = 20;
    float lineSpacing = 3.0f;
    float wrapWidth = 0.0f;
    // How lines after the first are placed: 0 left, 1 each line centred, 2 right.
    int alignMode = 0;
    // Lines started by a newline tag or by wrapping.
    int lineCount = 0;
    uint8_t mode = 0;
    bool visible = true;
    // Typing: the wait counter (-1: paused until the owner sets 0), frames per character.
    float wait = 0.0f;
    float speed = 0.0f;
    float defaultSpeed = 0.0f;
    float delayUnit = 1.0f;
    bool speedLocked = false;
    bool typingOff = false;
    int32_t typingSound = -1;

private:
    // Where the text table ends: no walk reads at or past it.
    const char16_t* textEnd() const;
    void newline();

    TextWriter* writer_ = nullptr;
    ResText* table_ = nullptr;
    const char16_t* message_ = nullptr;
    // The end of a caller's text while one is the message (null for table messages).
    const char16_t* literalEnd_ = nullptr;
    // Where the current line began (the line start, except for centred lines).
    float lineLeft_ = 0.0f;
};
