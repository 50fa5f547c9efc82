#pragma once

// What the my-data screen tests set up around a screen: the cabinet's users and a running
// trophy service for the records screen (restored when the object goes), the step from the
// main menu to a my-data screen as the main menu's panel makes it, and the wait and the press
// the row screens' tests drive them with.

#include "menu/MainMenuSeq.h"
#include "menu/OutgameTask.h"
#include "runtime/TrophySystem.h"
#include "runtime/UserIdManager.h"
#include "support/MenuHarness.h"

class MydataTrophyService {
public:
    MydataTrophyService()
    {
        users_.initialize();
        saved_ = userIdManager;
        userIdManager = &users_;
        TrophySystem::destroy();
        TrophySystem::create();
        trophySuspended = false;
    }
    ~MydataTrophyService()
    {
        TrophySystem::destroy();
        trophySuspended = true;
        userIdManager = saved_;
    }
    MydataTrophyService(const MydataTrophyService&) = delete;
    MydataTrophyService& operator=(const MydataTrophyService&) = delete;

private:
    UserIdManagerWin users_;
    UserIdManager* saved_ = nullptr;
};

// The main menu has left and the sequencer builds `screen` on top of it.
inline void mydataOpenFromMainMenu(MainMenuSeq& sequence, int32_t screen)
{
    if (OutgameTask* menu = sequence.currentScreen()) menu->state = OutgameTask::kStateLeave;
    sequence.changeScreen(screen);
}

// A menu sequence under the harness that starts at the main menu and opens `screen`.
inline MainMenuSeq* mydataStartFromMainMenu(MenuHarness& harness, int32_t screen)
{
    auto* sequence = new MainMenuSeq(nullptr, MainMenuSeq::kScreenMainMenu);
    harness.adopt(sequence);
    mydataOpenFromMainMenu(*sequence, screen);
    return sequence;
}

// The row screen of type Screen on top of a sequence (null while another screen is there).
template <typename Screen>
Screen* mydataScreenOf(const MainMenuSeq* sequence)
{
    return sequence ? dynamic_cast<Screen*>(sequence->currentScreen()) : nullptr;
}

// Until the row screen takes input again: no press running, no popup waiting to open.
template <typename Screen>
bool mydataSettle(MenuHarness& harness, const MainMenuSeq* sequence, int limit = 900)
{
    return harness.runUntil(
        [&] {
            Screen* s = mydataScreenOf<Screen>(sequence);
            return s && s->state == OutgameTask::kStateInput && !s->pressPending && s->introDone &&
                   (s->popupOpen || s->pendingPopup == Screen::kPopupNone);
        },
        limit);
}

// Held for one frame with its first auto-repeat pulse (what steps a value), released on the
// next.
inline void mydataPulsePress(MenuHarness& harness, uint32_t button)
{
    harness.hold(0, button);
    harness.pulse(0, button);
    harness.frame();
    harness.release(0, button);
    harness.frame();
}

// A trophy's unlock word as the save keeps it (local time).
constexpr uint32_t mydataPackedDate(uint32_t year, uint32_t month, uint32_t day, uint32_t hour, uint32_t minute)
{
    return minute | hour << 6 | day << 11 | month << 16 | (year - 2000) << 20;
}
