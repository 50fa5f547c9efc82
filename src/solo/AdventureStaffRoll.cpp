/*
 * Runs the credits as a task with a small state machine: it loads the first section's resources,
 * plays a frame-counted show, and leaves through a skip fade or an end wait into a release state
 * that finishes started reads before the task kills itself. start() has to run before the first
 * setState(), because it makes the scene player, timeline, names and loader that the states use.
 * During the show, update() calls show(), which fires one-time events by comparing frame with the
 * timeline and then lets stepSection() move the picture and background swap on by one step. When
 * stepSection() returns false, frame does not advance, so the show's timing follows the frame
 * count and not real time.
 */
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
#include "runtime/SceneId.h"
#include "runtime/SoundSystemXAudio2.h"
#include "presentation/PointGetTypeNormal.h"
#include "solo/AdventureStaffRollResourceLoader.h"
#include "solo/StaffRollNameManager.h"

namespace Adventure::StaffRoll {

AdventureStaffRoll* staffRollInstance = nullptr;

// The credits: the centred plain line "DUMMY" between two empty lines.
const char16_t* const kStaffRollCredits[] = {
    u"",
    u"@@\tDUMMY",
    u"",
};
const int32_t kStaffRollCreditCount = static_cast<int32_t>(sizeof kStaffRollCredits / sizeof kStaffRollCredits[0]);

namespace {

constexpr char kArchive[] = "adventure/staffroll/flitdeck/staffroll_fd.narc";
constexpr char kScene[] = "str_chara";
constexpr uint8_t kDrawLayer = 80;
// Indexed by LayerIndex, so the order must match that enum: kLogo finds "ORLA_Layer" and kThank
// finds "Thank_Layer".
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
    // The constructor starts the roll by itself when the current scene is the staff roll; this
    // branch gives a roll made from another scene the same start.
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
    // Claims the global only when it is free. While a killed roll still holds it, staffRollCreate
    // overwrites it after this constructor returns.
    if (!staffRollInstance) staffRollInstance = this;
    if (currentSceneId == SceneId::StaffRoll) {
        start();
        setState(kStateLoad);
    }
}

AdventureStaffRoll::~AdventureStaffRoll()
{
    releaseAll();
    // A killed roll can be destroyed after its successor has taken the global, and clearing it
    // without this test would lose the new roll.
    if (staffRollInstance == this) staffRollInstance = nullptr;
}

void AdventureStaffRoll::releaseAll()
{
    // The layer and cast handles were found through scenePlayer, so they are let go of before it
    // is deleted; the player in turn goes before the project it was made from.
    for (Flitmark::LayerHandle& layer : layers) layer.release();
    logoCast.release();
    thanksCast.release();
    // The loader first: it closes the archives it still reads from.
    delete loader;
    loader = nullptr;
    releaseBackground();
    delete scenePlayer;
    scenePlayer = nullptr;
    delete project;
    project = nullptr;
    delete names;
    names = nullptr;
    if (soundSystem) {
        if (musicStarted) {
            // A stream paused by a stall is let go of running, so that it really stops.
            if (stalled) soundStreamChannelPause(0, false);
            soundSystem->stopAllStreams();
        }
        soundSystem->stopAllSe();
        soundSystem->stopAllVoices();
        soundSystem->unloadVoiceBanks();
    }
    musicStarted = false;
    stalled = false;
}

// Measures an animation by playing it and reading its frame range: a range from 10 to 40 gives 30.
// A missing layer, an unknown name or an empty range gives 0. The layer is left on the measured
// animation, so callers must set up the wanted one afterwards.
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
    // The order matters from here on: the lengths feed timeline.compute, and the names need the
    // namesDuration it works out. Measuring has changed what the layers play, so they are hidden
    // and the fade is put to "on" only after it.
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
    // The player is held and hidden until show() reaches the title frame, which makes it visible
    // and clears the pause.
    if (scenePlayer) {
        scenePlayer->setVisible(false);
        scenePlayer->playerFlags |= playerflag::kPaused;
    }
    StaffRollNameManager::Picture pictures[2];
    pictures[0].layer = layers[kLogo];
    pictures[0].cast = logoCast;
    pictures[1].layer = layers[kThank];
    pictures[1].cast = thanksCast;
    for (StaffRollNameManager::Picture& p : pictures)
        if (p.cast) {
            // The cast may be of another type than an image; it then counts as having height 0.
            const auto* image = dynamic_cast<const Flitmark::ImageCast*>(p.cast.get());
            p.height = image ? image->height() : 0.0f;
            p.cast->setHidden(1);
        }
    names = new StaffRollNameManager(this, kStaffRollCredits, kStaffRollCreditCount, pictures, timeline.namesDuration);
    delete loader;
    loader = new AdventureStaffRollResourceLoader(this);
    state = kStateIdle;
    skipAllowed = true;
}

// Playing also unhides the layer, so a caller that wants an animation set but not seen has to hide
// the layer afterwards.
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
    // enter() runs once per change of state, so asking again for the current state does not
    // restart its fades or requests.
    if (next == state) return;
    state = next;
    enter(next);
}

void AdventureStaffRoll::makeBackgroundPlayer()
{
    // A section whose background is absent or could not be read has no project, and
    // backgroundPlayer then stays null; the code that walks the players checks for that.
    if (!backgroundProject) return;
    backgroundPlayer = new FlitmarkScenePlayer(this, backgroundProject, nullptr);
    if (!backgroundPlayer) return;
    backgroundPlayer->playerFlags &= static_cast<uint16_t>(~playerflag::kNoUpdateOnEnqueue);
    backgroundPlayer->mode = 0;
    backgroundPlayer->layer = kBackgroundDrawLayer;
    // Made hidden and held; it shows with the rest of the roll once the title is in.
    backgroundPlayer->setVisible(titleShown);
    if (!titleShown || stalled) backgroundPlayer->playerFlags |= playerflag::kPaused;
    else backgroundPlayer->playerFlags &= static_cast<uint16_t>(~playerflag::kPaused);
}

void AdventureStaffRoll::releaseBackground()
{
    delete backgroundPlayer;
    backgroundPlayer = nullptr;
    delete backgroundProject;
    backgroundProject = nullptr;
}

// Takes a plain int because the header only forward declares the loader, whose Kind enum is not
// visible there. When the loader has no picture to give, the texture set earlier stays in place.
void AdventureStaffRoll::applyPicture(int kind)
{
    if (!loader) return;
    ResTex* picture = loader->takePicture(static_cast<AdventureStaffRollResourceLoader::Kind>(kind));
    if (!picture) return;
    // The character panel draws texture 0 of the roll's layout; the player owns the picture.
    if (scenePlayer) scenePlayer->setTextureOverride(0, picture, true);
    else delete picture;
}

void AdventureStaffRoll::playChara(int32_t entry, const char* animation)
{
    if (entry < 0) {
        if (layers[kChara]) layers[kChara]->setHidden(true);
        return;
    }
    play(kChara, animation);
}

void AdventureStaffRoll::commitWinPoints()
{
    if (Nubi::PointGetNormal::PointGetTypeNormal* display = Nubi::PointGetNormal::pointGetTypeNormalInstance)
        display->commitPending();
}

void AdventureStaffRoll::setStalled(bool on)
{
    // show() calls this on every frame with the current answer, so only a change may touch the
    // music and the players.
    if (on == stalled) return;
    stalled = on;
    // Music and pictures hold where they are until the resource arrives.
    if (musicStarted) soundStreamChannelPause(0, on);
    FlitmarkScenePlayer* players[2] = {scenePlayer, backgroundPlayer};
    for (FlitmarkScenePlayer* player : players) {
        if (!player) continue;
        // Ending a stall before the title must not start the players early, so they stay paused
        // until titleShown is set.
        if (on || !titleShown) player->playerFlags |= playerflag::kPaused;
        else player->playerFlags &= static_cast<uint16_t>(~playerflag::kPaused);
    }
}

void AdventureStaffRoll::enter(int32_t entered)
{
    switch (entered) {
    case kStateLoad:
        if (loader) {
            loader->requestBackground(StaffRollTimeline::kBackgrounds[0], true);
            loader->requestPicture(StaffRollTimeline::kPictureB[0], AdventureStaffRollResourceLoader::kPictureB);
        }
        break;
    case kStateShow:
        section = 0;
        if (loader) {
            // The finished background and picture are taken before the next ones are requested,
            // because requestBackground clears both background slots and deletes a project that
            // nobody took.
            backgroundProject = loader->takeBackground();
            makeBackgroundPlayer();
            applyPicture(AdventureStaffRollResourceLoader::kPictureB);
            loader->requestBackground(StaffRollTimeline::kBackgrounds[1], false);
            loader->requestPicture(StaffRollTimeline::kPictureA[0], AdventureStaffRollResourceLoader::kPictureA);
        }
        // Prepared on entry, ahead of the first show() call that starts the music.
        if (soundSystem) soundSystem->prepareStream(0, kMusic);
        sectionStep = 1;
        play(kFade, "on");
        play(kPlate, "in");
        // play() has just unhidden the plate, so the hiding must come second; the plate appears
        // when show() plays "in" again at plateInTime.
        if (layers[kPlate]) layers[kPlate]->setHidden(true);
        break;
    case kStateSkip:
        // The press can come during a stall. The hold is lifted first so that the fade-out works
        // on a running stream.
        setStalled(false);
        lastMusicFadeOut = kSkipMusicFrames;
        soundStreamChannelFadeOut(0, kSkipMusicFrames);
        break;
    case kStateEndWait:
        setStalled(false);
        endWait = 0;
        break;
    case kStateRelease:
        // Requests that were not started are dropped, which leaves kStateRelease waiting just for
        // reads already under way.
        if (loader) loader->dropPending();
        break;
    case kStateEnd:
        fadeLevel = 0.0f;
        TaskBase::kill(this);
        // Scene 10 returns to where it was entered from; a child roll only goes away.
        if (currentSceneId == SceneId::StaffRoll) sceneHistory.pop();
        break;
    case kStateIdle:
    default:
        break;
    }
}

// A change of state runs enter() at once, but the new state's own work here begins with the next
// update.
void AdventureStaffRoll::update()
{
    switch (state) {
    case kStateLoad:
        if (loader) loader->step();
        if (!loader || !loader->busy()) setState(kStateShow);
        break;
    case kStateShow:
        show();
        break;
    case kStateSkip:
        if (names) names->scroll();
        // The loader is not stepped during the fade; a read still under way is finished in
        // kStateRelease.
        if (fadeStep(-1.0f)) setState(kStateRelease);
        break;
    case kStateEndWait:
        if (skipPressed()) {
            skipped = true;
            setState(kStateSkip);
            break;
        }
        // endWait counts from 1, so the wait ends on the 90th update. The fade level is then set
        // to -16, the value the final fade ends on.
        if (++endWait >= kEndWaitFrames) {
            fadeLevel = -16.0f;
            setState(kStateRelease);
        }
        break;
    case kStateRelease:
        commitWinPoints();
        if (loader) loader->step();
        if (!loader || !loader->busy()) setState(kStateEnd);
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
    // Step 0 means the last section is done with its swaps, so there is nothing left to load.
    if (sectionStep != 0 && loader) loader->step();
    // The timed events happen once each: a stall holds the frame where it is.
    if (!musicStarted) {
        musicStarted = true;
        soundPlayBgm(kMusic);
        // The stream is silenced before the ramp so that the 600-frame fade-in rises from zero.
        if (soundSystem) soundSystem->setStreamVolume(0, 0.0f);
        lastMusicFadeIn = kMusicFadeInFrames;
        soundStreamChannelFadeIn(0, kMusicFadeInFrames);
    }
    if (frame >= StaffRollTimeline::kMusicFadeOut && !musicFadeOutStarted) {
        musicFadeOutStarted = true;
        lastMusicFadeOut = kMusicFadeOutFrames;
        soundStreamChannelFadeOut(0, kMusicFadeOutFrames);
    }
    if (frame >= StaffRollTimeline::kTitle && !titleShown) {
        titleShown = true;
        FlitmarkScenePlayer* players[2] = {scenePlayer, backgroundPlayer};
        for (FlitmarkScenePlayer* player : players) {
            if (!player) continue;
            player->setVisible(true);
            player->playerFlags &= static_cast<uint16_t>(~playerflag::kPaused);
        }
        play(kTitle, "anim");
    }
    if (frame >= timeline.fadeOutTime && !fadeOutPlayed) {
        fadeOutPlayed = true;
        play(kFade, "out");
    }
    if (frame >= timeline.plateInTime && !plateShown) {
        plateShown = true;
        play(kPlate, "in");
        if (names) names->running = true;
    }
    if (frame >= timeline.thanksTime && !thanksShown) {
        thanksShown = true;
        play(kThank, "anim");
    }
    if (frame >= StaffRollTimeline::kFinalFade) {
        const int32_t n = frame - StaffRollTimeline::kFinalFade;
        // The level is worked out from frame, not accumulated: a quarter of the way through it is
        // -4, halfway -8. The clamp keeps it at -16 for the frames between the end of the fade and
        // kEnd.
        const int32_t clamped = n > StaffRollTimeline::kFinalFadeFrames ? StaffRollTimeline::kFinalFadeFrames : n;
        fadeLevel = -16.0f * static_cast<float>(clamped) / static_cast<float>(StaffRollTimeline::kFinalFadeFrames);
    }
    // The section step comes before the names scroll and the frame advances, so a frame that has
    // to wait is tried again with the same number.
    const bool waiting = !stepSection();
    setStalled(waiting);
    if (waiting) {
        ++stalledFrames;
        return;
    }
    if (names) names->scroll();
    ++frame;
}

// Each call performs at most one step. With end[s] at frame 1000, the old background goes at 1000,
// the next is taken at 1001, its player is made at 1002, the following one is requested at 1003,
// picture B is applied at 1004, and 1005 is the earliest frame for the switch. From step 5 on,
// section and s mean the new section.
bool AdventureStaffRoll::stepSection()
{
    using Loader = AdventureStaffRollResourceLoader;
    const int32_t s = section;
    const int32_t t = frame;
    const bool last = s >= StaffRollTimeline::kSections - 1;
    switch (sectionStep) {
    case 1:
        if (t >= timeline.pictureIn[s]) {
            playChara(StaffRollTimeline::kPictureB[s], "in_R");
            sectionStep = 2;
        }
        return true;
    case 2:
        if (t < timeline.secondPicture[s]) return true;
        // Returning false here holds the frame at secondPicture until the read has finished, with
        // or without a picture.
        if (loader && !loader->pictureLoaded(Loader::kPictureA)) return false;
        applyPicture(Loader::kPictureA);
        playChara(StaffRollTimeline::kPictureA[s], "in_L");
        // The last section branches off to step 10 and so never reaches step 5, which keeps the s
        // + 1 indexes inside the tables.
        if (last) {
            sectionStep = 10;
        } else {
            sectionStep = 3;
            if (loader) loader->requestPicture(StaffRollTimeline::kPictureB[s + 1], Loader::kPictureB);
        }
        return true;
    case 3:
        if (t >= timeline.fadeInTime[s]) {
            play(kFade, "in");
            sectionStep = 4;
        }
        return true;
    case 4:
        if (t >= timeline.end[s]) {
            releaseBackground();
            sectionStep = 5;
        }
        return true;
    case 5:
        // The old background is already gone, so a late new one stalls the show at once.
        if (loader && !loader->backgroundLoaded()) return false;
        section = s + 1;
        backgroundProject = loader ? loader->takeBackground() : nullptr;
        // Nothing in the later steps shows the plate again.
        if (StaffRollTimeline::kBackgrounds[section] == 3 && layers[kPlate]) layers[kPlate]->setHidden(true);
        sectionStep = 6;
        return true;
    case 6:
        makeBackgroundPlayer();
        sectionStep = 7;
        return true;
    case 7:
        // Asks one section ahead: while section 1 is on, this requests background 2. Step 5 has
        // already taken the previous one, so the request discards nothing.
        if (!last && loader) loader->requestBackground(StaffRollTimeline::kBackgrounds[s + 1], false);
        sectionStep = 8;
        return true;
    case 8:
        // Picture B is due at the switch: from the frame before it, the show waits for it.
        if (loader && !loader->pictureLoaded(Loader::kPictureB)) return t < timeline.switchTime[s] - 1;
        applyPicture(Loader::kPictureB);
        sectionStep = 9;
        return true;
    case 9:
        if (t < timeline.switchTime[s]) return true;
        play(kFade, "out");
        // On the exact frame, picture B comes in together with the fade and step 1 is passed over.
        // If the switch frame has already gone by, step 1 brings the picture in at pictureIn
        // instead.
        if (t == timeline.switchTime[s]) {
            playChara(StaffRollTimeline::kPictureB[s], "in_R");
            sectionStep = 2;
        } else {
            sectionStep = 1;
        }
        if (loader) loader->requestPicture(StaffRollTimeline::kPictureA[s], Loader::kPictureA);
        return true;
    case 10:
        // Going to step 0 ends the swaps for good; from then on this method can no longer stall
        // the show.
        if (t >= timeline.fadeInTime[s]) sectionStep = 0;
        return true;
    default:
        return true;
    }
}

} // namespace Adventure::StaffRoll
