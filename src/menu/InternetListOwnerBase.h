#pragma once

#include <cstdint>

#include "menu/CommonPopupOwnerMenuTask.h"
#include "menu/InfoRuleSlot.h"
#include "menu/InternetListDelegater.h"

class InternetFlitmarkExt;
class InternetListObject;
struct InternetListFilterBlock;

// The menu task base of the online screens that show a list: it owns the list and the layer
// list cache its subclass makes, turns list events into cursor moves and presses with their
// sounds, and shows a room's rules in an info panel of nine rule slots laid out on the
// position casts of the room's rule family.
class InternetListOwnerBase : public CommonPopupOwnerMenuTask, public InternetListDelegater {
public:
    static constexpr int kInfoSlots = 9;
    static constexpr int kRuleBlockBytes = 12;
    static constexpr int kArrowNameSize = 30;

    // List events of onListEvent.
    enum ListEvent : int32_t { kEventCursorOver = 1, kEventPointerOver = 2, kEventDecide = 3 };

    explicit InternetListOwnerBase(TaskBase* parent);
    // Deletes the layer list cache, the list and the filter block and lets go of the slots;
    // the layout holder and guide bar go with the base.
    ~InternetListOwnerBase() override;
    // Once a frame just before the scene is drawn: the rule rows, layers of their own, take
    // the strength of the info panel under them, so that they fade in and out with it.
    void onSceneDraw(FlitmarkScenePlayer* player) override;

    // A list event of a visible row: 1 and 2 put the cursor on the row (2 marks a pointer
    // move), 3 presses the cursor row; a decide on a row past the visible ones goes to
    // onExtraButton.
    void onListEvent(int32_t row, int32_t event) override;

    // The screen's own filter over the filter block's part from byte 260.
    virtual void applyFilter(uint8_t* filterPart);
    virtual bool canAcceptListEvent();
    virtual bool canAcceptRow(int32_t row);
    // A decide on a button below the rows (index 0 the first).
    virtual void onExtraButton(int32_t index);
    virtual void buildSettingPanel();

    // Show a room's rules: `ruleBlock` is the room record's twelve bytes of packed rule values
    // (null shows every rule at its minimum); `family` 1 Blaze, else classic; with
    // `defaultRules` the text rules show their fixed image.
    void showRuleTexts(const uint8_t* ruleBlock, int32_t family, bool defaultRules);
    // Hide every form layer of every slot.
    void hideRuleTexts();
    // Lay the slots out for a family: which rows they show, in which form, where.
    void buildInfoPanel(int32_t family);
    // Show the filter block's values in the laid-out slots.
    void fillInfoPanel(InternetListFilterBlock* block);

    InternetListObject* list = nullptr;        // owned; made by the subclass
    InternetFlitmarkExt* layerCache = nullptr;  // owned; made by the subclass
    InternetListFilterBlock* filter = nullptr;  // owned
    InfoRuleSlot infoSlots[kInfoSlots];
    int32_t shownRuleCount = 0;
    bool infoSlotsCollected = false;
    bool decideEnabled = true;
    // Set when a pointer moved the list cursor (event 2); the subclass reads and clears it.
    bool pointerMoved = false;
    char arrowCastNames[3][kArrowNameSize] = {"arrow_lr", "tab_arrow_right_shadow", "tab_arrow_left_shadow"};

private:
    // Find each slot's form layers in the layer list cache and their placement casts.
    void collectInfoSlots();
    // The index of the g-th current rule row the info panel lists, -1 if none.
    static int32_t listedRow(int32_t g);
    // Form and visibility of slot g from its row's display kind, and its position cast.
    void layOutSlot(int32_t g, int32_t row, const int32_t* kinds);
};
