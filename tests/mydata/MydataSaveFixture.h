#pragma once

// The save tests of the my-data row screens: a cabinet folder with one player's save file
// made and reset, a menu sequence from the main menu to the screen under test, the screen's
// settle and press, the player's record read back from the file on disk, and a save switched
// off at each stage of its write.

#include "menu/MainMenuSeq.h"
#include "runtime/PlayerSaveFile.h"
#include "runtime/PlayerTable.h"
#include "runtime/SceneId.h"
#include "support/MenuHarness.h"
#include "support/VynFolderFixture.h"
#include "support/WriteStageKills.h"

#include <gtest/gtest.h>

#include "MydataTestServices.h"

#include <functional>
#include <memory>
#include <vector>

template <typename Screen>
class MydataSaveFixture : public VynFolderFixture {
public:
    // `name`: the player's name, which names the save file.
    explicit MydataSaveFixture(const char16_t* name) : name_(name) {}

    void SetUp() override
    {
        VynFolderFixture::SetUp();
        playerTableClear();
        playerSaveCreate(9, name_);
        playerSaveReset(&playerTable.entries[0].game);
    }
    void TearDown() override
    {
        harness.reset();
        PlayerSaveFile::shutdown();
        playerTableClear();
        VynFolderFixture::TearDown();
    }

    // A new harness at the main menu with the my-data screen `screenId` opened over it.
    void openFromMainMenu(int32_t screenId)
    {
        harness = std::make_unique<MenuHarness>(SceneId::MainMenu, SceneId::Title);
        seq = mydataStartFromMainMenu(*harness, screenId);
    }
    Screen* screen() const { return mydataScreenOf<Screen>(seq); }
    bool settle() { return mydataSettle<Screen>(*harness, seq); }
    void press(uint32_t button)
    {
        mydataPulsePress(*harness, button);
        settle();
    }
    PlayerTableEntry loadBack()
    {
        auto back = std::make_unique<PlayerTableEntry>();
        PlayerSaveFile::LoadReport report;
        EXPECT_TRUE(PlayerSaveFile::load(name_, back.get(), &report));
        return *back;
    }

    // The cabinet switched off at each stage of the player file's write that `save` starts:
    // each time the file on disk is the one from before, whole. Then the cabinet is on again
    // with that file.
    void killAtEachStageOf(const std::function<void()>& save)
    {
        PlayerSaveFile::storeAndFlush();
        PlayerSaveFile::shutdown();
        const std::vector<uint8_t> before = readFile(PlayerSaveFile::kFileName);
        ASSERT_FALSE(before.empty());
        vynShutdown();
        support::killAtEachWriteStage(dir_, PlayerSaveFile::kFileName, save,
                                      [&] { EXPECT_EQ(readFile(PlayerSaveFile::kFileName), before); });
        VynTest::reset(dir_.c_str());
    }

    std::unique_ptr<MenuHarness> harness;
    MainMenuSeq* seq = nullptr;

private:
    const char16_t* name_;
};
