/*
 * Fills four texts from the network section of player entry 0 and shows a leading run of them.
 * Each page function sets the contents first and then calls showMessages, which records the last
 * shown index so that update knows which texts to keep on their casts while a layer is watched.
 * Text 0 serves both pages and is moved between two casts. The count format comes from the system
 * text table and is checked before it is used for printing.
 */
#include "mydata/Text/TextManagerSeiseki.h"

#include <algorithm>

#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastMessage.h"
#include "menu/PopupLayer.h"
#include "online/RankTable.h"
#include "runtime/PlayerTable.h"
#include "runtime/SystemTextTable.h"

namespace MyData::Text::Seiseki {

namespace {

constexpr int32_t kRankRow = 2;
constexpr int32_t kLeagueRow = 3;
constexpr int32_t kRanks = 60;
// Ranks and leagues count from 1 while table columns count from 0, so league 15 is column 14.
constexpr int32_t kLeagues = 15;

const PlayerSaveNet& localNet() { return playerTable.entries[0].net; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

TextManagerSeiseki::TextManagerSeiseki(TaskBase* owner_, FlitmarkScenePlayer* scenePlayer_)
    : TextManagerBase(owner_, scenePlayer_)
{
    infoPanel = popupFindLayer(scenePlayer, "info_panel");
    if (infoPanel) {
        ratedCountCast = infoPanel->findCast("sysfont_wartime_career_cp");
        rankCast = infoPanel->findCast("sysfont_rank");
        ratingCast = infoPanel->findCast("sysfont_rating");
        leagueCast = infoPanel->findCast("sysfont_league");
        casualCountCast = infoPanel->findCast("sysfont_wartime_career_club");
    }
    // casualCountCast gets no text of its own; showCounts moves text 0 onto it.
    const Flitmark::CastHandle* casts[kTexts] = {&ratedCountCast, &rankCast, &ratingCast, &leagueCast};
    for (int t = 0; t < kTexts; ++t) messages[t].set(makeCastText(owner, kDrawLayer, *casts[t]));
}

TextManagerSeiseki::~TextManagerSeiseki()
{
    for (CastText& m : messages) m.reset();
    for (Flitmark::CastHandle* c : {&ratedCountCast, &rankCast, &ratingCast, &leagueCast, &casualCountCast}) c->release();
    infoPanel.release();
}

bool TextManagerSeiseki::isCountFormat(const char* format)
{
    if (!format) return false;
    int conversions = 0;
    for (const char* p = format; *p; ++p) {
        if (*p != '%') continue;
        ++p;
        // A doubled percent sign prints one and takes no argument, so it isn't counted.
        if (*p == '%') continue;
        while (*p == '-' || *p == '+' || *p == ' ' || *p == '#' || *p == '0') ++p;
        // A width or precision of at most two digits; '*' would read an argument.
        for (int n = 0; n < 2 && isDigit(*p); ++n) ++p;
        if (*p == '.') {
            ++p;
            for (int n = 0; n < 2 && isDigit(*p); ++n) ++p;
        }
        // A percent sign at the very end also stops here, on the terminator, before the loop could
        // step past it. Length modifiers such as in "%ld" fail too, since the arguments passed are
        // plain ints.
        if (*p != 'd' && *p != 'i') return false;
        ++conversions;
    }
    // "%3d / %-4d" gives 2 and passes; "%d%%" gives 1 and fails, as does a text without
    // conversions.
    return conversions == 2;
}

const char* TextManagerSeiseki::countFormat()
{
    const char* data = systemTextNarrow(kCountFormatText);
    return isCountFormat(data) ? data : kDefaultCountFormat;
}

int32_t TextManagerSeiseki::rankEntry(uint16_t rating)
{
    const int32_t rank = ratingToRank(rating);
    return rank >= 1 && rank <= kRanks ? rank - 1 : -1;
}

int32_t TextManagerSeiseki::leagueEntry(uint8_t league)
{
    return league >= 1 && league <= kLeagues ? league - 1 : -1;
}

void TextManagerSeiseki::showCounts(const Flitmark::CastHandle& cast, uint16_t wins, uint16_t matches)
{
    FlitmarkCastMessage* m = messages[0];
    if (!m) return;
    // The other page may have left text 0 on its own cast, so it is bound again on each call.
    bindCastText(m, cast);
    m->clearArgs();
    m->setTextF(countFormat(), int(std::min(wins, kCountLimit)), int(std::min(matches, kCountLimit)));
}

void TextManagerSeiseki::showRatedPage()
{
    const PlayerSaveNet& net = localNet();
    showCounts(ratedCountCast, net.careerWins, net.careerMatches);
    if (FlitmarkCastMessage* rank = messages[1]) {
        const int32_t entry = rankEntry(net.rating);
        // Row and column are both set to kNone when the rating gives no entry, so the previous
        // name's entry doesn't remain.
        rank->row = entry >= 0 ? uint16_t(kRankRow) : FlitmarkCastMessage::kNone;
        rank->column = entry >= 0 ? uint16_t(entry) : FlitmarkCastMessage::kNone;
    }
    if (FlitmarkCastMessage* rating = messages[2]) {
        rating->clearArgs();
        rating->setTextF("%d", int(net.rating));
    }
    const int32_t league = leagueEntry(net.league);
    if (FlitmarkCastMessage* name = messages[3]) {
        name->row = league >= 0 ? uint16_t(kLeagueRow) : FlitmarkCastMessage::kNone;
        name->column = league >= 0 ? uint16_t(league) : FlitmarkCastMessage::kNone;
    }
    showMessages(3);
    // Must follow showMessages, which has just made text 3 visible. lastShownMessage stays 3, so
    // update goes on placing the hidden text.
    if (league < 0) setTextVisible(messages[3], false);
}

void TextManagerSeiseki::showCasualPage()
{
    const PlayerSaveNet& net = localNet();
    showCounts(casualCountCast, net.clubWins, net.clubMatches);
    showMessages(0);
}

void TextManagerSeiseki::showMessages(int32_t last)
{
    // Bounds the value to -1 to 3, so it fits the int8_t below and stays a valid index in update.
    last = std::clamp<int32_t>(last, -1, kTexts - 1);
    for (int32_t t = 0; t < kTexts; ++t) {
        setTextVisible(messages[t], t <= last);
        if (t <= last) placeText(messages[t]);
    }
    lastShownMessage = int8_t(last);
}

void TextManagerSeiseki::update()
{
    if (!active) return;
    for (int32_t t = 0; t <= lastShownMessage && t < kTexts; ++t) placeText(messages[t]);
    if (watchedLayerDone()) active = 0;
}

} // namespace MyData::Text::Seiseki
