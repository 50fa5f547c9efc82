/*
 * Keeps its own copy of one text and lays it out in a message box that stands on an animated cast.
 * create makes the box, setText only records the new units and marks them dirty, and the next bind
 * does the layout, so a changed text appears once bind has run. Calling bind every frame is cheap,
 * because it returns early while cast, parameters and text are unchanged.
 */
#include "solo/TournamentTextSlot.h"

#include "graphic/Flitmark/Cast.h"
#include "graphic/MessageManager.h"
#include "graphic/TextWriter.h"

TournamentTextSlot::~TournamentTextSlot()
{
    params = TextCastParameter{};
    boundCast_.release();
}

void TournamentTextSlot::create(TaskBase* owner, ResFontBase* font, ResText* textTable, uint8_t drawLayer)
{
    table = textTable;
    if (box || !owner) return;
    box = new MessageManager(owner, 1, 0);
    if (!box) return;
    box->layer = drawLayer;
    // Lines close up: the prompt's two lines share one plate.
    box->lineSpacing = 1.0f;
    box->useFont(font);
    if (TextWriter* writer = box->writer()) writer->layer = drawLayer;
    box->setTextVisible(false);
    visible = 0;
    params.applyTo(box);
}

void TournamentTextSlot::setText(const char16_t* s)
{
    int n = 0;
    for (; s && s[n] && n < kTextUnits - 1; ++n) {
        // Comparing before the write keeps dirty_ clear when the same text is set again; a text
        // that is only cut shorter is caught at its terminator after the loop.
        if (text[n] != s[n]) dirty_ = true;
        text[n] = s[n];
    }
    if (text[n] != 0) dirty_ = true;
    text[n] = 0;
}

void TournamentTextSlot::setVisible(bool on)
{
    visible = on ? 1 : 0;
    if (box) box->setTextVisible(on);
}

void TournamentTextSlot::bind(const Flitmark::CastHandle& cast)
{
    if (!box) return;
    TextCastParameter fresh;
    fresh.readFromCast(cast);
    const bool moved = !fresh.sameAs(params) || cast.get() != boundCast_.get();
    if (!moved && !dirty_) return;
    params = fresh;
    boundCast_ = cast;
    relayout();
}

void TournamentTextSlot::relayout()
{
    dirty_ = false;
    // The box lets go of the cast it stood on, takes the text again and stands on the cast.
    int n = 0;
    while (n < kTextUnits - 1 && text[n]) ++n;
    box->setMessageText(text, text + n);
    if (TextWriter* writer = box->writer()) {
        writer->shadowColor = 0;
        writer->reset();
    }
    box->wait = 0.0f;
    params.applyTo(box);
    box->anchorTo(boundCast_);
    box->setTextVisible(visible != 0);
}
