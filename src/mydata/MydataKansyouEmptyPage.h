#pragma once

#include <cstdint>

#include "mydata/MydataKansyouLibraryPage.h"

struct CursorTable;

// Tabs 0 and 1 of the viewing screen while no replay library stands behind them: an empty
// page with the tab row's animations, a cursor table of one entry that leads nowhere, and
// the screen's way out by back.
class MydataKansyouEmptyPage : public MydataKansyouLibraryPage {
public:
    explicit MydataKansyouEmptyPage(MydataKansyouTask* owner);

    void open(int32_t tab) override;
    void update() override;
    void close() override;
    void enterPanel() override;
    void leavePanel() override;
    void restoreCursor() override;
    void setVisible(bool visible) override;
    void playScreenInOut(bool in) override;
    void onButton(int32_t kind, int32_t cursor) override;
    bool onCursorMoved(int32_t cursor) override;
    bool onPressFinished(const char* layerName, uint8_t value) override;

    static const CursorTable* cursorTable();

    MydataKansyouTask* owner;
    int32_t tab = 0;
};
