#pragma once

#include <cstdint>

#include "graphic/Flitmark/Handle.h"
#include "mydata/Mydata_TabBase.h"

class FlitmarkScenePlayer;
class MydataRowScreen;

// The popup of the row-editing my-data screens: a question with a declining button 0 and a
// confirming button 1, a notice with an OK button 2, or the saving window (kind 1) without
// buttons. The saving window commits the tab's values into the player's data when it opens
// and hands them to the save writer; it stays at least kSavingMinFrames and closes once the
// writer has nothing pending, or after kSavingMaxFrames (the failure is logged once). A save
// that failed on the disk or did not finish in time leaves `saveFailed` set, and the screen
// then says so instead of "saved"; so it does when there was no local player's data to store
// (`nothingToSave`). Its
// button layers are made once from "button_yes_no" (a copy in front of it is button 0) and
// "button_ok" of the window player given first.
class MydataRowPopup : public Mydata_TabBase {
public:
    static constexpr int kButtons = 3;
    static constexpr int32_t kButtonDecline = 0;
    static constexpr int32_t kButtonConfirm = 1;
    static constexpr int32_t kButtonOk = 2;
    static constexpr uint16_t kSavingMinFrames = 31;
    static constexpr uint16_t kSavingMaxFrames = 600;

    MydataRowPopup(MydataRowScreen* owner, FlitmarkScenePlayer* window);
    ~MydataRowPopup() override;

    void open(int32_t kind) override;
    void update() override;
    // The closed window is done with: the next open starts afresh.
    void close() override { closing = 0; }
    void onButton(int32_t kind, int32_t cursor) override;
    bool onCursorMoved(int32_t cursor) override;
    bool onPressFinished(const char* layerName, uint8_t value) override;
    // The window the next open drives.
    virtual void setScenePlayer(FlitmarkScenePlayer* window);

    // Play the window's out and the buttons' out, queue the closing press.
    void beginClose();
    void placeButtons();
    // Whether the save writer still holds data (the utility's queue, the player's store, or
    // a writer thread at work).
    static bool saveWriterPending();
    // Hand the player's data to the writer: true when it was taken (false: busy, try again).
    static bool handToWriter();
    // Stores the save writers have failed so far (the player's file and the library's).
    static uint32_t saveWriterFailures();
    // Whether the newest store of either writer failed.
    static bool lastSaveFailed();

    MydataRowScreen* owner = nullptr;
    FlitmarkScenePlayer* window = nullptr;
    Flitmark::LayerHandle buttons[kButtons];
    uint8_t closeRequested = 0;
    uint8_t closing = 0;
    uint16_t frames = 0;
    int32_t kind = -1;
    // The saving window handed the data over (else it tries again each frame).
    uint8_t saveHanded = 0;
    // The saving window closed on the frame limit with data still pending.
    uint8_t saveTimedOut = 0;
    uint32_t saveTimeouts = 0;
    // The saving window closed without the data on disk: a store failed, or it timed out.
    uint8_t saveFailed = 0;
    // The saving window opened with no local player: no player's data was there to store.
    uint8_t nothingToSave = 0;
    // The writers' failures counted when the saving window opened.
    uint32_t failuresAtOpen = 0;
};
