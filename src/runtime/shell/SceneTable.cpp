#include "runtime/shell/SceneTable.h"

#include "cabinet/clGameOver.h"
#include "cabinet/clNetVsTransit.h"
#include "cabinet/clVyn3Entry.h"
#include "cabinet/clVyn3TestMode.h"
#include "lobby/InternetMenuTask.h"
#include "match/MatchSceneFactory.h"
#include "menu/ErrorInet.h"
#include "menu/MainMenuSeq.h"
#include "setup/CharacterSelect.h"
#include "setup/PreGameSettingTask.h"
#include "solo/AdventureStaffRoll.h"
#include "solo/AttractSceneFactory.h"
#include "solo/TournamentTask.h"
#include "solo/cNubiToko.h"

namespace {

// Only one staff roll may run: one left over from an earlier entry is killed first.
TaskBase* createStaffRoll(TaskBase* parent)
{
    TaskBase::kill(sceneStaffRollTask.get());
    TaskBase* task = Adventure::StaffRoll::staffRollCreate(parent, false);
    sceneStaffRollTask.set(task);
    return task;
}

} // namespace

TaskHandle sceneStaffRollTask;

const SceneTableRow sceneTable[kSceneCount] = {
    {&attractCreateLogo},           // logo, clLogo
    {&attractCreateNotice},         // notice, clAttention
    {&attractCreateAutoSaveCheck},  // auto-save check, AutoSaveCheck
    {&attractCreateTitle},          // title, TitleTask
    {&attractCreateDemo},           // demo play, DemoPlay
    {&mainMenuSeqCreateScene},  // MainMenuSeq from menu screen 1
    {&endlessSceneCreate},      // endless solo mode, cNubiToko
    {&CreateCharacterSelectScene},  // character select, CharacterSelect
    {&CreatePreGameSettingScene},  // pre-game settings, PreGameSettingTask
    {&matchSceneCreate},        // 2-player match, cNubi2P
    {&createStaffRoll},         // staff roll, AdventureStaffRoll
    {&mainMenuSeqCreateScene},  // MainMenuSeq from menu screen 9
    {&mainMenuSeqCreateScene},  // MainMenuSeq from menu screen 21
    {&mainMenuSeqCreateScene},  // MainMenuSeq from menu screen 22
    {&mainMenuSeqCreateScene},  // MainMenuSeq from menu screen 25
    {&mainMenuSeqCreateScene},  // MainMenuSeq from menu screen 24
    {&mainMenuSeqCreateScene},  // MainMenuSeq from menu screen 13
    {&CreateErrorInetScene},    // network error, ErrorInet
    {&mainMenuSeqCreateScene},  // MainMenuSeq from menu screen 20
    {&CreateInternetMenuScene},  // online top menu, InternetMenuTask
    {&matchScene8PCreate},      // 8-player match, cNubi8P
    {&matchScene8PCreate},      // 8-player match, cNubi8P
    {&matchScene8PCreate},      // 8-player match, cNubi8P
    {&matchScene8PCreate},      // 8-player match, cNubi8P
    {&makeTournamentTask},      // tournament, TournamentTask
    {&clVyn3Entry::create},     // cabinet entry, clVyn3Entry
    {&clGameOver::create},      // game over, clGameOver
    {&clNetVsTransit::create},  // network versus transit, clNetVsTransit
    {&clVyn3TestMode::create},  // operator test mode
};
