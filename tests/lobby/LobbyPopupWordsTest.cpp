// What the common popups of the lobby, ranking and replay screens say. Each screen opens a
// common popup by its id for one purpose (a notice, a failure, a question); the factory maps
// the id to a message of the network popup table, and several screens share an id. A text
// written for another screen tells the player something false, so every id a screen opens is
// read here as the player reads it and must carry the words of that screen's purpose. (That
// a question's Yes gives result 1, on which room making leaves, the popup and room making
// tests check.)

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "graphic/MessageText.h"
#include "graphic/ResText.h"
#include "menu/CommonPopup.h"
#include "menu/PopupFactory.h"

namespace lobby_popup_words_test {
namespace {

struct Purpose {
    const char* screen;
    int32_t id;
    const char* why;                    // what the screen opens the popup for
    std::vector<const char*> words;     // each must be in the text (any case)
    std::vector<const char*> never;     // none may be
};

// The purposes, screen by screen. A question's text ends in a question mark.
const Purpose kPurposes[] = {
    {"online top", 12, "the connection timed out", {"connection", "timed out"}, {}},
    {"online top", 19, "one-time notice of the online service", {"welcome", "online"}, {}},
    {"online top", 45, "notice after signing in", {"signed in", "notice"}, {"search", "timed out"}},
    {"club pre-screen", 21, "one-time notice of the club area", {"welcome", "club", "room"}, {"ranking"}},
    {"club room list", 15, "a wait on the online service ran out", {"did not answer", "in time"}, {}},
    {"club room list", 21, "one-time notice of the club area", {"welcome", "club"}, {}},
    {"club room list", 30, "the chosen room is full", {"room", "full"}, {"password"}},
    {"club room list", 44, "the other player left the room", {"left", "room"}, {"replay"}},
    {"club wait", 13, "no opponent in time", {"opponent", "in time"}, {}},
    {"club wait", 24, "joining the room failed", {"could not join", "room"}, {"slow"}},
    {"club wait", 39, "the room closed", {"room", "closed"}, {"post", "replay"}},
    {"club wait", 30, "the room is full", {"room", "full"}, {}},
    // The club wait cancels the search and stays connected.
    {"club wait", 12, "the room did not answer in time", {"timed out"}, {"disconnect"}},
    {"club wait", 44, "the other player left", {"left", "room"}, {"replay"}},
    {"league wait", 13, "no opponent in time", {"opponent", "in time"}, {"room"}},
    {"league", 20, "one-time notice of the league", {"welcome", "league"}, {"over"}},
    {"rate ranking", 14, "the ranking took too long", {"too long"}, {}},
    {"rate ranking", 38, "the ranking download failed", {"ranking", "could not"}, {}},
    {"room making", 16, "the room was not made in time", {"room", "could not be made", "in time"}, {"removed"}},
    {"room making", 27, "leave the screen with back", {"stop making", "go back", "?"}, {"with these rules"}},
    {"room making", 28, "before the room key entry", {"enter", "room key"}, {"not allowed", "name"}},
    {"room making", 29, "the key entry ended without a key", {"no room key", "not made"}, {"enter a"}},
    {"replay posting", 5, "the replay was posted", {"posted"}, {"not"}},
    {"replay posting", 6, "posting failed", {"could not post"}, {}},
    {"replay posting", 18, "posting took too long", {"did not answer", "posted"}, {}},
    {"broadcast station", 17, "a request failed", {"could not", "replay"}, {}},
    {"broadcast station", 22, "one-time notice of the station", {"welcome", "broadcast station"}, {"could not"}},
    {"main menu", 34, "go to the online service", {"online service", "?"}, {}},
    {"main menu", 46, "first visit notice", {"welcome"}, {}},
};

std::string lowered(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text) out.push_back(c < 0x80 ? char(std::tolower(int(c))) : '?');
    return out;
}

// The text popup `id` shows, as the player reads it (line breaks as spaces).
std::string popupWords(const ResText& table, int32_t id)
{
    int32_t kind = kPopupKindNone, code = -1;
    popupLookupCommon(&kind, &code, id);
    int32_t row = 0, index = 0;
    popupMapNetworkMessage(code, &row, &index);
    char16_t words[512] = {};
    if (!MessageText::textCopyStripped(words, 512, table.message(row, index), table.textEnd())) return "";
    std::u16string text(words);
    std::replace(text.begin(), text.end(), u'\n', u' ');
    return lowered(text);
}

TEST(LobbyPopupWords, EveryPopupAScreenOpensSaysWhatThatScreenMeans)
{
    ResText table(nullptr);
    ASSERT_TRUE(table.load(CommonPopup::kTextTable)) << "the tests run in the build folder, where the asset root is";
    for (const Purpose& p : kPurposes) {
        SCOPED_TRACE(std::string(p.screen) + ", popup " + std::to_string(p.id) + ": " + p.why);
        const std::string text = popupWords(table, p.id);
        EXPECT_FALSE(text.empty());
        for (const char* word : p.words) EXPECT_NE(text.find(word), std::string::npos) << "\"" << text << "\"";
        for (const char* word : p.never) EXPECT_EQ(text.find(word), std::string::npos) << "\"" << text << "\"";
    }
}

} // namespace
} // namespace lobby_popup_words_test
