#pragma once

#include "graphic/Flitmark/Handle.h"

// The layout cast a text was placed on. Text drawn by a message manager is not part of the
// layout: the layout's layers hide, fade out and close with their popups without knowing of
// it. A text that remembers its cast is drawn only while that cast could be seen, so the text
// goes wherever its layer goes, whoever placed it and whatever the screen forgets to clear.
//
// The anchor holds its cast and the cast's layer (the layer keeps the cast's transform, which
// the check reads); an empty anchor leaves the text drawn as placed.
class TextAnchor {
public:
    // Out of line: the handles' types are complete only there.
    TextAnchor();
    ~TextAnchor();
    TextAnchor(const TextAnchor&) = delete;
    TextAnchor& operator=(const TextAnchor&) = delete;

    // Stand on `cast` (an empty handle, or a cast outside any layer, clears the anchor).
    void set(const Flitmark::CastHandle& cast);
    // Stand on nothing: the text is drawn wherever it was placed.
    void clear();
    bool empty() const { return !cast_; }
    const Flitmark::CastHandle& cast() const { return cast_; }

    // Whether a text on the cast may be drawn: true without a cast; otherwise false while the
    // layer is hidden, while its scene is hidden or not shown by its player, once the scene
    // it was in has gone, and while the colour the cast takes from its parents has no alpha
    // left (a layer or window that has faded out). The cast's own display flag and colour do
    // not count: text casts are invisible boxes by design.
    bool shown() const;
    // How strongly a text on the cast is drawn, from 0 to 1: the alpha left in the colour the
    // cast takes from its parents, so that the text comes and goes with the layer or window
    // fading in or out under it; 1 without a cast, and for a cast that keeps its own colour.
    float strength() const;

private:
    Flitmark::CastHandle cast_;
    Flitmark::LayerHandle layer_;
    // The layer was in a scene when the text was placed: a layer that has left it is off
    // screen.
    bool inScene_ = false;
};
