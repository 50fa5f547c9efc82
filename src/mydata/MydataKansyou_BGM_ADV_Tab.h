#pragma once

#include <cstdint>

#include "graphic/Flitmark/Handle.h"
#include "mydata/Mydata_TabBase.h"

class MydataKansyouTask;
struct CursorTable;

// Tabs 2 and 3 of the viewing screen, one object: page 2 starts the staff roll, page 3 is
// the sound test (music 0-45, 45 sound effects, 24 voice characters with 37 voices each).
// While page 3's panel has the focus the tab owns what is heard: entering silences the menu
// music, leaving restarts it from its beginning; a played effect stops with the next cursor
// move. Values step with left and right: a fresh press wraps around the ends, a held one
// stops at an end silently until both directions are released. Every table is indexed only
// after a range check.
class MydataKansyou_BGM_ADV_Tab : public Mydata_TabBase {
public:
    enum Entry : int32_t { kEntryMusic = 0, kEntrySe = 1, kEntryVoiceChara = 2, kEntryVoiceNo = 3, kEntryStaffRoll = 4 };
    static constexpr int kEntries = 5;
    static constexpr int kPanels = 5;
    static constexpr int kLabels = 3;
    static constexpr int32_t kMusicShown = 46;
    static constexpr int32_t kVoiceCharas = 24;
    static constexpr int32_t kVoicesPerChara = 37;
    static constexpr int32_t kSeTableSize = 45;
    static const int32_t kSeTable[kSeTableSize];

    explicit MydataKansyou_BGM_ADV_Tab(MydataKansyouTask* owner);
    ~MydataKansyou_BGM_ADV_Tab() override;

    void open(int32_t page) override;
    void update() override;
    void close() override;
    void enterPanel() override;
    void leavePanel() override;
    void saveCursor() override;
    void restoreCursor() override;
    void setVisible(bool visible) override;
    void playScreenInOut(bool in) override;
    void onButton(int32_t kind, int32_t cursor) override;
    bool onCursorMoved(int32_t cursor) override;
    bool onPressFinished(const char* layerName, uint8_t value) override;
    // After a staff roll: the focus goes back on the staff-roll entry.
    virtual void resumeAfterStaffRoll();

    static const CursorTable* cursorTable();
    // The values shown (1-based) and the ids they play.
    int32_t musicId() const { return entryValues[kEntryMusic] / 2; }
    int32_t seIndex() const { return entryValues[kEntrySe] / 2; }
    int32_t voiceChara() const { return entryValues[kEntryVoiceChara]; }
    int32_t voiceIndex() const { return entryValues[kEntryVoiceNo] / 2; }
    int32_t voiceCue() const { return (voiceChara() + 1) * 1000 + voiceIndex(); }
    // The effect id of a table index; -1 outside the table.
    static int32_t seIdAt(int32_t index);

    // The steps of a frame (public for the screen's tests).
    void placePanels();
    void stepLeftRight();
    void showValues();
    void placeArrows();
    void playEntry(int32_t entry);
    void playMusic();
    void playSe();
    void playVoice();
    void startStaffRoll();
    void handOverToStaffRoll();
    void stopLastSe();
    // Stop stream `streamSlot` (resumed first when paused) and start music `id` on it from
    // its beginning.
    void restartMusic(int32_t id);

    int32_t page = 3;
    uint8_t voiceSet = 0;
    uint8_t reloadVoiceBank = 0;
    uint8_t staffRollPending = 0;
    uint16_t musicSlotCount = 98;
    uint16_t seCount = kSeTableSize;
    int32_t savedCursor = 0;
    int32_t streamSlot = 0;
    int32_t lastSeSerial = 0;
    // An effect was started and not yet stopped (the front end's serials start at 0, so the
    // serial itself cannot say "none").
    uint8_t seStarted = 0;
    int16_t entryValues[4] = {};
    MydataKansyouTask* owner;
    Flitmark::LayerHandle panels[kPanels];
    Flitmark::LayerHandle labelPanels[kLabels];
};
