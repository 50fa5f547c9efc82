#pragma once

#include <cstdint>

#include "graphic/Flitmark/Handle.h"
#include "mydata/Mydata_TabBase.h"

struct CursorTable;
class MydataRowScreen;

// One value row of a row-editing tab: the kind picks the value panel (MydataRowKind), the
// position cast in "setteing_panel" where the panel stands, and the value within min..max.
struct MydataRow {
    int32_t kind;
    const char* positionCast;
    int32_t min;
    int32_t max;
    int32_t value;
};

// What a row kind looks like: the value panel layer cloned for it, the cast of the clone
// moved to the row's position, the image cast that shows the value, the label panel layer
// cloned beside it, the position casts of the arrows (a format taking "right" or "left" and
// the cursor), and the image the value cast shows while focused (the plain value otherwise).
struct MydataRowKind {
    const char* panelLayer;
    const char* moveCast;
    const char* valueCast;
    const char* labelLayer;
    const char* arrowFormat;
    int32_t (*focusedImage)(int32_t value);
};

// A tab's constant description: its index, rows (templates copied in by resetRows), their
// label images and positions, the kinds its rows use, its cursor table (one position per
// row, OK one past the last row, the position past OK meaning "leave the rows"), the frame
// layers that come in and go out with the screen, and its help lines (tab-select mode, per
// row; OK shows kHelpOk).
struct MydataRowTabSpec {
    int32_t tabIndex;
    int32_t rowCount;
    const MydataRow* templates;
    const int32_t* labelImages;
    const char* const* labelPositionCasts;
    const MydataRowKind* kinds;
    int32_t kindCount;
    const CursorTable* cursorTable;
    const char* const* frameLayers;
    int32_t frameLayerCount;
    int32_t tabSelectHelp;
    const int32_t* rowHelp;
};

// The row-editing tab shared by the option and player screens: a column of value rows, each
// with a label panel and a value panel cloned from the screen's layout, the arrows beside the
// focused row, an OK panel below the rows and the help line. Left and right step the focused
// value: a fresh press wraps around, a held one stops at the end of the range until both are
// released, both held do nothing. OK commits through the screen's saving popup; leaving the
// rows drops what was not committed. The subclasses say how the rows are read from and
// written to the player's data (loadValues, storeValues) and what they preview.
class MydataRowTab : public Mydata_TabBase {
public:
    static constexpr int32_t kHelpOk = 60;
    static constexpr uint8_t kPressShown = 0;
    static constexpr uint8_t kPressOut = 1;

    // Builds the panels with the template values and installs the cursor table (the base
    // operations run here: a subclass's are not in place yet). A null spec gets no rows.
    MydataRowTab(MydataRowScreen* owner, const MydataRowTabSpec* spec);
    // Frees the rows, hides and frees the panels.
    ~MydataRowTab() override;

    void open(int32_t index) override;
    void update() override;
    void close() override;
    void enterPanel() override;
    void leavePanel() override;
    void playTabOut() override;
    void saveCursor() override;
    void restoreCursor() override;
    void setVisible(bool visible) override;
    void playScreenInOut(bool in) override;
    void onButton(int32_t kind, int32_t cursor) override;
    bool onCursorMoved(int32_t cursor) override;
    bool onPressFinished(const char* layerName, uint8_t value) override;

    virtual void reloadValues() { loadValues(); }
    // Write the rows into the player's data (the saving popup calls it when it opens).
    virtual void commitValues();
    // The save of the committed values failed: the rows stay as they are, still changed,
    // so that OK tries again (the editing does not end as it does after a save).
    void keepEditingAfterFailedSave();
    virtual bool acceptValue(int32_t row, int32_t value)
    {
        (void)row, (void)value;
        return true;
    }
    virtual void updateTabAnimations() {}
    virtual void showPreview() {}
    virtual void hidePreview() {}
    virtual void updatePreview() {}
    virtual void playPreviewOut() {}
    virtual void loadValues() {}
    virtual void storeValues() {}
    virtual void adjustLimits() {}
    virtual bool canCommit() { return true; }
    virtual void updateHelpText();
    // The value one step up or down from the row's; sets the screen's stepStopped when a
    // held step meets the end of the range. Refused values are skipped (wrapping), at most
    // once around the range: a row that refuses every value keeps its own.
    virtual int32_t stepValue(int32_t row, bool up);

    // Positions of the cursor: the rows and OK.
    int32_t positionCount() const { return okRow + 1; }
    bool onValueRow() const;
    // Copy the templates over the rows, then adjustLimits.
    void resetRows();
    void buildRowPanels();
    void placeRowPanels();
    void refreshRowTexts();
    void highlightLabels(int32_t index);
    void setupArrows();
    void placeArrows();
    void updateArrowAnimations();
    void updateOkPanel();
    // One frame's left or right on the focused row (the update's stepping part).
    void stepFocusedRow();
    // The help line with a message id (-1 keeps the previous one).
    void showHelp(int32_t id);
    // The value cast's image for a row (focused or plain).
    int32_t rowImage(int32_t row, bool focused) const;
    const MydataRowKind* kindOf(int32_t row) const;

    MydataRowScreen* owner = nullptr;
    const MydataRowTabSpec* spec = nullptr;
    int32_t rowCount = 0;
    MydataRow* rows = nullptr;
    int32_t labelCount = 0;
    int32_t okRow = 0;
    int32_t tabIndex = 0;
    Flitmark::LayerHandle* valuePanels = nullptr;
    Flitmark::LayerHandle* labelPanels = nullptr;
    Flitmark::LayerHandle rightArrow;
    Flitmark::LayerHandle leftArrow;
    Flitmark::LayerHandle okPanel;
    int32_t savedCursor = 0;
    uint8_t committed = 0;
    uint8_t leaveAfterSave = 0;
    uint8_t helpEditing = 0;
    uint8_t okHighlighted = 0;
    uint8_t arrowEditing = 0;
    int32_t shownHelp = -1;
};
