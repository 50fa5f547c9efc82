#pragma once

#include "graphic/DrawList.h"
#include "graphic/Flitmark/Handle.h"
#include "runtime/TaskBase.h"

#include <cstdint>

class FlitmarkScenePlayer;
class ResFlitmarkProject;
class ResArchiveFont;
class ResText;
class ResFontBase;
class ResTex;
class TextWriter;
struct MatchEntry;

// The players' information panels over a replay: grade, rating, hometown, affiliation and the
// regional and nationwide ranking of each player, in the player's colour, toggled by a
// button; and the button hints that fade out once the match is under way.

namespace Nubi::Replay {

// One player's panel: the layer "info" of its scene, six texts and the in/loop/out states.
class LayerControlReplayInfo : public TaskBase {
public:
    enum AnimState : int32_t { kIdle = 0, kPlayingIn = 1, kLooping = 2, kPlayingOut = 3 };
    enum TextMode : int32_t { kModeNumber = 0, kModeLiteral = 1 };
    static constexpr int kTexts = 6;
    static constexpr int kLiteralUnits = 16;
    // The text index that sets the panel colour instead of a text.
    static constexpr int kColorIndex = 6;
    // Offset of the grade texts in the panel's text table.
    static constexpr int kGradeTextBase = 210;

    struct Text {
        int32_t value = 0;
        int32_t mode = kModeNumber;
        char16_t literal[kLiteralUnits] = {};
        uint8_t placeholder = 1;       // shows the three long-vowel marks
        uint8_t placeholderLatched = 0;  // a negative value was given: placeholder from then on
        uint8_t visible = 0;
        float x = 0.0f;  // where the refresh put it (screen pixels)
        float y = 0.0f;
        uint8_t alignH = 0;  // the text cast's alignment: 0 from x, 1 centred, 2 ending at x
        uint8_t alignV = 0;
        uint32_t color = 0xFFFFFFFFu;  // 0xRRGGBBAA, the text cast's colour
    };

    explicit LayerControlReplayInfo(TaskBase* parent);
    ~LayerControlReplayInfo() override;

    // Bind the cast layer "info" of a slot's scene (none: the panel stays logical only), hide
    // it and clear the text state.
    void bind(FlitmarkScenePlayer* player);
    // Set text `index` (0-5) from a value, or the panel colour (index 6).
    void setInfo(int index, int32_t value, bool masked);
    void setPanelPosition(float x, float y);
    // Open (state 1, "in") or close (state 3, "out") the panel.
    void open();
    void closePanel();
    void update() override;

    // The text a panel entry shows now (the placeholder, a number or the table's literal).
    void textOf(int index, char16_t* out, int capacity) const;
    // The font the texts are written in (null: the program's default font).
    void setFont(ResFontBase* newFont);
    bool isBound() const { return bound != 0; }

    Flitmark::LayerHandle layer;
    int32_t fourPlayers = 0;
    int32_t colorIndex = 0;
    int32_t animState = kIdle;
    Text texts[kTexts];
    float panelX = 0.0f;
    float panelY = 0.0f;
    uint8_t bound = 0;
    uint8_t layerVisible = 0;
    uint8_t logoShown = 0;
    uint32_t panelColor = 0;  // 0xRRGGBBAA of "panel_color"
    uint32_t frameColor = 0;  // of the six "_panel" casts
    int32_t refreshes = 0;
    // The six text objects (draw objects of this task, drawn above the panel's layer).
    TextWriter* writers[kTexts] = {};

private:
    void refresh();
    // Write every text's string at its place into its writer (hidden panel: nothing).
    void writeTexts();
    void playAnimation(const char* name);
    bool animationEnded() const;
    void setLayerVisible(bool visible);

    FlitmarkScenePlayer* player_ = nullptr;
    ResFontBase* font_ = nullptr;
};

// The display task: the UI project, one scene player and one layer control per slot, the
// header it shows and the shown flag.
class InfoDispTask : public TaskBase {
public:
    static constexpr int kSlots = 4;
    static constexpr int kHeaderBytes = 368;

    explicit InfoDispTask(TaskBase* owner);
    ~InfoDispTask() override;

    // Load the panels' project and build the panels from a replay header (native order) and
    // the replay's own entries, one per slot of the replay (null: none is a computer). The
    // match settings are not read: playback fills them only after the panels are built, so
    // they still hold the previous match's players.
    void setup(const uint8_t* header, const MatchEntry* entries);
    // Turn the panels on or off (only a change does anything).
    void show(bool on);
    void update() override;

    uint8_t shown = 0;
    int32_t playerCount = 0;
    ResFlitmarkProject* project = nullptr;
    // The panels' font (null: the program's default font).
    ResArchiveFont* font = nullptr;
    // The network popup text that names grades, hometowns and affiliations (row 0).
    ResText* popupTexts = nullptr;
    FlitmarkScenePlayer* players[kSlots] = {};
    LayerControlReplayInfo* controls[kSlots] = {};
    uint8_t header[kHeaderBytes] = {};
    // Each slot's computer number in the replay (0: a person).
    uint8_t computerNumbers[kSlots] = {};
};

// Bind, place and fill the panels of every slot from the display's header.
void replayInfoSetupCasts(InfoDispTask& display);
// Where a slot's panel goes before the view correction, given the panel's size.
void replayInfoPanelPlace(int slot, int playerCount, float width, float height, float* x, float* y);

// Where the match presentation has put a slot's field in a match of more than two players
// (the field's top left, screen pixels); false when it has no field for the slot.
using FieldPlaceQuery = bool (*)(int slot, float* x, float* y);
// Set by the presentation while its layout of more than two fields is up; null clears it.
void replayInfoSetFieldPlaceQuery(FieldPlaceQuery query);

// The button hints: the toggle and speed hints fade out once a match runs; the third hint
// shows while a hint index is set.
class InfoButtonDisp : public DrawList::Obj {
public:
    static constexpr int kFadeFrames = 31;

    InfoButtonDisp(TaskBase* owner, uint32_t archive);
    ~InfoButtonDisp() override;

    void draw() override;
    void reset();
    // The per-frame counting of the draw: full while the manager is idle, else down to 0.
    void stepFade(bool managerIdle);

    // Texture memory heap the hints are loaded into.
    static constexpr int kHintHeap = 3;

    ResTex* hints[3] = {};
    uint32_t hintIndex = 0;
    int32_t fade = kFadeFrames;

private:
    // One hint's whole image stretched over a screen rectangle (origin top-left, y down).
    static void drawHint(ResTex* hint, float x, float y, float width, float height, float alpha);
};

// The process-wide displays (null while none exists).
extern InfoDispTask* infoDisp;
extern InfoButtonDisp* infoButtonDisp;

} // namespace Nubi::Replay
