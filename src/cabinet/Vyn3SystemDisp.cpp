#include "cabinet/Vyn3SystemDisp.h"

#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkScenePlayer.h"

Vyn3SystemDisp* vyn3SystemDisp = nullptr;

namespace {

constexpr LayoutDesc kPromptLayout = {1, "vyn3/vyn3_press_start.narc", nullptr, 0, 1, {0, 0}, nullptr};
constexpr char kPromptLayer[] = "press_start";

} // namespace

Vyn3SystemDisp::Vyn3SystemDisp(TaskBase* parent) : TaskBase(0, parent) { vyn3SystemDisp = this; }

Vyn3SystemDisp::~Vyn3SystemDisp()
{
    promptLayout.release();
    if (vyn3SystemDisp == this) vyn3SystemDisp = nullptr;
}

void Vyn3SystemDisp::update()
{
    switch (prompt) {
    case kPromptClosing:
        if (--outFramesLeft > 0) break;
        prompt = kPromptHidden;
        showPromptLayer(false, nullptr);
        break;
    case kPromptAbsent:
    case kPromptHidden:
    case kPromptVisible:
    default:
        break;
    }
}

void Vyn3SystemDisp::showPromptLayer(bool shown, const char* animation)
{
    if (shown && !promptLayoutTried) {
        promptLayoutTried = true;
        promptLayout.createFromFiles(this, LayoutHolder::kDrawKindFront, &kPromptLayout);
        if (promptLayout.scenePlayer) promptLayout.scenePlayer->layer = kDrawLayer;
    }
    Flitmark::LayerHandle layer =
        promptLayout.scenePlayer ? promptLayout.scenePlayer->findLayer(kPromptLayer) : Flitmark::LayerHandle();
    if (!layer) return;
    layer->setHidden(!shown);
    if (animation) layer->playAnimationByName(animation);
}

void Vyn3SystemDisp::showPressStart(bool show, bool animated)
{
    if (prompt == kPromptAbsent) return;
    if (show) {
        if (prompt != kPromptHidden) return;
        prompt = kPromptVisible;
        showPromptLayer(true, "loop");
        return;
    }
    if (prompt == kPromptVisible && animated) {
        prompt = kPromptClosing;
        outFramesLeft = kPromptOutFrames;
        showPromptLayer(true, "out");
        return;
    }
    if (prompt == kPromptHidden) return;
    prompt = kPromptHidden;
    showPromptLayer(false, nullptr);
}
