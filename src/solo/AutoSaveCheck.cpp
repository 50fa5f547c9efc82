/*
 * Shows a popup message over a menu background and then moves on to the title, as a state machine
 * advanced once per update. The constructor loads everything but keeps the window hidden; update
 * then fades in, plays the window's "in", "loop" and "out" animations around the timed message,
 * fades out and requests the title scene. playWindow and windowAnimationEnded share
 * windowAnimating, which lets a missing layer or animation pass without stalling the sequence.
 */
#include "solo/AutoSaveCheck.h"

#include "graphic/Fade.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/MessageManager.h"
#include "graphic/ResFlitmarkProject.h"
#include "graphic/ResText.h"
#include "menu/MenuText.h"
#include "runtime/FileArchive.h"
#include "runtime/Scene.h"
#include "runtime/SceneId.h"

namespace {

constexpr char kArchive[] = "savecheck/savecheck.narc";
constexpr char kWindowLayer[] = "window_popup_bg";
constexpr char kTextCast[] = "sysfont1";
constexpr char kFontArchive[] = "vost/text/error/errorJapanese.narc";
constexpr char kTextTable[] = "vost/text/error/errorJapanese.mtx";
constexpr LayoutDesc kMenuBackground = {1, "common/menu_bg.narc", nullptr, 0, 1, {0, 0}, nullptr};
constexpr uint16_t kFadeFrames = 16;

} // namespace

AutoSaveCheck::AutoSaveCheck(TaskBase* parent) : TaskBase(1, parent)
{
    const uint32_t archive = fileOpenArchive(kArchive, 0, true);
    if (archive != kArchiveHandleNone) {
        project = new ResFlitmarkProject(this, archive, 0, 1);
        if (project) scenePlayer = new FlitmarkScenePlayer(this, project, nullptr);
        if (scenePlayer) {
            scenePlayer->setVisible(false);
            scenePlayer->mode = 0;
            scenePlayer->layer = 80;
        }
        // Closed only after the project has been built from the handle.
        fileCloseArchive(archive);
    }
    menuBackground.createFromFiles(this, 0, &kMenuBackground);
    gfxSetClearColor555(0, 0x7FFF);
    message = new MessageManager(this, 1, 0);
    if (message) {
        message->setFont(kFontArchive);
        if (message->table()) message->table()->load(kTextTable);
        message->layer = 20;
    }
}

AutoSaveCheck::~AutoSaveCheck()
{
    // The player goes before the project, because it was constructed on that project.
    menuBackground.release();
    delete scenePlayer;
    delete project;
}

bool AutoSaveCheck::windowAnimationEnded() const
{
    Flitmark::LayerHandle layer = scenePlayer ? scenePlayer->findLayer(kWindowLayer) : Flitmark::LayerHandle();
    // A window without the animation does not hold the scene.
    return !layer || !windowAnimating || layer->ended();
}

// The flag is cleared before the layer is looked up, so a missing layer or an animation that does
// not start leaves it false and the next wait ends at once.
void AutoSaveCheck::playWindow(const char* animation)
{
    Flitmark::LayerHandle layer = scenePlayer ? scenePlayer->findLayer(kWindowLayer) : Flitmark::LayerHandle();
    windowAnimating = false;
    if (!layer) return;
    layer->setHidden(false);
    windowAnimating = layer->playAnimationByName(animation);
}

void AutoSaveCheck::update()
{
    switch (state) {
    case kStateFadeIn:
        if (!fadeStepIn(kFadeFrames)) break;
        if (scenePlayer) scenePlayer->setVisible(true);
        playWindow("in");
        state = kStateWindowIn;
        break;
    case kStateWindowIn: {
        if (!windowAnimationEnded()) break;
        // The loop is never waited for: kStateShow runs on the counter alone, and "out" later
        // replaces the loop.
        playWindow("loop");
        Flitmark::LayerHandle layer = scenePlayer ? scenePlayer->findLayer(kWindowLayer) : Flitmark::LayerHandle();
        Flitmark::CastHandle cast = layer ? layer->findCast(kTextCast) : Flitmark::CastHandle();
        if (message) message->visible = true;
        menuTextPutMessage(message, cast, 0, 0, 0);
        counter = 0;
        state = kStateShow;
        break;
    }
    case kStateShow:
        // The increment comes before the test, so the counter reaches 121 on the update that
        // leaves this state.
        if (++counter > kShowFrames) state = kStateWindowOut;
        break;
    case kStateWindowOut:
        playWindow("out");
        if (message) message->visible = false;
        // The end of "out" is first tested on the next update, in a state of its own, so the
        // animation is started only once.
        state = kStateWaitOut;
        break;
    case kStateWaitOut:
        if (!windowAnimationEnded()) break;
        if (scenePlayer) scenePlayer->setVisible(false);
        if (message) message->setMessageText(nullptr, nullptr);
        state = kStateFadeOut;
        break;
    case kStateFadeOut:
        if (fadeStep(1.0f)) state = kStateLeave;
        break;
    case kStateLeave:
        // The state stays here, so the request is repeated on any further update until the task is
        // gone.
        sceneChangeUnwind(SceneId::Title);
        break;
    default:
        break;
    }
}
