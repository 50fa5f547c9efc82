/*
 * Decides a match's menus in two stages: the scene's state selects a row of a constant table, then
 * an item number from that row becomes a step with an exit reason and flags for the caller to
 * carry out. Nothing is remembered between the stages, so the caller passes the menu mode back in,
 * because item 1 acts differently in mode 2.
 */
#include "match/MatchMenus.h"
#include "match/ExitReason.h"

#include "runtime/SceneId.h"

namespace Nubi::Menu {

namespace {

// The row's position is its kind number, so rows can't be reordered or removed without changing
// the numbers returned below. Unused item places hold 0, which is no item; count tells where the
// real ones end.
constexpr MenuKind kKinds[kMenuKindCount] = {
    {2, 0, 0, 0, {1, 7}},           {4, 0, 0, 0, {1, 2, 3, 7}},     {3, 0, 0, 0, {1, 3, 7}},
    {4, 0, 0, 0, {1, 2, 3, 7}},     {3, 0, 0, 0, {1, 2, 3}},        {5, 0, 0, 0, {1, 8, 2, 3, 7}},
    {3, 0, 0, 0, {1, 8, 7}},        {5, 0, 0, 0, {1, 8, 3, 4, 7}},  {5, 0, 0, 0, {1, 8, 3, 5, 7}},
    {2, 0, 0, 0, {1, 19}},          {3, 0, 0, 0, {1, 15, 19}},      {5, 1, 0, 2, {1, 2, 3, 7, 20}},
    {4, 1, 0, 0, {1, 3, 7, 20}},    {5, 1, 0, 2, {1, 2, 3, 7, 20}}, {3, 1, 0, 2, {1, 2, 3}},
    {5, 1, 0, 0, {1, 2, 3, 7, 20}}, {2, 1, 0, 0, {8, 7}},           {2, 1, 0, 0, {4, 7}},
    {3, 1, 0, 0, {8, 4, 7}},        {3, 1, 0, 0, {8, 5, 7}},        {3, 1, 0, 0, {18, 19, 20}},
    {2, 1, 0, 0, {1, 7}},           {3, 0, 0, 0, {1, 8, 7}},        {3, 1, 0, 2, {1, 7, 20}},
    {5, 0, 0, 0, {1, 8, 2, 3, 7}},  {5, 1, 0, 2, {1, 2, 3, 7, 20}}, {4, 1, 0, 0, {1, 2, 3, 7}},
    {4, 0, 0, 0, {1, 2, 3, 7}},     {5, 1, 0, 2, {1, 2, 3, 7, 20}}, {2, 1, 0, 2, {1, 20}},
    {4, 0, 0, 0, {1, 9, 4, 7}},     {5, 1, 0, 0, {6, 9, 4, 7, 20}}, {4, 1, 0, 0, {9, 4, 7, 20}},
    {5, 1, 0, 0, {9, 15, 4, 7, 20}}, {2, 1, 0, 0, {6, 20}},         {3, 0, 0, 0, {12, 13, 11}},
    {3, 1, 0, 0, {13, 11, 20}},     {2, 1, 0, 0, {13, 11}},         {3, 1, 0, 0, {14, 7, 20}},
    {5, 1, 30, 2, {1, 17, 16, 7, 20}}, {3, 1, 30, 1, {1, 7, 20}},   {2, 1, 0, 0, {14, 7}},
    {2, 1, 20, 2, {1, 16}},         {3, 1, 0, 1, {1, 7, 20}},       {3, 1, 0, 1, {1, 19, 20}},
};

bool replaySceneKind(int sceneKind)
{
    return sceneKind == SceneKind::Single || sceneKind == SceneKind::Versus || sceneKind == SceneKind::Endless ||
           sceneKind == SceneKind::Roster;
}

Choice leave(int reason) { return {Step::Leave, reason, false, false, false}; }

} // namespace

const MenuKind* menuKind(int kind)
{
    return kind >= 0 && kind < kMenuKindCount ? &kKinds[kind] : nullptr;
}

int pauseMenuKind(const MenuContext& c)
{
    if (c.matchKind == MatchKind::Replay && replaySceneKind(c.sceneKind)) return 35;
    switch (c.sceneKind) {
    // Row 22 is row 24 without items 2 and 3, the exits to the main menu and character select.
    case SceneKind::Single: return c.returnSceneId == SceneId::Title ? 22 : 24;
    case SceneKind::Versus: return c.matchKind == MatchKind::Network ? 4 : 27;
    case SceneKind::Endless: return 5;
    case SceneKind::Roster: return c.anyHuman ? 9 : 10;
    default: return 1;
    }
}

int resultMenuKind(const MenuContext& c)
{
    // Replays are sorted out before the scene switch, which would otherwise give them live-match
    // rows. Row 37 is row 36 without item 20, so list playback offers no saving.
    if (c.matchKind == MatchKind::Replay && replaySceneKind(c.sceneKind)) return c.listPlayback ? 37 : 36;
    switch (c.sceneKind) {
    case SceneKind::Single:
        if (c.returnSceneId == SceneId::Title) return 23;
        // Row 25 has mode 2, so item 1 restarts the match and resets the set counter; row 43 has
        // mode 1, so item 1 merely resumes.
        return c.decided ? 25 : 43;
    case SceneKind::Versus:
        if (c.matchKind == MatchKind::Ordinary || c.matchKind == MatchKind::Legacy) {
            // Tested before the decided flag: row 29 holds just items 1 and 20, with no item that
            // leaves.
            if (c.connectedNotHost) return 29;
            return c.decided ? 28 : 43;
        }
        if (c.matchKind == MatchKind::Network) {
            if (c.rated) return 38;
            return c.decided ? 39 : 40;
        }
        return c.decided ? 11 : 43;
    case SceneKind::Endless: return 26;
    case SceneKind::Roster: return c.decided ? 20 : 44;
    default: return 11;
    }
}

Choice chooseItem(int item, const ChoiceContext& c)
{
    switch (item) {
    case 1:
    case 12: {
        // Item 12 shares this path but never restarts. For example, item 1 in mode 2 of an
        // internet match leaves for a rematch with both reset flags and the link kept.
        const bool restart = item == 1 && c.menuMode == 2;
        if (c.internetMatch) return {Step::Leave, ExitReason::Rematch, restart, restart, true};
        return {Step::Resume, 0, restart, restart, false};
    }
    case 2:
    case 19: return leave(ExitReason::MainMenu);
    case 3: return leave(ExitReason::CharacterSelect);
    case 4: return leave(ExitReason::ReturnMenu);
    case 5: return leave(ExitReason::Endless);
    case 6: return {Step::Nothing, 0, false, false, false};
    case 7:
    case 11:
    case 15:
    case 18: return leave(ExitReason::Return);
    case 8:
    case 13: return {Step::RestartHere, 0, true, true, false};
    // Unlike items 8 and 13, this restart keeps the set counter.
    case 9: return {Step::RestartHere, 0, true, false, false};
    case 10: return {Step::ToggleInfo, 0, false, false, false};
    case 14: return leave(ExitReason::MenuScreen21);
    case 16: return leave(ExitReason::MenuScreen22);
    case 17:
        if (c.internetMatch && c.unrated) return {Step::Leave, ExitReason::MenuScreen22, false, false, true};
        return {Step::Resume, 0, false, false, false};
    case 20: return {Step::SaveReplay, 0, false, false, false};
    // Carries reason 6 although the step is not Leave.
    default: return {Step::Unknown, 6, false, false, false};
    }
}

} // namespace Nubi::Menu
