#pragma once

// Whether the button under the cursor of an open yes/no question stands out by its fill on the
// drawn frame, as the main menu's question shows it: its plate is drawn lit (in colour), the
// other's dim (grey), so the two are plainly different (a thin ring alone is easily missed).
// Each plate is read left of its label, on the frame last drawn.

#include "menu/InternetMenuPopupWithYesOrNo.h"
#include "menu/PopupLayer.h"
#include "support/ScreenPng.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

inline void expectCursorButtonStandsOut(const InternetMenuPopupWithYesOrNo* question)
{
    ASSERT_NE(question, nullptr) << "no yes/no question is open";
    ASSERT_TRUE(question->cursor == 0 || question->cursor == 1);
    int width = 0, height = 0;
    const std::vector<uint8_t> pixels = screenReadTopDown(&width, &height);
    std::array<std::array<int, 3>, InternetMenuPopupWithYesOrNo::kButtons> plates{};
    for (size_t i = 0; i < plates.size(); ++i) {
        float at[2] = {};
        popupCastWorldPosition(question->positionCasts[i], at);
        const int x = 960 + static_cast<int>(at[0]) - 105, y = 540 - static_cast<int>(at[1]);
        ASSERT_TRUE(x >= 0 && y >= 0 && x < width && y < height) << x << ", " << y;
        const uint8_t* p = &pixels[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
        plates[i] = {p[0], p[1], p[2]};
    }
    const auto& chosen = plates[static_cast<size_t>(question->cursor)];
    const auto& other = plates[static_cast<size_t>(1 - question->cursor)];
    const auto chroma = [](const std::array<int, 3>& c) {
        return *std::max_element(c.begin(), c.end()) - *std::min_element(c.begin(), c.end());
    };
    int apart = 0;
    for (size_t c = 0; c < 3; ++c) apart += std::abs(chosen[c] - other[c]);
    const std::string both = testing::PrintToString(chosen) + " under the cursor, " + testing::PrintToString(other);
    EXPECT_GT(apart, 120) << both;
    EXPECT_GT(chroma(chosen), chroma(other) + 60) << "the cursor's plate is lit, the other dim: " << both;
}
