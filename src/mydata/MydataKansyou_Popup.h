#pragma once

#include <cstdint>

#include "graphic/Flitmark/Handle.h"
#include "mydata/Mydata_TabBase.h"

class FlitmarkScenePlayer;
class MydataKansyouTask;
struct CursorTable;

// The viewing screen's one popup page, opened on the replay library's request by kind:
//  0 the replay menu of the decided row (delete, play, cancel; no delete for a favourite),
//  1 the delete confirmation (opened by the menu's delete),
//  2 a wait while the replay store works (no buttons; it closes only when the store idles),
//  3 the favourite-limit notice and 4 the first-favourite notice (one OK button).
// Back closes without any action (the cursor is -1 then); the chosen action runs once the
// window's out animation has ended, and the page is then given back to the tab.
class MydataKansyou_Popup : public Mydata_TabBase {
public:
    enum Kind : int32_t { kKindMenu = 0, kKindConfirm = 1, kKindWait = 2, kKindLimit = 3, kKindFirstFavourite = 4 };
    enum PressValue : uint8_t { kPressWindowIn = 4, kPressWindowOut = 5, kPressButton = 6 };
    static constexpr int kButtons = 6;
    // The message entries (row 0) of each kind.
    static constexpr int32_t kEntryWait = 53;
    static constexpr int32_t kEntryLimit = 129;
    static constexpr int32_t kEntryFirstFavourite = 128;

    MydataKansyou_Popup(MydataKansyouTask* owner, FlitmarkScenePlayer* menuScene, FlitmarkScenePlayer* confirmScene,
                        FlitmarkScenePlayer* noticeScene, FlitmarkScenePlayer* okScene);
    ~MydataKansyou_Popup() override;

    void open(int32_t kind) override;
    void update() override;
    void onButton(int32_t kind, int32_t cursor) override;
    bool onCursorMoved(int32_t cursor) override;
    bool onPressFinished(const char* layerName, uint8_t value) override;

    // The window's out animation and the close press.
    void closeWindow();
    void placeButtons();
    FlitmarkScenePlayer* sceneOf(int32_t kind) const;
    static const CursorTable* normalTable();
    static const CursorTable* tableWithoutDelete();

    MydataKansyouTask* owner;
    FlitmarkScenePlayer* confirmScene;
    FlitmarkScenePlayer* menuScene;
    FlitmarkScenePlayer* noticeScene;
    FlitmarkScenePlayer* okScene;
    Flitmark::LayerHandle buttons[kButtons];
    uint8_t closeRequested = 0;
    int32_t kind = 0;
    // The wait (kind 2) has seen the store idle and closes.
    uint8_t waitOver = 0;
};
