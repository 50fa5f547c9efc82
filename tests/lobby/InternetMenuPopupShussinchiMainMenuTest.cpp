// The top menu's home-region popup and the save file: the region chosen lands in the
// player's data and on disk, a code outside the table stores none, only decide counts, and a
// cabinet switched off at any stage of the write keeps the old file or the new one.

#include "lobby/InternetMenuPopupShussinchiMainMenu.h"
#include "platform/vyn/VynBackup.h"
#include "runtime/PlayerSaveFile.h"
#include "runtime/PlayerTable.h"
#include "support/VynFolderFixture.h"
#include "support/WriteStageKills.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

namespace shussinchi_test {
namespace {

constexpr char16_t kName[] = u"Home";
using Popup = InternetMenuPopupShussinchiMainMenu;

class ShussinchiTest : public VynFolderFixture {
public:
    void SetUp() override
    {
        VynFolderFixture::SetUp();
        playerTableClear();
        playerSaveCreate(9, kName);
    }
    void TearDown() override
    {
        PlayerSaveFile::shutdown();
        playerTableClear();
        VynFolderFixture::TearDown();
    }

    // A popup without a layout (its animations end at once), opened, the list value chosen,
    // and SUBMIT decided; frames until its save step has stored.
    static void chooseAndSubmit(Popup& popup, int32_t listValue)
    {
        popup.open();
        for (int i = 0; i < 4; ++i) popup.update();
        popup.regionEntry = listValue;
        popup.cursor = Popup::kCellSubmit;
        popup.decidedByDecide = 1;
        popup.onButton(PopupController::kButtonDecide, Popup::kCellSubmit);
        for (int i = 0; i < 8 && popup.saveState != Popup::kSaveStored; ++i) popup.update();
    }

    PlayerTableEntry loadBack()
    {
        auto back = std::make_unique<PlayerTableEntry>();
        PlayerSaveFile::LoadReport report;
        EXPECT_TRUE(PlayerSaveFile::load(kName, back.get(), &report));
        return *back;
    }
};

// The list value's code goes to the prefecture (1-47) or the region (48 and above); values
// without a code store 0 in both. Each lands on disk with the home region marked set.
TEST_F(ShussinchiTest, RegionChoiceLandsInTheSaveFile)
{
    struct Case {
        int32_t listValue;
        uint8_t prefecture;
        uint8_t region;
    } cases[] = {
        {55, 47, 0},   // the last prefecture
        {56, 0, 48},   // the first further region
        {8, 0, 100},   // the island pair's second entry
        {189, 0, 182}, // the last region
        {0, 0, 0},     // "not set"
        {191, 0, 0},   // past the table: none
        {-3, 0, 0},
        {250, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listValue);
        playerTable.entries[0].game.profileFlags = 0;
        playerTable.entries[0].net.hometownPrefecture = 9;
        playerTable.entries[0].net.hometownRegion = 99;
        Popup popup(nullptr, nullptr);
        chooseAndSubmit(popup, c.listValue);
        ASSERT_EQ(popup.saveState, Popup::kSaveStored);
        EXPECT_FALSE(popup.isOpen);
        EXPECT_EQ(playerTable.entries[0].net.hometownPrefecture, c.prefecture);
        EXPECT_EQ(playerTable.entries[0].net.hometownRegion, c.region);
        PlayerSaveFile::storeAndFlush();
        const PlayerTableEntry back = loadBack();
        EXPECT_EQ(back.net.hometownPrefecture, c.prefecture);
        EXPECT_EQ(back.net.hometownRegion, c.region);
        EXPECT_NE(back.game.profileFlags & Popup::kHomeRegionSetBit, 0u);
    }
}

// The popup cannot be cancelled: back and the extra buttons leave it open and store nothing.
TEST_F(ShussinchiTest, OnlyDecideOnSubmitClosesIt)
{
    Popup popup(nullptr, nullptr);
    popup.open();
    for (int i = 0; i < 4; ++i) popup.update();
    for (int32_t kind : {PopupController::kButtonBack, PopupController::kButtonExtra1, PopupController::kButtonExtra2}) {
        popup.onButton(kind, Popup::kCellArea);
        for (int i = 0; i < 4; ++i) popup.update();
        EXPECT_TRUE(popup.isOpen) << kind;
        EXPECT_EQ(popup.saveState, Popup::kSaveOpen) << kind;
    }
    // Decide on a row other than SUBMIT does not close it either.
    popup.cursor = Popup::kCellArea;
    popup.decidedByDecide = 1;
    popup.onButton(PopupController::kButtonDecide, Popup::kCellArea);
    for (int i = 0; i < 4; ++i) popup.update();
    EXPECT_TRUE(popup.isOpen);
    EXPECT_EQ(popup.submitMark, 0);
}

// Switched off at each stage of writing the player file: the file on disk is the old one,
// whole; a write that runs to its end holds the new home region.
TEST_F(ShussinchiTest, AKillAtAnyWriteStageKeepsTheOldFileOrTheNew)
{
    playerTable.entries[0].net.hometownPrefecture = 12;
    PlayerSaveFile::storeAndFlush();
    PlayerSaveFile::shutdown();
    const std::vector<uint8_t> before = readFile(PlayerSaveFile::kFileName);
    ASSERT_FALSE(before.empty());
    vynShutdown();

    support::killAtEachWriteStage(
        dir_, PlayerSaveFile::kFileName,
        [] {
            Popup popup(nullptr, nullptr);
            chooseAndSubmit(popup, 56);
            PlayerSaveFile::storeAndFlush();
        },
        [&] { EXPECT_EQ(readFile(PlayerSaveFile::kFileName), before); });

    VynTest::reset(dir_.c_str());
    PlayerTableEntry old = loadBack();
    EXPECT_EQ(old.net.hometownPrefecture, 12);
    Popup popup(nullptr, nullptr);
    chooseAndSubmit(popup, 56);
    PlayerSaveFile::storeAndFlush();
    const PlayerTableEntry back = loadBack();
    EXPECT_EQ(back.net.hometownPrefecture, 0);
    EXPECT_EQ(back.net.hometownRegion, 48);
}

} // namespace
} // namespace shussinchi_test
