// The lobby's waiting logo stands where its own layout puts it, and a screen laid out around
// it leaves that place free.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphic/Flitmark/Scene.h"
#include "graphic/FlitmarkCastOps.h"
#include "menu/ButtonGuide.h"
#include "menu/PopupController.h"
#include "menu/PopupFactory.h"
#include "menu/PopupLayer.h"
#include "support/CastRect.h"

// The shown logo of `waiting` is where a fresh popup of the same id (as the factory builds it
// for `owner`) has it; no picture or text box of `scene` lies under that place, hidden ones
// too (the marks a room would show); and the logo stays out of the button guide's bar.
inline void expectWaitingLogoCoversNothing(const PopupController* waiting, TaskBase* owner, Flitmark::Scene* scene,
                                           const ButtonGuide* guide)
{
    const auto logoOf = [](const PopupController* popup) {
        return castRect(flitFindCast(popupFindLayer(popup->scenePlayer, "loading_logo"), "logo"));
    };
    ASSERT_NE(waiting, nullptr);
    const LayoutRect logo = logoOf(waiting);
    PopupController* own = popupCreateCommon(9, owner);
    ASSERT_NE(own, nullptr);
    const LayoutRect place = logoOf(own);
    delete own;
    ASSERT_TRUE(logo.valid && place.valid);
    EXPECT_FLOAT_EQ(logo.left, place.left);
    EXPECT_FLOAT_EQ(logo.top, place.top);
    EXPECT_FLOAT_EQ(logo.right - logo.left, place.right - place.left);

    ASSERT_NE(scene, nullptr);
    int layers = 0;
    const std::vector<std::string> under = castsOver(scene, place, &layers);
    EXPECT_GT(layers, 10) << "the screen's layers were looked at";
    EXPECT_TRUE(under.empty()) << testing::PrintToString(under);

    ASSERT_TRUE(guide && guide->scenePlayer);
    const LayoutRect bar = castRect(flitFindCast(popupFindLayer(guide->scenePlayer, "menu"), "bar"));
    ASSERT_TRUE(bar.valid);
    EXPECT_FALSE(bar.overlaps(logo)) << "the logo " << logo << " reaches into the guide bar " << bar;
}
