/*
 * Shows the name, condition and detail of one trophy, chosen by its display position within a
 * kind. Texts are looked up by position, but flags, target, progress and unlock date go by trophy
 * id, which the display order table gives. The detail is a date, a progress count or a fixed text,
 * depending on the unlock flag and the target. Dates are written over placeholder letters in the
 * message, whose positions are cached for all instances, while progress goes in through tag
 * arguments.
 */
#include "mydata/Text/TextManagerTrophy.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastMessage.h"
#include "graphic/MessageManager.h"
#include "graphic/ResText.h"
#include "menu/PopupLayer.h"
#include "mydata/MydataTrophies.h"
#include "runtime/PlayerTable.h"
#include "runtime/TrophySystem.h"

namespace MyData::Text::Trophy {

namespace {

// Entries 0 and 1 are the fixed and date texts. Each kind then takes 14 positions of 3 entries, 42
// in all: 2, 44, 86.
constexpr int32_t kTextBases[3] = {2, 44, 86};
// Indexed by trophy id, not by display position. A 0 means there is no count to show.
constexpr uint32_t kTargets[TrophySystem::kTrophies] = {
    0,  2,  10, 30, 50,  100, 300, 250, 200, 150, 100, 10, 5,  3,   10,   50,    100,   50,    100,  150, 10,
    50, 100, 10, 50, 100, 1,   5,   10,  5,   20,  50,  5,  20, 50,  10,   20,    30,    500,   1000, 50000, 100000};

struct Placeholder {
    const char* text;
    const char* format;
};
// Each format prints as many characters as its placeholder holds, so the surrounding text keeps
// its place. The order must match the values array in fillDate: "jj" takes the hour and "hh" the
// minute.
constexpr Placeholder kDatePlaceholders[TextManagerTrophy::kPlaceholders] = {
    {"yyyy", "%04d"}, {"mm", "%02d"}, {"dd", "%02d"}, {"jj", "%02d"}, {"hh", "%02d"}};

// One cache for the whole program, kept from one manager to the next.
int32_t cachedPositions[TextManagerTrophy::kPlaceholders] = {-1, -1, -1, -1, -1};

// A character that ends a text for the scan: its end, or an inline tag.
bool endsText(char16_t c) { return c == 0 || c == 0xF8FF; }

// Characters of a text before its first 0 or tag (or `end`).
int32_t plainLength(const char16_t* text, const char16_t* end)
{
    int32_t n = 0;
    while ((!end || text + n < end) && !endsText(text[n]) && !(text[n] >= 0xF800 && text[n] <= 0xF8FF)) ++n;
    return n;
}

} // namespace

int32_t* TextManagerTrophy::placeholderPositions() { return cachedPositions; }

int32_t TextManagerTrophy::textBaseOf(int32_t kind) { return kind >= 0 && kind < 3 ? kTextBases[kind] : kTextBases[0]; }

uint32_t TextManagerTrophy::trophyTarget(int32_t id)
{
    return id >= 0 && id < TrophySystem::kTrophies ? kTargets[id] : 0;
}

uint32_t TextManagerTrophy::trophyProgress(const PlayerSaveGame& g, int32_t id)
{
    // Two four-bit counts share the byte and are added: 0x32 gives 2 + 3 = 5.
    if (id == 1) return (g.trophyKind1 & 0x0Fu) + (g.trophyKind1 >> 4);
    if (id >= 2 && id <= 5) return g.trophyKinds2to5;
    if (id >= 6 && id <= 10) return g.trophyKinds6to10[id - 6];
    // Ids 11-13 use bytes 0-2; the groups below follow in bytes 3-7, so id 14 reads byte 3 and id
    // 28 byte 7.
    if (id >= 11 && id <= 13) return g.trophySmall[id - 11];
    // Kinds 14-28 share one byte per group of three.
    if (id >= 14 && id <= 28) return g.trophySmall[3 + (id - 14) / 3];
    if (id >= 29 && id <= 31) return g.trophyKinds29to31;
    if (id >= 32 && id <= 34) return g.trophyKinds32to34;
    if (id >= 35 && id <= 37) return g.trophyKinds35to37;
    if (id >= 38 && id <= 41) return g.trophyKinds38to41;
    return 0;
}

void TextManagerTrophy::progressFormatFor(uint32_t target, char* out, int size)
{
    int digits = 1;
    // A target of 300 is divided to 30 and then 3, giving three digits and the format "%3d". A
    // target of 0 still counts as one digit.
    for (uint32_t t = target; t >= 10; t /= 10) ++digits;
    std::snprintf(out, size_t(size), "%%%dd", digits);
}

int32_t TextManagerTrophy::findPlaceholder(const char16_t* text, const char16_t* end, const char* placeholder)
{
    if (!text || !placeholder || !placeholder[0]) return -1;
    const size_t length = std::strlen(placeholder);
    // With a null `end` the scan relies on the text's own terminator or tag to stop.
    for (int32_t i = 0; !end || text + i < end; ++i) {
        if (endsText(text[i])) return -1;
        if (text[i] != char16_t(placeholder[0])) continue;
        size_t k = 1;
        for (; k < length; ++k) {
            // A placeholder cut off by the end of the text breaks out with k below length, so it
            // doesn't count as found.
            if (end && text + i + int32_t(k) >= end) break;
            const char16_t c = text[i + int32_t(k)];
            if (endsText(c) || c != char16_t(placeholder[k])) break;
        }
        if (k == length) return i;
    }
    return -1;
}

TextManagerTrophy::TextManagerTrophy(TaskBase* owner_, FlitmarkScenePlayer* scenePlayer_, int32_t kind)
    : TextManagerBase(owner_, scenePlayer_)
{
    const int32_t k = kind >= 0 && kind < 3 ? kind : 0;
    // Gives 0, 14 or 28, the kind's first index in the display order table.
    trophyBase = uint8_t(k * kPerKind);
    textBase = kTextBases[k];
    infoPanel = popupFindLayer(scenePlayer, "info_panel");
    if (infoPanel) {
        nameCast = infoPanel->findCast("sysfont_trophy_name");
        conditionCast = infoPanel->findCast("sysfont_trophy_conditions");
        detailCast = infoPanel->findCast("sysfont_trophy_conditions1");
    }
    nameMessage.set(makeCastText(owner, kDrawLayer, nameCast));
    conditionMessage.set(makeCastText(owner, kDrawLayer, conditionCast));
    detailMessage.set(makeCastText(owner, kDrawLayer, detailCast));
}

TextManagerTrophy::~TextManagerTrophy()
{
    nameMessage.reset();
    conditionMessage.reset();
    detailMessage.reset();
    nameCast.release();
    conditionCast.release();
    detailCast.release();
    infoPanel.release();
}

void TextManagerTrophy::update()
{
    if (!active) return;
    placeText(nameMessage);
    placeText(conditionMessage);
    placeText(detailMessage);
    if (watchedLayerDone()) active = 0;
}

void TextManagerTrophy::showTrophyTexts(int32_t position)
{
    if (position < 0 || position >= kPerKind) return;
    if (nameMessage) {
        nameMessage->row = kRow;
        // For kind 1 at position 2 the name is entry 44 + 6 = 50, the condition 51 and the
        // progress template 52.
        nameMessage->column = uint16_t(textBase + 3 * position);
        setTextVisible(nameMessage, true);
        placeText(nameMessage);
    }
    showTrophyDetail(position);
}

void TextManagerTrophy::fillDate(uint32_t year, uint32_t month, uint32_t day, uint32_t hour, uint32_t minute)
{
    MessageManager* manager = detailMessage->manager();
    const ResText* table = manager ? manager->table() : nullptr;
    const char16_t* text = table ? table->message(kRow, kDateText) : nullptr;
    if (!text) return;
    const char16_t* end = table->textEnd();
    // Only the part before the first tag code may be written. findPlaceholder stops at fewer codes
    // than plainLength, so a match it returns can still lie beyond this length and is checked
    // again below.
    const int32_t length = plainLength(text, end);
    const uint32_t values[kPlaceholders] = {year, month, day, hour, minute};
    for (int p = 0; p < kPlaceholders; ++p) {
        int32_t& position = cachedPositions[p];
        // The cache is the program's and the text is data: a position that does not fit the
        // text now shown is found again, and never written to.
        const int32_t width = int32_t(std::strlen(kDatePlaceholders[p].text));
        if (position < 0 || position + width > length) position = findPlaceholder(text, end, kDatePlaceholders[p].text);
        // A two-letter placeholder at position 8 needs a length of at least 10; one that is absent
        // or doesn't fit is skipped and the others are still filled.
        if (position < 0 || position + width > length) continue;
        detailMessage->setIndexArgF(position, kDatePlaceholders[p].format, int(values[p]));
    }
}

void TextManagerTrophy::showTrophyDetail(int32_t position)
{
    if (position < 0 || position >= kPerKind || trophyBase + position >= TrophySystem::kTrophies) return;
    if (conditionMessage) {
        conditionMessage->row = kRow;
        conditionMessage->column = uint16_t(textBase + 3 * position + 1);
        setTextVisible(conditionMessage, true);
        placeText(conditionMessage);
    }
    if (!detailMessage) return;
    uint64_t user = 0;
    const uint8_t* flags = mydataTrophyFlags(&user);
    if (!flags) return;
    const int32_t id = mydataTrophyDisplayOrder[trophyBase + position];
    const uint32_t target = trophyTarget(id);
    // Arguments of the trophy shown before, date or progress, must not carry over into the new
    // text.
    detailMessage->clearArgs();
    if (flags[id]) {
        const TrophyDate date = TrophySystem::instance()->getUnlockDate(user, id);
        // Year 0 stands for no usable date, so the detail is hidden rather than filled with zeros.
        if (date.year == 0) {
            setTextVisible(detailMessage, false);
            return;
        }
        detailMessage->row = kRow;
        detailMessage->column = kDateText;
        // Runs after clearArgs, which would otherwise drop the digits it sets.
        fillDate(date.year, date.month, date.day, date.hour, date.minute);
    } else if (target < 1) {
        detailMessage->row = kRow;
        detailMessage->column = kLockedText;
    } else {
        progressFormatFor(target, progressFormat, int(sizeof progressFormat));
        const uint32_t progress = trophyProgress(playerTable.entries[0].game, id);
        // Progress is capped at the target, so 73 of 50 shows as 50. Both numbers share one width:
        // with a target of 300, a count of 45 is printed with one leading space.
        detailMessage->setTagArgF(kProgressCode, progressFormat, int(std::min(progress, target)));
        detailMessage->setTagArgF(kTargetCode, progressFormat, int(target));
        detailMessage->row = kRow;
        detailMessage->column = uint16_t(textBase + 3 * position + 2);
    }
    setTextVisible(detailMessage, true);
    placeText(detailMessage);
}

} // namespace MyData::Text::Trophy
