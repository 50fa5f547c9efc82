#pragma once

#include <cstdint>

#include "graphic/Flitmark/Handle.h"
#include "menu/TextCastParameter.h"

class MessageManager;
class ResFontBase;
class ResText;
class TaskBase;

// One text of the bracket screen drawn with the tournament's own font: a score at a bracket
// position or the controller window's prompt. The screen binds it to its cast every frame so
// the text follows the cast's animation; it is laid out again only when the cast or the text
// changed.
class TournamentTextSlot {
public:
    static constexpr int kTextUnits = 128;

    TournamentTextSlot() = default;
    // The message box is a child task of the screen's task and dies with it.
    ~TournamentTextSlot();
    TournamentTextSlot(const TournamentTextSlot&) = delete;
    TournamentTextSlot& operator=(const TournamentTextSlot&) = delete;

    // The message box on the shared font and text table at a draw layer, hidden.
    void create(TaskBase* owner, ResFontBase* font, ResText* table, uint8_t drawLayer);
    // The text to show (at most 127 units are kept; the copy is the slot's own).
    void setText(const char16_t* s);
    // Shown or hidden; the text stays.
    void setVisible(bool on);
    // Stand on the cast: its parameters are read and applied when they changed.
    void bind(const Flitmark::CastHandle& cast);

    char16_t text[kTextUnits] = {};
    ResText* table = nullptr;
    MessageManager* box = nullptr;
    TextCastParameter params;
    uint8_t visible = 0;

private:
    void relayout();

    Flitmark::CastHandle boundCast_;
    bool dirty_ = false;
};
