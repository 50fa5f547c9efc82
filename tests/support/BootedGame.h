#pragma once

// The whole game booted as the program boots it, on the offscreen window, its frames turned
// one by one by the test: unpaced, with the game's clock moved one frame period a turn, so
// its timed waits last as many frames as in ./run. A frame is drawn only when asked.

#include "graphic/Graphic.h"
#include "platform/SysTime.h"
#include "platform/vyn/VynTest.h"
#include "presentation/CurrentSkin.h"
#include "platform/AssetReport.h"
#include "runtime/shell/FrameLoop.h"
#include "runtime/shell/GameMain.h"
#include "runtime/Scene.h"

#include "support/AssetLookupLog.h"
#include "support/HeadlessGraphics.h"
#include "support/ScopedCabinetFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>

class BootedGame : public ::testing::Test {
protected:
    static constexpr uint64_t kFrameUs = 16667;

    void SetUp() override
    {
        std::string reason;
        if (!headlessOpenDevice(&reason)) HEADLESS_GL_UNAVAILABLE(reason);
        deviceOpen_ = true;
    }

    void TearDown() override
    {
        if (!deviceOpen_) return;
        if (booted_) {
            graphic = renderer_;
            sysTimeTestReleaseMonotonic();
            gameMainFinish();
            Nubi::P2P::currentSkin.release();
            sceneSwitchEnabled = false;
            currentSceneTask = nullptr;
        }
        assetLookupRecorder = nullptr;
        headlessCloseDevice();
    }

    // Boot the game with these cabinet settings (and in the operator test mode when asked),
    // recording every asset lookup.
    void boot(const std::string& settings, bool testMode = false)
    {
        std::ofstream(cabinet_.folder() + "cabinet_settings.txt") << settings;
        if (testMode) std::ofstream(cabinet_.folder() + "vyn_test_mode") << "start in operator test mode\n";
        VynTest::reset(cabinet_.folder().c_str());
        assetLookupRecorder = &log_;
        gameMainStart();
        booted_ = true;
        Graphic::setWaitFrameHook(nullptr);
        sysTimeTestFreezeMonotonic(sysMonotonicUs());
        renderer_ = graphic;
    }

    // One turn of the frame loop, drawn when asked; false once the game has ended.
    bool turnFrame(bool draw)
    {
        graphic = draw ? renderer_ : nullptr;
        const bool running = frameLoopTurn();
        graphic = renderer_;
        ++frame_;
        sysTimeTestAdvanceMonotonic(kFrameUs);
        return running;
    }

    // Turn undrawn frames until `reached` holds, the game ends or a minute has passed. What a
    // scene waits for on another thread (the save data, the backup records, a file) takes
    // more turns of the frozen clock the busier the machine is, so the limit is wall-clock
    // time, not a number of turns. True when `reached` held.
    template <class Reached>
    bool turnUntil(Reached reached)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!reached()) {
            if (std::chrono::steady_clock::now() > limit || !turnFrame(false)) return false;
        }
        return true;
    }

    ScopedCabinetFolder cabinet_;
    AssetLookupLog log_;
    Graphic* renderer_ = nullptr;
    bool deviceOpen_ = false;
    bool booted_ = false;
    int frame_ = 0;
};
