#pragma once

// A paid cabinet scene under the menu harness: the platform library on a data folder of its
// own, free play off at one coin a credit, fresh backup records and play record, a fixed
// wall clock, and helpers that step frames as the game does (the platform's step, then the
// frame loop's) and press the first player's buttons.

#include "support/MenuHarness.h"
#include "support/VynFolderFixture.h"

#include "online/ArcadePlayState.h"
#include "online/BackupRecords.h"
#include "cabinet/NetVsMatching.h"
#include "cabinet/Vyn3MatchModeFlitmarkPrjScene.h"
#include "graphic/Fade.h"
#include "match/InGameScene.h"
#include "menu/MenuResumeState.h"
#include "online/KestoManager.h"
#include "platform/vyn/Vyn.h"

#include <functional>
#include <memory>
#include <string>

// A paid cabinet (free play off, one coin a credit) with its backup records, and the
// harness running one of the arcade scenes.
class ArcadeSceneFixture : public VynFolderFixture {
protected:
    static constexpr int64_t kNoon = 1781870400;  // a fixed wall clock (12:00 UTC)
    static bool versusNotOffered() { return false; }

    // More lines of the cabinet settings file.
    virtual std::string extraSettings() const { return {}; }

    void SetUp() override
    {
        VynFolderFixture::SetUp();
        writeText("cabinet_settings.txt", "free_play = 0\ncoins_per_credit = 1\n" + extraSettings());
        restart();
        VynTest::setClock(kNoon);
        for (int i = 0; i < kOperatorBackupRecords; ++i) backupResetRecord(i);
        ASSERT_TRUE(Backup_setupRecords(operatorBackupTable(), kOperatorBackupRecords));
        backupSetupWaitFrames = 0;
        backupCheckRecords();
        operatorSettings = OperatorSettings{};
        arcadePlayState.reset();
        Nubi::Main::arcadeEndPlay();
        menuResumeState = MenuResumeState{};
        Vyn3MatchModeFlitmarkPrjScene::availabilityQuery = &versusNotOffered;
        kestoManager = nullptr;
        fadeLevel = 0.0f;
    }
    // An online-service manager installed for the test; it outlives the scenes, which still
    // reach it as they die in TearDown.
    KestoManager& installKestoManager()
    {
        ownedManager_ = std::make_unique<KestoManager>();
        kestoManager = ownedManager_.get();
        return *ownedManager_;
    }

    void TearDown() override
    {
        h.reset();
        kestoManager = nullptr;
        ownedManager_.reset();
        netVsMatchingOverride(nullptr);
        Vyn3MatchModeFlitmarkPrjScene::availabilityQuery = &Vyn3MatchModeFlitmarkPrjScene::versusAvailable;
        operatorSettings = OperatorSettings{};
        arcadePlayState.reset();
        Nubi::Main::arcadeEndPlay();
        for (int i = 0; i < kOperatorBackupRecords; ++i) backupResetRecord(i);
        VynFolderFixture::TearDown();
    }

    void start(int32_t scene, TaskBase* (*factory)(TaskBase*))
    {
        h = std::make_unique<MenuHarness>(scene, SceneId::Title);
        task = factory(nullptr);
        h->adopt(task);
    }

    // One frame: the platform's step, then the frame loop's.
    void step()
    {
        Core_execute();
        if (beforeFrame) beforeFrame();
        h->frame();
    }
    void steps(int count)
    {
        for (int i = 0; i < count; ++i) step();
    }
    // One frame with `bits` newly pressed by player 1, released after it.
    void press(uint32_t bits)
    {
        h->hold(0, bits);
        step();
        h->release(0, bits);
        step();
    }
    bool until(const std::function<bool()>& done, int limit = 600)
    {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            step();
        }
        return done();
    }
    bool sceneRequested(int32_t scene) const
    {
        for (const auto& request : h->sceneRequests)
            if (request.scene == scene) return true;
        return false;
    }
    bool left() const { return !h->sceneRequests.empty(); }

    // Run after the platform's step of every frame (an online-service manager's step).
    std::function<void()> beforeFrame;
    std::unique_ptr<MenuHarness> h;
    TaskBase* task = nullptr;

private:
    std::unique_ptr<KestoManager> ownedManager_;
};
