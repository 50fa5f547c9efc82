// The line the frame-time log gets about where the menus stand: a tool walking the game by
// keys reads the screen, its cursor and the popup open over it from it.

#include "runtime/shell/MenuStopNote.h"

#include "lobby/InternetMenuTask.h"
#include "presentation/MatchMenuTestSupport.h"
#include "presentation/PauseMenu.h"
#include "support/AssetRootFixture.h"
#include "menu/MainMenuSeq.h"
#include "menu/OutgameTask.h"
#include "menu/PopupController.h"
#include "runtime/PlayerSaveFile.h"
#include "runtime/PlayerTable.h"
#include "runtime/SceneId.h"
#include "runtime/shell/SystemInit.h"
#include "support/MenuHarness.h"
#include "support/ScopedCabinetFolder.h"
#include "support/ScopedNetworkManager.h"
#include "support/ScriptedNetworkManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace menu_stop_note_test {
namespace {

constexpr uint32_t kDown = 0x80;

std::string noteIn(int32_t scene, size_t size = 96)
{
    char text[96];
    std::memset(text, 'x', sizeof text);
    const bool inMenus = menuStopNote(scene, text, size);
    EXPECT_EQ(inMenus, text[0] != '\0');
    return text;
}

TEST(MenuStopNote, NamesTheScreenItsCursorAndThePopupOverIt)
{
    support::ScriptedNetworkManager network;
    support::ScopedNetworkManager installed{&network};
    MenuHarness harness{SceneId::MenuOnlineTop, SceneId::MainMenu};
    harness.afterTasks = [&] { network.update(); };
    systemTextLoad();
    ScopedCabinetFolder folder;
    std::memset(&playerTable, 0, sizeof playerTable);
    playerTableClear();
    playerSaveCreate(7, u"Top");
    // A first visit: no home region yet, so its popup opens once connected.
    playerTable.entries[0].game.profileFlags = 0;

    EXPECT_EQ(noteIn(SceneId::MainMenu), "") << "no menu sequence yet";
    auto* seq = new MainMenuSeq(nullptr, MainMenuSeq::kScreenOnlineTop);
    harness.adopt(seq);
    auto menu = [&] { return dynamic_cast<InternetMenuTask*>(seq->currentScreen()); };
    ASSERT_TRUE(harness.runUntil(
        [&] {
            InternetMenuTask* m = menu();
            return m && m->openIndex == InternetMenuTask::kPopupHomeRegion && m->popupEntered &&
                   !m->currentPopup()->animating;
        },
        2400));
    EXPECT_EQ(noteIn(SceneId::MainMenu), "screen 9 cursor 0 popup InternetMenuPopupShussinchiMainMenu cursor 0");
    // Two steps down: SUBMIT, the popup's third cell (the owner moves its cursor over the
    // popup's cursor table, so both read the cell).
    for (int i = 0; i < 2; ++i) {
        harness.hold(0, kDown);
        harness.frame();
        harness.release(0, kDown);
        harness.frame();
    }
    EXPECT_EQ(noteIn(SceneId::MainMenu), "screen 9 cursor 2 popup InternetMenuPopupShussinchiMainMenu cursor 2");
    // The same sequence seen from a scene that is no menu: nothing to say.
    EXPECT_EQ(noteIn(SceneId::CharacterSelect), "");
    EXPECT_EQ(noteIn(SceneId::Match2P), "");
    // A short buffer is cut, never overrun.
    EXPECT_EQ(noteIn(SceneId::MainMenu, 9), "screen 9");
    harness.afterTasks = nullptr;
    PlayerSaveFile::shutdown();
    systemTextFree();
}

std::string matchNote(size_t size = 96)
{
    char text[96];
    std::memset(text, 'x', sizeof text);
    const bool inMatch = matchMenuNote(text, size);
    EXPECT_EQ(inMatch, text[0] != '\0');
    return text;
}

// In a match the line names the result menu's item under the cursor while it takes input,
// so a tool can walk it to the replay's save and on to the item it wants.
class MatchMenuNote : public AssetRootFixture {
protected:
    void SetUp() override
    {
        AssetRootFixture::SetUp();
        menutest::startMenuTest();
    }
    void TearDown() override
    {
        taskSystemTerm();
        taskSystemInit();
        std::memset(::Input::inputPlayerStates, 0, sizeof ::Input::inputPlayerStates);
        AssetRootFixture::TearDown();
    }
    static void frame()
    {
        taskManagerUpdate();
        taskDeleteDead();
        menutest::pressFor(0, 0, 0, 0);
    }
};

TEST_F(MatchMenuNote, NamesTheItemUnderTheCursorWhileTheMenuTakesInput)
{
    EXPECT_EQ(matchNote(), "") << "no match scene";
    auto* scene = new menutest::StillScene(nullptr);
    auto* menu = new Nubi::PauseMenu(scene);
    EXPECT_EQ(matchNote(), "match menu item -1 cursor -1 dialog -1") << "the match plays";
    // The result menu of a versus match: it takes input from its first frame on.
    scene->menuOpen(0, 28);
    frame();
    ASSERT_EQ(menu->state, Nubi::PauseMenu::kRun);
    const int first = menu->itemAt(0);
    const int second = menu->itemAt(1);
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    EXPECT_EQ(matchNote(), "match menu item " + std::to_string(first) + " cursor 0 dialog -1");
    menutest::pressFor(0, ::Input::kButtonDown, ::Input::kButtonDown, ::Input::kButtonDown);
    frame();
    EXPECT_EQ(matchNote(), "match menu item " + std::to_string(second) + " cursor 1 dialog -1");
    scene->menuClose();
    EXPECT_EQ(matchNote(), "match menu item -1 cursor -1 dialog -1") << "the menu closed";
    EXPECT_EQ(matchNote(10), "match men") << "a short buffer is cut, never overrun";
}

} // namespace
} // namespace menu_stop_note_test
