#pragma once

#include "runtime/TaskBase.h"

#include <cstdint>

#include "graphic/Flitmark/Handle.h"
#include "solo/StaffRollTimeline.h"

class FlitmarkScenePlayer;
class ResFlitmarkProject;
class StaffRollNameManager;

namespace Adventure::StaffRoll {

class AdventureStaffRollResourceLoader;

// The ending credits: 13 620 frames in thirteen sections with music that fades in and out,
// credit lines scrolling over a plate, a final fade and a thank-you, cut short by a press.
// Each section plays over its own stage background with character pictures, read in the
// background while the one before plays; a resource still missing when it is due holds the
// show (music, pictures, names and the frame count) until it arrives.
// As scene 10 it returns to the scene on top of the scene history; as a child task of
// another screen it only removes itself.
class AdventureStaffRoll : public TaskBase {
public:
    enum State : int32_t {
        kStateIdle = 0,
        kStateLoad = 1,
        kStateShow = 2,
        kStateSkip = 3,
        kStateEndWait = 4,
        kStateRelease = 5,
        kStateEnd = 6,
    };
    enum LayerIndex : int { kFade, kChara, kPlate, kTitle, kLogo, kThank, kLayerCount };
    static constexpr int32_t kMusic = 31;
    static constexpr int32_t kMusicFadeInFrames = 600;
    static constexpr int32_t kMusicFadeOutFrames = 720;
    static constexpr int32_t kSkipMusicFrames = 8;
    static constexpr int32_t kEndWaitFrames = 90;
    static constexpr uint32_t kSkipButtons = 0x1 | 0x8;
    static constexpr uint8_t kBackgroundDrawLayer = 120;

    // Joins the task tree in group 2; black clear colour, no fade. Started at once when the
    // current scene is 10.
    explicit AdventureStaffRoll(TaskBase* parent);
    // Releases everything; forgets the global roll when it is this one.
    ~AdventureStaffRoll() override;

    void update() override;
    // Load the layout, find its layers, work out the timeline and lay out the names.
    void start();
    // Leave the current state and enter another (nothing for the current one).
    void setState(int32_t next);

    int32_t state = kStateIdle;
    FlitmarkScenePlayer* scenePlayer = nullptr;
    ResFlitmarkProject* project = nullptr;
    Flitmark::LayerHandle layers[kLayerCount];
    Flitmark::CastHandle logoCast;
    Flitmark::CastHandle thanksCast;
    StaffRollNameManager* names = nullptr;
    AdventureStaffRollResourceLoader* loader = nullptr;
    // The current section's stage background.
    FlitmarkScenePlayer* backgroundPlayer = nullptr;
    ResFlitmarkProject* backgroundProject = nullptr;
    StaffRollTimeline timeline;
    StaffRollTimeline::Lengths lengths;
    int32_t section = 0;
    // Where the section's swap of pictures and background stands (0: no further sections).
    int32_t sectionStep = 0;
    int32_t frame = 0;
    int32_t endWait = 0;
    // Frames the show stood still waiting for a late resource.
    int32_t stalledFrames = 0;
    bool skipAllowed = false;
    bool skipped = false;
    bool stalled = false;
    bool musicStarted = false;
    bool titleShown = false;
    bool fadeOutPlayed = false;
    bool plateShown = false;
    bool thanksShown = false;
    bool musicFadeOutStarted = false;
    // The music ramps last asked for (frames), for those who watch the roll.
    int32_t lastMusicFadeIn = -1;
    int32_t lastMusicFadeOut = -1;

private:
    void enter(int32_t entered);
    void show();
    // One step of the section swaps; false when it waits for a resource whose time passed.
    bool stepSection();
    void setStalled(bool on);
    void makeBackgroundPlayer();
    void releaseBackground();
    // The loaded character picture of a kind becomes the character panel's texture.
    void applyPicture(int kind);
    // The character panel comes in (hidden when the section has no such picture).
    void playChara(int32_t entry, const char* animation);
    // Once the roll is over: the win points a match left waiting are shown for good.
    void commitWinPoints();
    bool skipPressed() const;
    void play(int layer, const char* animation);
    int32_t animationLength(int layer, const char* animation);
    void releaseAll();
};

// The roll made last; null when none lives.
extern AdventureStaffRoll* staffRollInstance;

// Kill a live roll and make a new one (scene 10's factory; other screens pass themselves
// as the parent, and the roll is started at once).
AdventureStaffRoll* staffRollCreate(TaskBase* parent, bool asChild);

// The credit lines.
extern const char16_t* const kStaffRollCredits[];
extern const int32_t kStaffRollCreditCount;

} // namespace Adventure::StaffRoll
