#pragma once

#include <cstdint>

#include "graphic/Flitmark/Handle.h"
#include "mydata/Mydata_TabBase.h"
#include "mydata/Text/TextManagerTrophy.h"

class MydataSeisekiTask;

// A trophy page of the records screen (kind 0 gold, 1 silver, 2 bronze): fourteen panels in
// rows of 5, 5 and 4, each showing its trophy's picture when unlocked and the locked picture
// otherwise, the big icon of the trophy under the cursor, and its name, condition and date or
// progress. Panel 0 is the layout's panel layer of the kind, the others copies of it; they
// follow the tab row's anchors every frame. Up from the top row returns the focus to the tab
// row. The text manager lives while the page is current.
class MydataSeiseki_TrophyTab : public Mydata_TabBase {
public:
    static constexpr int kPanels = 14;
    static constexpr int32_t kLockedImage = 14;
    // Up from column c of the top row leads to kUpOffPage + c (off the page).
    static constexpr int32_t kUpOffPage = 1025;

    MydataSeiseki_TrophyTab(MydataSeisekiTask* owner, int32_t kind);
    ~MydataSeiseki_TrophyTab() override;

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
    // The panels show the unlocked pictures of the owner's trophy flags.
    virtual void refreshPanelImages();

    void buildPanels();
    void layoutPanels();
    void layoutInfoIcon();
    void setInfoIconVisible(bool visible);
    void showTrophyInfo();
    void showSubIndexNumber(int32_t number);
    void showSubIndexTitle();
    static const struct CursorTable* cursorTable();
    // Whether the trophy at a display position of this kind is unlocked (by the owner's
    // snapshot; false outside the page).
    bool unlockedAt(int32_t position) const;

    int32_t kind = 0;
    MyData::Text::Trophy::TextManagerTrophy* textManager = nullptr;
    uint8_t panelFocus = 0;
    MydataSeisekiTask* owner = nullptr;
    Flitmark::LayerHandle panels[kPanels];

private:
    Flitmark::LayerHandle bigIconLayer() const;
};
