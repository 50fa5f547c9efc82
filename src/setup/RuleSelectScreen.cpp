#include "setup/RuleSelectScreen.h"

#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/MessageManager.h"
#include "menu/MenuText.h"
#include "menu/PopupLayer.h"
#include "runtime/SoundSystemXAudio2.h"

const char* const RuleSelectScreen::kPanels[2] = {"nubitwo_panel", "blaze_panel"};
const char* const RuleSelectScreen::kLogos[2] = {"slogo_nubitwo", "slogo_blaze"};

RuleSelectScreen::RuleSelectScreen(TaskBase* parent, MessageManager* const* managers) : MainMenuBaseTask(parent, managers) {}

void RuleSelectScreen::playPanel(int32_t panel, const char* animation)
{
    if (panel == kRuleClassic || panel == kRuleBlaze) playLayerAnimation(lockValue, kPanels[panel], animation);
}

bool RuleSelectScreen::layerDone(const char* layerName) const
{
    Flitmark::LayerHandle layer = popupFindLayer(scenePlayer, layerName);
    return !layer || menuLayerPlayDone(*layer);
}

void RuleSelectScreen::openRuleHint(int32_t rule)
{
    soundPlaySe(kSeDecide);
    if (scenePlayer) scenePlayer->applyLayerAnimationPose("window_hint", rule == kRuleClassic ? "typ_nubitwo" : "typ_blaze");
    if (Flitmark::LayerHandle hint = popupFindLayer(scenePlayer, "window_hint")) hint->setHidden(false);
    playLayerAnimation(lockValue, "window_hint", "in");
    if (Flitmark::LayerHandle hint = popupFindLayer(scenePlayer, "window_hint")) {
        popupSetImageCell(hint->findCast("hint_logo"), rule);
        popupSetImageCell(hint->findCast("hint_picter"), rule);
    }
    rememberedRule = rule;
    rememberedPrevCursor = prevCursor;
    enterHintState();
    hintOpen = 1;
    messageDirty = hintDirty = 1;
    key2Pressed = key3Pressed = cursorMoved = 0;
}

void RuleSelectScreen::showRuleLogo(int32_t rule)
{
    for (int32_t i = 0; i < 2; ++i)
        if (Flitmark::LayerHandle logo = popupFindLayer(scenePlayer, kLogos[i])) logo->setHidden(i != rule);
    if (rule == kRuleClassic || rule == kRuleBlaze) playLayerAnimation(lockValue, kLogos[rule], "in");
}

void RuleSelectScreen::putWindowText(uint8_t* dirty, const char* layerName, const char* castName,
                                     MessageManager* manager, float* offset, uint8_t* offsetKnown, int32_t message,
                                     bool shown)
{
    if (!*dirty) return;
    Flitmark::LayerHandle window = popupFindLayer(scenePlayer, layerName);
    if (!window || menuLayerPlayDone(*window)) *dirty = 0;
    if (!manager) return;
    if (!shown) {
        manager->setMessageText(nullptr, nullptr);
        return;
    }
    manager->layer = kTextDrawLayer;
    Flitmark::CastHandle cast = window ? window->findCast(castName) : Flitmark::CastHandle();
    if (!*offsetKnown && cast) {
        Flitmark::CastHandle measured = cast;  // the measure lets go of the handle it gets
        menuCastBoxOffset(offset, measured);
        *offsetKnown = 1;
    }
    menuTextPutMessage(manager, cast, 0, 0, message, offset);
    manager->typeText();
    manager->visible = true;
}
