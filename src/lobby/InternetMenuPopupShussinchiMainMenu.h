#pragma once

#include <cstdint>

#include "menu/InternetMenuPopupHomeTown.h"

// The home-region popup of the online top menu: it cannot be cancelled (only decide counts)
// and closes once SUBMIT's press has played; closing stores the chosen region, marks the
// player's home region as set and commits the save data.
class InternetMenuPopupShussinchiMainMenu : public InternetMenuPopupHomeTown {
public:
    static constexpr int32_t kSubmitted = 2;
    // profileFlags: a home region is set.
    static constexpr uint32_t kHomeRegionSetBit = 1u << 8;

    InternetMenuPopupShussinchiMainMenu(FlitmarkScenePlayer* player, const CursorTable* table);
    ~InternetMenuPopupShussinchiMainMenu() override;

    void update() override;
    void onClose() override;
    void onOpened() override;
    void onAnimationEnd(int32_t action) override;
    void onButton(int32_t kind, int32_t cursor) override;

    int32_t submitMark = 0;
};
