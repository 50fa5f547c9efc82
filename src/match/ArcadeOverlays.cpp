/*
 * Supplies a scene's overlays: from the installed maker when there is one, otherwise from a
 * stand-alone object that draws nothing. That object keeps only a pointer to the rules, set by
 * create and dropped by release.
 */
#include "match/ArcadeOverlays.h"

TaskHandle lifeTimerDispTask;

namespace Nubi::Main {

namespace {

// Nothing shown: the rules keep their own countdown and no gauge confirms a quit.
class NullArcadeOverlays final : public ArcadeOverlays {
public:
    void create(Base*, ArcadeRules& rules, bool) override
    {
        rules_ = &rules;
        rules.clock = nullptr;
    }
    void release() override { rules_ = nullptr; }
    ArcadeRules::Event quitStep(bool playTimeRunning, bool, float) override
    {
        // Without rules, before create or after release, the answer is None; the held button and
        // the speed are ignored.
        return rules_ ? rules_->quitStep(playTimeRunning, false) : ArcadeRules::Event::None;
    }
    void continueStep() override {}
    void showResultLives(int32_t, int32_t, bool) override {}
    void closeResultLives() override {}
    void continueLives(int32_t) override {}
    bool continueLivesCounting() const override { return false; }
    void bringLivesBack() override {}
    void closeLives() override {}
    void showScore(uint32_t) override {}
    void showNewRecord() override {}
    void showChallenger() override {}
    bool challengerShown() const override { return false; }
    void restart(int32_t) override {}
    void setPaused(bool) override {}
    // Reports true from the start, as no countdown runs here.
    bool isTimeUp() const override { return true; }
    void close() override {}
    bool chooseNo() override { return false; }

private:
    ArcadeRules* rules_ = nullptr;
};

ArcadeOverlaysMaker g_maker = nullptr;

} // namespace

void setArcadeOverlaysMaker(ArcadeOverlaysMaker maker) { g_maker = maker; }

std::unique_ptr<ArcadeOverlays> makeArcadeOverlays()
{
    // Read on each call, so a new maker affects only overlays made afterwards.
    if (g_maker) return g_maker();
    return std::make_unique<NullArcadeOverlays>();
}

} // namespace Nubi::Main
