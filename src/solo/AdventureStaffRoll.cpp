#include "solo/AdventureStaffRoll.h"

#include "graphic/Fade.h"
#include "graphic/Flitmark/Cast.h"
#include "graphic/Flitmark/ImageCast.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/ResFlitmarkProject.h"
#include "runtime/FileArchive.h"
#include "runtime/Input.h"
#include "runtime/Scene.h"
#include "runtime/SoundSystemXAudio2.h"
#include "solo/StaffRollNameManager.h"

namespace Adventure::StaffRoll {

AdventureStaffRoll* staffRollInstance = nullptr;

// Headings are centred, names under them too; "[1" is the game's logo, "[2" the thank-you
// picture that stays in the middle of the screen at the end.
const char16_t* const kStaffRollCredits[] = {
    u"",
    u"[1",
    u"",
    u"@@Game design",
    u"@@\tThe Tumbalo team",
    u"",
    u"@@Programming",
    u"@@\tThe Tumbalo team",
    u"",
    u"@@Pictures and layouts",
    u"@@\tDrawn for this game",
    u"",
    u"@@Music and sound effects",
    u"@@\tWritten for this game",
    u"",
    u"@@Fonts",
    u"@@\tFree fonts of the Debian archive",
    u"",
    u"@@Special thanks",
    u"@@\tEveryone who played",
    u"",
    u"[2",
};
const int32_t kStaffRollCreditCount = static_cast<int32_t>(sizeof kStaffRollCredits / sizeof kStaffRollCredits[0]);

namespace {

constexpr char kArchive[] = "adventure/staffroll/flitdeck/staffroll_fd.narc";
constexpr char kScene[] = "str_chara";
constexpr uint8_t kDrawLayer = 80;
constexpr int32_t kStaffRollScene = 10;
constexpr const char* kLayerNames[AdventureStaffRoll::kLayerCount] = {"Fade_Layer",  "Chara_Layer", "Plate_Layer",
                                                                        "Title_Layer", "ORLA_Layer",  "Thank_Layer"};

} // namespace

AdventureStaffRoll* staffRollCreate(TaskBase* parent, bool asChild)
{
    // Only one roll runs: one left over from an earlier entry is killed first. The new one
    // becomes the global at once, even while the killed one still waits for its deletion.
    if (staffRollInstance) TaskBase::kill(staffRollInstance);
    AdventureStaffRoll* roll = new AdventureStaffRoll(parent);
    if (!roll) return nullptr;
    staffRollInstance = roll;
    if (asChild) {
        roll->start();
        roll->setState(AdventureStaffRoll::kStateLoad);
    }
    return roll;
}

AdventureStaffRoll::AdventureStaffRoll(TaskBase* parent) : TaskBase(2, parent)
{
    gfxSetClearColor555(0, 0);
    fadeLevel = 0.0f;
    if (!staffRollInstance) staffRollInstance = this;
    if (currentSceneId == kStaffRollScene) {
        start();
        setState(kStateLoad);
    }
}

AdventureStaffRoll::~AdventureStaffRoll()
{
    releaseAll();
    if (staffRollInstance == this) staffRollInstance = nullptr;
}

void AdventureStaffRoll::releaseAll()
{
    for (Flitmark::LayerHandle& layer : layers) layer.release();
    logoCast.release();
    thanksCast.release();
    delete scenePlayer;
    scenePlayer = nullptr;
    delete project;
    project = nullptr;
    delete names;
    names = nullptr;
    if (soundSystem) {
        if (musicStarted) soundSystem->stopAllStreams();
        soundSystem->stopAllSe();
        soundSystem->stopAllVoices();
        soundSystem->unloadVoiceBanks();
    }
    musicStarted = false;
}

int32_t AdventureStaffRoll::animationLength(int layer, const char* animation)
{
    Flitmark::LayerHandle& l = layers[layer];
    if (!l || !l->playAnimationByName(animation)) return 0;
    const float length = l->endFrame() - l->startFrame();
    return length > 0.0f ? static_cast<int32_t>(length) : 0;
}

void AdventureStaffRoll::start()
{
    const uint32_t archive = fileOpenArchive(kArchive, 0, true);
    if (archive != kArchiveHandleNone) {
        project = new ResFlitmarkProject(nullptr, archive, 0, 1);
        fileCloseArchive(archive);
    }
    if (project) scenePlayer = new FlitmarkScenePlayer(this, project, kScene);
    if (scenePlayer) {
        scenePlayer->playerFlags &= static_cast<uint16_t>(~playerflag::kNoUpdateOnEnqueue);
        scenePlayer->mode = 0;
        scenePlayer->layer = kDrawLayer;
        for (int i = 0; i < kLayerCount; ++i) layers[i] = scenePlayer->findLayer(kLayerNames[i]);
        if (layers[kLogo]) logoCast = layers[kLogo]->findCast("ORLA_logo");
        if (layers[kThank]) thanksCast = layers[kThank]->findCast("Thank_you");
    }
    lengths.title = animationLength(kTitle, "anim");
    lengths.plateIn = animationLength(kPlate, "in");
    lengths.charaR = animationLength(kChara, "in_R");
    lengths.charaL = animationLength(kChara, "in_L");
    lengths.fadeIn = animationLength(kFade, "in");
    lengths.fadeOut = animationLength(kFade, "out");
    timeline.compute(lengths);
    for (Flitmark::LayerHandle& layer : layers)
        if (layer) layer->setHidden(true);
    play(kFade, "on");
    if (scenePlayer) {
        scenePlayer->setVisible(false);
        scenePlayer->playerFlags |= playerflag::kPaused;
    }
    StaffRollNameManager::Picture pictures[2];
    pictures[0].cast = logoCast;
    pictures[1].cast = thanksCast;
    for (StaffRollNameManager::Picture& p : pictures)
        if (p.cast) {
            const auto* image = dynamic_cast<const Flitmark::ImageCast*>(p.cast.get());
            p.height = image ? image->height() : 0.0f;
            p.cast->setHidden(1);
        }
    names = new StaffRollNameManager(this, kStaffRollCredits, kStaffRollCreditCount, pictures, timeline.namesDuration);
    state = kStateIdle;
    skipAllowed = true;
}

void AdventureStaffRoll::play(int layer, const char* animation)
{
    Flitmark::LayerHandle& l = layers[layer];
    if (!l) return;
    l->setHidden(false);
    l->playAnimationByName(animation);
}

bool AdventureStaffRoll::skipPressed() const
{
    return skipAllowed && (Input::inputPlayerStates[0].trigger & kSkipButtons) != 0;
}

void AdventureStaffRoll::setState(int32_t next)
{
    if (next == state) return;
    state = next;
    enter(next);
}

void AdventureStaffRoll::enter(int32_t entered)
{
    switch (entered) {
    case kStateShow:
        section = 0;
        if (soundSystem) soundSystem->prepareStream(0, kMusic);
        play(kFade, "on");
        play(kPlate, "in");
        if (layers[kPlate]) layers[kPlate]->setHidden(true);
        break;
    case kStateSkip:
        lastMusicFadeOut = kSkipMusicFrames;
        soundStreamChannelFadeOut(0, kSkipMusicFrames);
        break;
    case kStateEndWait:
        endWait = 0;
        break;
    case kStateEnd:
        fadeLevel = 0.0f;
        TaskBase::kill(this);
        // Scene 10 returns to where it was entered from; a child roll only goes away.
        if (currentSceneId == kStaffRollScene) sceneHistory.pop();
        break;
    case kStateIdle:
    case kStateLoad:
    case kStateRelease:
    default:
        break;
    }
}

void AdventureStaffRoll::update()
{
    switch (state) {
    case kStateLoad:
        // The backgrounds and character pictures are not read yet: nothing to wait for.
        setState(kStateShow);
        break;
    case kStateShow:
        show();
        break;
    case kStateSkip:
        if (names) names->scroll();
        if (fadeStep(-1.0f)) setState(kStateRelease);
        break;
    case kStateEndWait:
        if (skipPressed()) {
            skipped = true;
            setState(kStateSkip);
            break;
        }
        if (++endWait >= kEndWaitFrames) {
            fadeLevel = -16.0f;
            setState(kStateRelease);
        }
        break;
    case kStateRelease:
        setState(kStateEnd);
        break;
    case kStateIdle:
    case kStateEnd:
    default:
        break;
    }
}

void AdventureStaffRoll::show()
{
    if (skipPressed()) {
        skipped = true;
        setState(kStateSkip);
        return;
    }
    if (frame >= StaffRollTimeline::kEnd) {
        setState(kStateEndWait);
        return;
    }
    if (frame == 0 && !musicStarted) {
        musicStarted = true;
        soundPlayBgm(kMusic);
        if (soundSystem) soundSystem->setStreamVolume(0, 0.0f);
        lastMusicFadeIn = kMusicFadeInFrames;
        soundStreamChannelFadeIn(0, kMusicFadeInFrames);
    }
    if (frame == StaffRollTimeline::kMusicFadeOut) {
        lastMusicFadeOut = kMusicFadeOutFrames;
        soundStreamChannelFadeOut(0, kMusicFadeOutFrames);
    }
    if (frame == StaffRollTimeline::kTitle) {
        if (scenePlayer) {
            scenePlayer->setVisible(true);
            scenePlayer->playerFlags &= static_cast<uint16_t>(~playerflag::kPaused);
        }
        play(kTitle, "anim");
    }
    if (frame == timeline.fadeOutTime) play(kFade, "out");
    if (frame == timeline.plateInTime) {
        play(kPlate, "in");
        if (names) names->running = true;
    }
    if (frame == timeline.thanksTime) play(kThank, "anim");
    if (frame >= StaffRollTimeline::kFinalFade) {
        const int32_t n = frame - StaffRollTimeline::kFinalFade;
        const int32_t clamped = n > StaffRollTimeline::kFinalFadeFrames ? StaffRollTimeline::kFinalFadeFrames : n;
        fadeLevel = -16.0f * static_cast<float>(clamped) / static_cast<float>(StaffRollTimeline::kFinalFadeFrames);
    }
    sectionStep();
    if (names) names->scroll();
    ++frame;
}

void AdventureStaffRoll::sectionStep()
{
    const int32_t s = section;
    if (frame == timeline.pictureIn[s]) play(kChara, "in_R");
    if (frame == timeline.secondPicture[s]) play(kChara, "in_L");
    if (frame == timeline.fadeInTime[s] && s < StaffRollTimeline::kSections - 1) play(kFade, "in");
    if (frame == timeline.end[s] && s < StaffRollTimeline::kSections - 1) {
        section = s + 1;
        if (StaffRollTimeline::kBackgrounds[section] == 3 && layers[kPlate]) layers[kPlate]->setHidden(true);
    }
    if (section > 0 && frame == timeline.switchTime[section]) play(kFade, "out");
}

} // namespace Adventure::StaffRoll
