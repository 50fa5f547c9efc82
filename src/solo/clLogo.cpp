#include "solo/clLogo.h"

#include "cabinet/Vyn3SystemDisp.h"
#include "graphic/Fade.h"
#include "graphic/Sprite.h"
#include "match/ArcadeRules.h"
#include "runtime/Clock.h"
#include "runtime/FileArchive.h"
#include "runtime/Input.h"
#include "runtime/Scene.h"
#include "runtime/SceneId.h"
#include "runtime/SoundSystemXAudio2.h"
#include "solo/AttractImage.h"

namespace {

constexpr char kArchive[] = "logo/Logo.narc";
// Image 0 is the left strip of member 1, image 1 member 1, image 2 member 0.
constexpr int kImageEntries[clLogo::kImages] = {1, 1, 0};
constexpr float kImageWidths[clLogo::kImages] = {400.0f, 1920.0f, 1920.0f};
constexpr float kWhiteStep = 0.53333336f;  // white in 30 frames
constexpr uint16_t kFadeInFrames = 30;

} // namespace

clLogo::clLogo(TaskBase* parent) : TaskBase(1, parent)
{
    timestamp = msClock();
    loadImages();
    showImages();
    if (soundSystem) {
        soundSystem->stopAllStreams();
        soundSystem->stopAllSe();
        soundSystem->stopAllVoices();
    }
}

clLogo::~clLogo()
{
    if (soundSystem)
        for (int32_t& group : soundSystem->seGroups) group = -1;
}

void clLogo::loadImages()
{
    const uint32_t archive = fileOpenArchive(kArchive, 0, true);
    if (archive == kArchiveHandleNone) return;
    for (int i = 0; i < kImages; ++i) {
        // A picture shown twice (the strip and the whole) is decoded and uploaded once: the
        // scene starts in one frame, and the second copy cost that frame tens of milliseconds.
        int first = 0;
        while (kImageEntries[first] != kImageEntries[i]) ++first;
        textures[i] = first < i ? textures[first] : attractImageTexture(this, archive, kImageEntries[i]);
        sprites[i] = attractImageSprite(this, textures[i], kImageWidths[i]);
        if (sprites[i]) sprites[i]->alpha = 0;
    }
    fileCloseArchive(archive);
}

void clLogo::showImages()
{
    for (int i = 0; i < kImages; ++i) {
        if (!sprites[i]) continue;
        sprites[i]->alpha = (i == baseImage || i == currentImage) ? 255 : 0;
    }
}

void clLogo::watchStart()
{
    if (startAccepted || (state != kStateShow && state != kStateFadeOut && state != kStateFadeIn)) return;
    Vyn3SystemDisp* display = vyn3SystemDisp;
    if (!display || !display->isPressStartShown()) return;
    if ((Input::inputPlayerStates[0].trigger & kStartButtons) == 0) return;
    // Near the shop's closing time a start press is ignored without a sound or a word.
    if (Nubi::Main::closingTimeRefusesNow()) return;
    display->showPressStart(false, true);
    startSoundSerial = soundPlaySe(kSeStart);
    startAccepted = 1;
}

void clLogo::update()
{
    watchStart();
    switch (state) {
    case kStateWaitPrevious:
        if (msClock() >= timestamp + kWaitMs) state = kStateFirst;
        break;
    case kStateFirst:
        fadeLevel = 0.0f;
        soundPlaySe(kSeJingle);
        counter = kShowFrames;
        state = kStateShow;
        break;
    case kStateShow:
        if (startAccepted || --counter <= 0) state = kStateFadeOut;
        break;
    case kStateFadeOut:
        if (!fadeStep(kWhiteStep)) break;
        ++currentImage;
        if (startAccepted || currentImage >= kImages) {
            timestamp = msClock();
            leaveWait = 0;
            state = kStateWaitLeave;
            break;
        }
        showImages();
        if (vyn3SystemDisp) vyn3SystemDisp->showPressStart(true, false);
        state = kStateFadeIn;
        break;
    case kStateFadeIn:
        if (fadeStepIn(kFadeInFrames)) {
            counter = kShowFrames;
            state = kStateShow;
        }
        break;
    case kStateWaitLeave:
        // The prompt's out animation and the start sound end before the scene changes, but
        // neither may hold the logo for ever.
        if (startAccepted && leaveWait < kLeaveWaitLimit) {
            const bool promptShown = vyn3SystemDisp && vyn3SystemDisp->isPressStartShown();
            const bool soundPlays = soundSystem && soundSystem->isSePlaying(startSoundSerial);
            if (promptShown || soundPlays) {
                ++leaveWait;
                break;
            }
        }
        if (msClock() >= timestamp + kWaitMs) state = kStateLeave;
        break;
    case kStateLeave:
        sceneChangeUnwind(startAccepted ? SceneId::CabinetEntry : SceneId::Title);
        break;
    default:
        break;
    }
}
