/*
 * Shows the sets won in a set match, with the players gathered into two to four groups. The
 * constructor turns the match entries into groups, and layOut poses the scene for their number and
 * picks flags and icons. While shown, the old counts stand until update has counted the appear
 * frames; then showCounts takes over the new ones, a sound plays and the state becomes point
 * added. The timer runs through both states until ready to close. The set counter belongs to the
 * in-game scene and is shared with it, so showCounts changes it for other readers too.
 */
#include "presentation/PointGetTypeSetMatch.h"

#include "graphic/Flitmark/Cast.h"
#include "graphic/Flitmark/ImageCast.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/MessageManager.h"
#include "graphic/ResFlitmarkProject.h"
#include "graphic/ResText.h"
#include "match/InGameScene.h"
#include "match/NubiManager.h"
#include "menu/MenuText.h"
#include "online/MatchSettings.h"
#include "presentation/ResultResourceCache.h"
#include "runtime/SceneId.h"
#include "runtime/SoundSystemXAudio2.h"

#include <cstdio>
#include <cstring>

namespace Nubi::SetMatch {

namespace {

// The first icon pattern of each index, for computer number 1; higher numbers follow on. Index 3
// starts at 16 and index 4 at 19, so numbers 1 to 3 of index 3 use 16 to 18 without running into
// the next.
constexpr int kSetIconBase[8] = {12, 13, 14, 16, 19, 23, 28, 34};
// Starts at two teams, so it is indexed by the group count less 2.
constexpr const char* kSizeAnimations[3] = {"size_2team", "size_3team", "size_4team"};
constexpr const char* kPersonAnimations[3] = {"person_1", "person_2", "person_3"};
constexpr const char* kIconLayers[4] = {"icon_1", "icon_2", "icon_3", "icon_4"};
constexpr const char* kFlagCasts[4] = {"pattern_flag_1", "pattern_flag_2", "pattern_flag_3", "pattern_flag_4"};
constexpr const char* kIconCasts[3] = {"pattern_icon_1", "pattern_icon_2", "pattern_icon_3"};
constexpr const char* kNumberCasts[4] = {"sysfont_1", "sysfont_2", "sysfont_3", "sysfont_4"};

Main::SetCounter* setCounter() { return Main::inGameScene ? Main::inGameScene->getSetCounter() : nullptr; }

// A negative pattern leaves the crop as it is and changes just the visibility.
void setPattern(const Flitmark::LayerHandle& layer, const char* castName, int pattern, bool visible)
{
    Flitmark::CastHandle cast = layer ? layer->findCast(castName) : Flitmark::CastHandle();
    if (!cast) return;
    if (pattern >= 0)
        if (Flitmark::ImageCast* image = Flitmark::asImageCast(cast.get())) image->setCropIndex(pattern);
    cast->setHidden(visible ? 0 : 1);
}

} // namespace

// Works in two passes: the first counts the groups, the second puts each present entry in its
// group. Teams 2, 0, 2, 1 give three groups with the members {0, 2}, {1} and {3}. The caller must
// provide room for four groups, as all four are reset.
int groupSetEntries(const SetEntry* entries, int entryCount, bool roster, int sceneKind, int h1, int h2, SetGroup* groups)
{
    for (int g = 0; g < 4; ++g) groups[g] = SetGroup();
    // The teams with a member give the group count; players without team each count as one.
    bool teamSeen[16] = {};
    int count = 0;
    for (int i = 0; i < entryCount; ++i) {
        if (!entries[i].present) continue;
        const int team = entries[i].team;
        // A team outside 1..15 counts as no team, which also keeps the index within teamSeen.
        if (team <= 0 || team > 15) ++count;
        else if (!teamSeen[team]) {
            teamSeen[team] = true;
            ++count;
        }
    }
    // At least 2, since the layouts begin at two teams: a lone player leaves the second group
    // empty. At most 4, the size of the group array.
    count = count < 2 ? 2 : (count > 4 ? 4 : count);
    int nextNumber = 1;
    for (int i = 0; i < entryCount; ++i) {
        const SetEntry& e = entries[i];
        if (!e.present) continue;
        const int team = e.team > 0 && e.team <= 15 ? e.team : 0;
        SetGroup* home = nullptr;
        for (int g = 0; g < count; ++g) {
            SetGroup& candidate = groups[g];
            // Groups fill from the front, so a free one means that no later group can hold this
            // team, and the search may end.
            if (candidate.team == -1) {
                home = &candidate;
                break;
            }
            if (team != 0 && candidate.team == team) {
                // A group holds three members at most: a fourth of a team is left out.
                if (candidate.count < 3) home = &candidate;
                break;
            }
        }
        if (!home) continue;
        const bool opens = home->team == -1;
        if (opens) home->team = team;
        const int m = home->count++;
        home->members[m] = i;
        home->icons[m] = roster ? e.rosterIndex : -1;
        // Number 0 means no computer number. In a roster match, h1 = 4, h2 = 2 and level 5 give 2
        // + 1 + 1 = 4. In a single match the first entry also gets 0 when it opens its group. The
        // rest are numbered 1, 2, 3 in entry order, across all groups.
        if (e.computerLevel == 0) home->numbers[m] = 0;
        else if (roster) home->numbers[m] = h2 + 1 + (e.computerLevel - h1);
        else if (sceneKind == SceneKind::Single && i == 0 && opens) home->numbers[m] = 0;
        else home->numbers[m] = nextNumber++;
    }
    return count;
}

// For a roster, icon 3 with number 2 gives 16 + 1 = 17, and with number 0 the icon itself. Outside
// a roster the display position takes the icon's place, and the local player of an internet match
// is moved up by 8. A roster member without icon or number gives -1, which setPattern takes as no
// change.
int setIconPattern(const SetGroup& group, int member, bool roster, int sceneKind, int display, bool internetLocal)
{
    const int number = group.numbers[member];
    const auto base = [](int i) { return kSetIconBase[i < 0 ? 0 : (i > 7 ? 7 : i)]; };
    if (roster) return number > 0 ? base(group.icons[member]) + number - 1 : group.icons[member];
    if (number > 0) return sceneKind == SceneKind::Single && group.team == 0 ? 12 : base(display) + number - 1;
    if (sceneKind == SceneKind::Single) return 8;
    return internetLocal ? display + 8 : display;
}

PointGetTypeSetMatch::PointGetTypeSetMatch(TaskBase* owner, bool localWon)
    : PointGet(owner, 3, localWon, kDone), manualClose_(pointGetManualClose() ? 1 : 0)
{
    roster_ = matchSettings.sceneKind == SceneKind::Roster ? 1 : 0;
    project_ = P2P::resultLayoutProject(this, P2P::kResultSetLayout, 0, "nubi/result/result_03/result_03.narc");
    buildPlayer("result_03");
    SetEntry entries[4];
    const int players = managerInstance ? managerInstance->getPlayerCount() : 2;
    for (int i = 0; i < 4 && i < players; ++i) {
        const MatchEntry& m = matchSettings.entries[i];
        entries[i].present = !entryIsEmpty(m);
        entries[i].team = entryTeam(m);
        entries[i].computerLevel = entryComputerNumber(m);
        // Slots of 8 and above become -1, since the icon table has eight entries.
        entries[i].rosterIndex = matchRoster.slotTable[i] < 8 ? matchRoster.slotTable[i] : -1;
    }
    // Grouped before the player test, so groupCount_ is within 2..4 even when the scene is
    // missing.
    groupCount_ = groupSetEntries(entries, 4, roster_ != 0, matchSettings.sceneKind, matchRoster.entrantCount,
                                  matchRoster.computerCount, groups_);
    if (!player_) return;
    Flitmark::LayerHandle main = player_->findLayer("result_03");
    for (const char* flag : kFlagCasts) setPattern(main, flag, -1, false);
    setText_ = new MessageManager(this, 1, 64);
    if (setText_) {
        setText_->layer = kDrawLayer - 1;
        setText_->setFont("vost/text/ingame/ingame_F1Japanese.narc");
        if (setText_->table()) setText_->table()->load("vost/text/ingame/ingameJapanese.mtx");
    }
    for (int g = 0; g < 4; ++g) {
        numberTexts_[g] = new MessageManager(this, 1, 0);
        if (numberTexts_[g]) {
            numberTexts_[g]->layer = kDrawLayer - 1;
            numberTexts_[g]->setFont("vost/text/ingame/ingame_F0Japanese.narc");
        }
        numbers_[g][0] = u'0';
    }
    // Needs the groups from above and a player that is still visible, or its poses would not reach
    // the casts.
    layOut();
    player_->setVisible(false);
    watch("result_03", 1, false);
}

void PointGetTypeSetMatch::layOut()
{
    if (!player_) return;
    // Within the table only because groupSetEntries never returns less than 2 or more than 4.
    const char* size = kSizeAnimations[groupCount_ - 2];
    Flitmark::LayerHandle main = player_->findLayer("result_03");
    player_->applyAnimationPose(main, size, true, 0.0f);
    const bool internet = Manager::isInternetMatch();
    for (int g = 0; g < 4; ++g) {
        const SetGroup& group = groups_[g];
        // Team 1 takes flag pattern 0; a group without team has its flag hidden.
        if (g < groupCount_) setPattern(main, kFlagCasts[g], group.team > 0 ? group.team - 1 : -1, group.team > 0);
        Flitmark::LayerHandle icons = player_->findLayer(kIconLayers[g]);
        if (!icons) continue;
        player_->applyAnimationPose(icons, size, true, 0.0f);
        // An empty group still needs a pose, so it uses the one for a single person.
        const int people = group.count < 1 ? 1 : group.count;
        player_->applyAnimationPose(icons, kPersonAnimations[people - 1], true, 0.0f);
        for (int m = 0; m < group.count; ++m) {
            const int entry = group.members[m];
            // Without a manager the entry index stands in for the position.
            const int display = managerInstance ? static_cast<int>(managerInstance->getPosition(entry)) : entry;
            const bool local = internet && managerInstance && entry == managerInstance->getLocalSlot();
            setPattern(icons, kIconCasts[m], setIconPattern(group, m, roster_ != 0, matchSettings.sceneKind, display, local), true);
        }
    }
}

// Copies the targets instead of adding to the counts, so a second call, after a skip and again
// from update, changes nothing.
void PointGetTypeSetMatch::showCounts()
{
    if (Main::SetCounter* counter = setCounter())
        for (int i = 0; i < 4; ++i) counter->shown[i] = counter->target[i];
}

void PointGetTypeSetMatch::refreshTexts()
{
    if (!player_ || state_ == kIdle || state_ == kDone) return;
    Flitmark::LayerHandle main = player_->findLayer("result_03");
    if (!main) return;
    Flitmark::CastHandle setCast = main->findCast("sysfont_set");
    menuTextPutMessage(setText_, setCast, 0, 0, 1);
    Main::SetCounter* counter = setCounter();
    for (int g = 0; g < groupCount_; ++g) {
        const SetGroup& group = groups_[g];
        if (group.count == 0) continue;
        // The first member speaks for the whole group: its count is the one shown.
        const int entry = group.members[0];
        const int shown = counter ? counter->shownOf(entry) : 0;
        char narrow[8];
        std::snprintf(narrow, sizeof narrow, "%d", shown);
        for (int k = 0; k < 8; ++k) numbers_[g][k] = static_cast<char16_t>(static_cast<unsigned char>(narrow[k]));
        Flitmark::CastHandle cast = main->findCast(kNumberCasts[g]);
        menuTextPutString(numberTexts_[g], cast, 0, numbers_[g]);
    }
}

void PointGetTypeSetMatch::update()
{
    // The test includes the state, so the sound and the step to point added happen once.
    if (state_ == kShown && ++appearCounter_ > kAppearFrames) {
        showCounts();
        soundPlaySe(60);
        state_ = kPointAdded;
    }
    if (state_ == kShown || state_ == kPointAdded) {
        if (minimumTime_ > 0) --minimumTime_;
        // The timer is not reset when the points are added, so kAutoClose covers the shown and
        // point-added time together.
        if (!manualClose_ && ++displayTimer_ > kAutoClose) state_ = kReadyToClose;
    }
    refreshTexts();
}

void PointGetTypeSetMatch::openAtEnd()
{
    layOut();
    PointGet::openAtEnd();
}

void PointGetTypeSetMatch::close()
{
    // The texts are drawn by their own managers and have no part in the scene's "out", so they are
    // hidden before it begins.
    if (setText_) setText_->setTextVisible(false);
    for (MessageManager* text : numberTexts_)
        if (text) text->setTextVisible(false);
    PointGet::close();
}

void PointGetTypeSetMatch::skip()
{
    if (!skipStep()) return;
    soundPlaySe(72);
    // A skip can come before the appear frames have run out; without this the display could close
    // with the old counts still standing.
    showCounts();
}

} // namespace Nubi::SetMatch
