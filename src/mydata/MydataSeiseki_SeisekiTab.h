#pragma once

#include <cstdint>

#include "graphic/Flitmark/Handle.h"
#include "mydata/Mydata_TabBase.h"
#include "mydata/Text/TextManagerSeiseki.h"

class MydataSeisekiTask;

// Page 0 of the records screen: two panels, rated play (cursor 0) and casual play (cursor 1),
// and the information panel with the player's figures for the panel under the cursor
// ("league" or "kigaru" form). The second panel is a copy of the layout's
// "seiseki_long_panel1"; both follow the tab row's anchors every frame. Up from the rated
// panel returns the focus to the tab row. The text manager lives while the page is current.
class MydataSeiseki_SeisekiTab : public Mydata_TabBase {
public:
    static constexpr int kPanels = 2;
    // The cursor value up from the rated panel leads to (off the page).
    static constexpr int32_t kUpOffPage = 1024;

    explicit MydataSeiseki_SeisekiTab(MydataSeisekiTask* owner);
    ~MydataSeiseki_SeisekiTab() override;

    void activate() override;
    void update() override;
    void close() override;
    void enterPanel() override;
    void leavePanel() override;
    void setVisible(bool visible) override;
    void playScreenInOut(bool in) override;
    void onButton(int32_t kind, int32_t cursor) override;
    bool onCursorMoved(int32_t cursor) override;
    bool onPressFinished(const char* layerName, uint8_t value) override;

    void buildPanels();
    void layoutPanels();
    void showSubIndexTitle(int32_t image);
    void showInfoPage();
    static const struct CursorTable* cursorTable();

    MyData::Text::Seiseki::TextManagerSeiseki* textManager = nullptr;
    MydataSeisekiTask* owner = nullptr;
    Flitmark::LayerHandle panels[kPanels];

private:
    void watchInfoPanel();
};
