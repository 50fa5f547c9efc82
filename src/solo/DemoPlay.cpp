#include "solo/DemoPlay.h"

#include "cabinet/Vyn3SystemDisp.h"
#include "graphic/Fade.h"
#include "match/MatchSetup.h"
#include "presentation/cNubi2P.h"
#include "runtime/Scene.h"
#include "solo/ReplaySaveDialog.h"

uint8_t demoPlayIndex = 0;

namespace {

void setUpDemo()
{
    const DemoPlay::Demo& demo = DemoPlay::kDemos[demoPlayIndex & 1];
    matchSetupAttractDemo(AttractDescriptor{demo.rule, demo.players});
}

} // namespace

DemoPlay::DemoPlay(TaskBase* parent) : TaskBase(1, parent)
{
    setUpDemo();
    // The match scene opens its own archives and makes its replay dialog on its first frame:
    // their archives are read meanwhile, and that frame no longer waits for them (some 100 ms
    // on a busy machine).
    Nubi::P2P::cNubi2P::readArchivesAhead();
    ReplayDlg::ReplaySaveDialog::readAhead();
}

void DemoPlay::update()
{
    if (!done) {
        done = 1;
        // A fresh draw of characters and strengths replaces the construction's.
        setUpDemo();
        const int32_t players = kDemos[demoPlayIndex & 1].players;
        demoPlayIndex ^= 1;
        sceneChangeUnwind(players <= 2 ? SceneId::Match2P : SceneId::Match8P);
        if (vyn3SystemDisp && vyn3SystemDisp->isPressStartShown()) vyn3SystemDisp->showPressStart(false, false);
    }
    fadeStepIn(16);
}
