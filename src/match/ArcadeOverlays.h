#pragma once

// What an arcade play shows over the match, as the in-game scene drives it: the
// life-and-timer display, the continue question with its coin balloon and countdown, the quit
// question behind the hold-to-quit gauge, and the new-challenger banner. They are the
// cabinet's; the application shell installs the cabinet's maker at start-up. Without one
// (headless runs) the null form shows nothing: no gauge ever confirms a quit, and the rules
// count the continue countdown in frames.

#include "runtime/TaskBase.h"

#include <cstdint>
#include <memory>

#include "match/ArcadeRules.h"

namespace Nubi::Main {

class Base;

class ArcadeOverlays : public ContinueClock {
public:
    // Make the display (a previous scene's goes) and the two questions under the scene, and
    // give the rules the countdown when it can be shown.
    virtual void create(Base* scene, ArcadeRules& rules, bool singleMode) = 0;
    // Take the clock back from the rules; the tasks go with their owners.
    virtual void release() = 0;

    // The hold-to-quit gauge while play time runs; QuitAsked when the hold was long enough
    // (the quit question is then open).
    virtual ArcadeRules::Event quitStep(bool playTimeRunning, bool startHeld, float speed) = 0;
    // Open, follow and close the continue question, its balloon and its input.
    virtual void continueStep() = 0;
    // The result screen's lives going from one count to another (with the win-streak mark
    // when the streak limit took the life), and their closing.
    virtual void showResultLives(int32_t from, int32_t to, bool streakLimit) = 0;
    virtual void closeResultLives() = 0;
    // A bought continue: the life panel goes out while the result screen's lives count up
    // from none to `lives`.
    virtual void continueLives(int32_t lives) = 0;
    // That count is still going up.
    virtual bool continueLivesCounting() const = 0;
    // The count closes and the life panel comes back in at the new lives.
    virtual void bringLivesBack() = 0;
    // The life panel goes out (the scene has settled this play's lives).
    virtual void closeLives() = 0;
    // The single play's best score, and the banner of a new one (with its sound).
    virtual void showScore(uint32_t best) = 0;
    virtual void showNewRecord() = 0;
    virtual void showChallenger() = 0;
    // The banner is still up (false without the system display).
    virtual bool challengerShown() const = 0;
};

// Makes the cabinet's overlays for one scene.
using ArcadeOverlaysMaker = std::unique_ptr<ArcadeOverlays> (*)();
// The shell's maker (null: every scene gets the null form).
void setArcadeOverlaysMaker(ArcadeOverlaysMaker maker);
// The overlays of a new scene: the installed maker's, else the null form.
std::unique_ptr<ArcadeOverlays> makeArcadeOverlays();

} // namespace Nubi::Main

// The life-and-timer display of the play in progress; the scene that ends ends it too.
extern TaskHandle lifeTimerDispTask;
