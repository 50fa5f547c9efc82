#include "platform/vyn/VynSettings.h"

#include <SDL.h>

#include <cstring>
#include <map>

namespace Vyn {

namespace {

struct BindingInfo {
    const char* key;           // settings key
    int input;                 // input id, -1 for coins, the card and player 2's keys
    const char* defaultKeys;   // SDL key names, comma separated
    const char* comment;
};

const BindingInfo kBindings[kBindCount] = {
    {"key_test", 0, "F2", "test switch (outside test mode: end the game, start again in test mode)"},
    {"key_service", 1, "9", "service switch"},
    {"key_up", 2, "Up", "up"},
    {"key_down", 3, "Down", "down"},
    {"key_left", 4, "Left", "left"},
    {"key_right", 5, "Right", "right"},
    {"key_button1", 7, "Z, Return, 1", "button 1: decide, start"},
    {"key_button2", 8, "X, Backspace", "button 2: cancel"},
    {"key_button3", 6, "A", "button 3"},
    {"key_button4", 9, "S", "button 4"},
    {"key_title_exit", 15, "Escape", "leave the game from the title (unless fixed_title = 1)"},
    {"key_coin1", -1, "5", "coin slot 1"},
    {"key_coin2", -1, "6", "coin slot 2"},
    {"key_card", -1, "C", "touch the card reader with the card below"},
    {"key_button5", -1, "D", "button 5 (make a room, favourite, post)"},
    {"key_p2_up", -1, "T", "player 2 up"},
    {"key_p2_down", -1, "G", "player 2 down"},
    {"key_p2_left", -1, "F", "player 2 left"},
    {"key_p2_right", -1, "H", "player 2 right"},
    {"key_p2_button1", -1, "K", "player 2 button 1: decide, start"},
    {"key_p2_button2", -1, "L", "player 2 button 2: cancel"},
    {"key_p2_button3", -1, "I", "player 2 button 3"},
    {"key_p2_button4", -1, "O", "player 2 button 4"},
};

std::string trim(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t' || text[begin] == '\r'))
        ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r'))
        --end;
    return text.substr(begin, end - begin);
}

// A plain decimal number within [low, high]; no sign, no spaces, no overflow.
bool parseNumber(const std::string& text, uint64_t low, uint64_t high, uint64_t& value)
{
    if (text.empty() || text.size() > 10)
        return false;
    uint64_t result = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        result = result * 10 + static_cast<uint64_t>(c - '0');
    }
    if (result < low || result > high)
        return false;
    value = result;
    return true;
}

bool parseBool(const std::string& text, bool& value)
{
    if (text == "1" || text == "on" || text == "yes" || text == "true") {
        value = true;
        return true;
    }
    if (text == "0" || text == "off" || text == "no" || text == "false") {
        value = false;
        return true;
    }
    return false;
}

// "HH:MM" in 24-hour time, or "none".
bool parseClosingTime(const std::string& text, int32_t& minute)
{
    if (text == "none") {
        minute = -1;
        return true;
    }
    size_t colon = text.find(':');
    if (colon == std::string::npos)
        return false;
    uint64_t hours = 0;
    uint64_t minutes = 0;
    if (colon < 1 || colon > 2 || text.size() - colon - 1 != 2)
        return false;
    if (!parseNumber(text.substr(0, colon), 0, 23, hours) || !parseNumber(text.substr(colon + 1), 0, 59, minutes))
        return false;
    minute = static_cast<int32_t>(hours * 60 + minutes);
    return true;
}

bool allOf(const std::string& text, bool (*accept)(char))
{
    for (char c : text) {
        if (!accept(c))
            return false;
    }
    return true;
}

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isIdChar(char c) { return isLetter(c) || isDigit(c); }
// Host names and numeric addresses only: the name ends up in URLs.
bool isHostChar(char c) { return isIdChar(c) || c == '.' || c == '-' || c == ':'; }

bool parseKeys(const std::string& text, KeyList& keys)
{
    KeyList result;
    if (text == "none") {
        keys = result;
        return true;
    }
    size_t start = 0;
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos)
            comma = text.size();
        std::string name = trim(text.substr(start, comma - start));
        SDL_Keycode key = name.empty() ? SDLK_UNKNOWN : SDL_GetKeyFromName(name.c_str());
        if (key == SDLK_UNKNOWN || result.count == kKeysPerBinding)
            return false;
        result.keys[result.count++] = key;
        start = comma + 1;
    }
    keys = result;
    return true;
}

// Apply one "key = value"; false with `why` set when the line is not used.
bool applySetting(Settings& settings, const std::string& key, const std::string& value, std::string& why)
{
    uint64_t number = 0;
    bool flag = false;
    auto text = [&](std::string& field, size_t minLength, size_t maxLength, bool (*accept)(char), const char* what) {
        if (value.size() < minLength || value.size() > maxLength || !allOf(value, accept)) {
            why = what;
            return false;
        }
        field = value;
        return true;
    };

    if (key == "free_play" || key == "attract_sound" || key == "fixed_title") {
        if (!parseBool(value, flag)) {
            why = "expected 0 or 1";
            return false;
        }
        (key == "free_play" ? settings.freePlay : key == "attract_sound" ? settings.attractSound : settings.fixedTitle) = flag;
        return true;
    }
    if (key == "start_match") {
        if (value != "off" && value != "computer" && value != "computers4") {
            why = "expected off, computer or computers4";
            return false;
        }
        settings.startMatch = value == "computer" ? 1 : value == "computers4" ? 2 : 0;
        return true;
    }
    if (key == "start_match_rule") {
        if (value != "classic" && value != "blaze") {
            why = "expected classic or blaze";
            return false;
        }
        settings.startMatchRule = value == "classic" ? 1 : 0;
        return true;
    }
    if (key == "start_menu") {
        if (!parseBool(value, flag)) {
            why = "expected 0 or 1";
            return false;
        }
        settings.startMenu = flag;
        return true;
    }
    if (key == "start_match_handicap") {
        if (!parseBool(value, flag)) {
            why = "expected 0 or 1";
            return false;
        }
        settings.startMatchHandicap = flag;
        return true;
    }
    if (key == "frame_log") {
        if (!parseBool(value, flag)) {
            why = "expected 0 or 1";
            return false;
        }
        settings.frameLog = flag;
        return true;
    }
    if (key == "coins_per_credit" || key == "game_cost") {
        if (!parseNumber(value, 1, 99, number)) {
            why = "expected a number from 1 to 99";
            return false;
        }
        (key == "coins_per_credit" ? settings.coinsPerCredit : settings.gameCost) = static_cast<int32_t>(number);
        return true;
    }
    if (key == "closing_time") {
        if (!parseClosingTime(value, settings.closingMinute)) {
            why = "expected HH:MM (24-hour) or none";
            return false;
        }
        return true;
    }
    if (key == "matching_group") {
        if (value == "none") {
            settings.matchingGroup = 0;
            return true;
        }
        if (value.size() != 1 || value[0] < 'A' || value[0] > 'Z') {
            why = "expected one letter A to Z or none";
            return false;
        }
        settings.matchingGroup = value[0];
        return true;
    }
    if (key == "location_id") {
        if (!parseNumber(value, 0, 65535, number)) {
            why = "expected a number from 0 to 65535";
            return false;
        }
        settings.locationId = static_cast<uint32_t>(number);
        return true;
    }
    if (key == "card_id") {
        if (!parseNumber(value, 1, 0xFFFFFFFFu, number)) {
            why = "expected a number from 1 to 4294967295";
            return false;
        }
        settings.cardId = static_cast<uint32_t>(number);
        return true;
    }
    if (key == "country_code")
        return text(settings.countryCode, 3, 3, isLetter, "expected three letters");
    if (key == "game_server" || key == "link_server")
        return text(key == "game_server" ? settings.gsServer : settings.linkServer, 1, 253, isHostChar,
                    "expected a host name or a numeric address");
    if (key == "game_server_port" || key == "link_server_port") {
        if (!parseNumber(value, 1, 65535, number)) {
            why = "expected a number from 1 to 65535";
            return false;
        }
        (key == "game_server_port" ? settings.online.gameServerPort : settings.online.linkServerPort) =
            static_cast<uint16_t>(number);
        return true;
    }
    if (key == "title_key" || key == "key_mask" || key == "key_mask_constant" || key == "link_key_mix" ||
        key == "link_key_mask") {
        VynOnlineSettings& online = settings.online;
        std::string& field = key == "title_key"           ? online.titleKey
                             : key == "key_mask"          ? online.keyMask
                             : key == "key_mask_constant" ? online.keyMaskConstant
                             : key == "link_key_mix"      ? online.linkKeyMix
                                                          : online.linkKeyMask;
        // An empty value would mean "the default"; a key line that is there but empty is a
        // wrong key all the same.
        field = value.empty() ? std::string("-") : value;
        return true;
    }
    if (key == "game_id")
        return text(settings.gameId, 4, 4, isIdChar, "expected four letters or digits");
    if (key == "board_id" || key == "serial")
        return text(key == "board_id" ? settings.boardId : settings.serial, 11, 11, isIdChar,
                    "expected eleven letters or digits");
    if (key == "card_access_code")
        return text(settings.cardAccessCode, 20, 20, isDigit, "expected twenty digits");
    for (int b = 0; b < kBindCount; ++b) {
        if (key == kBindings[b].key) {
            if (!parseKeys(value, settings.keys[b])) {
                why = "expected up to four SDL key names separated by commas, or none";
                return false;
            }
            return true;
        }
    }
    why = "unknown key '" + key + "'";
    return false;
}

// Apply one line of the file; what is wrong with it (never its value), or nothing.
std::string settingsLineProblem(Settings& settings, std::string line, int lineNumber,
                                std::map<std::string, int>& firstLineOf)
{
    size_t hash = line.find('#');
    if (hash != std::string::npos)
        line.resize(hash);
    line = trim(line);
    if (line.empty())
        return {};
    size_t equals = line.find('=');
    if (equals == std::string::npos)
        return "no '=', ignored";
    std::string key = trim(line.substr(0, equals));
    std::string value = trim(line.substr(equals + 1));
    std::string why;
    if (!applySetting(settings, key, value, why)) {
        // The value is never echoed: it may be a card id or an access code.
        bool known = why.rfind("unknown key", 0) != 0;
        return (known ? key + ": " : "") + why + ", ignored";
    }
    const auto [first, isNew] = firstLineOf.emplace(key, lineNumber);
    if (!isNew)
        return key + ": given again (first on line " + std::to_string(first->second) + "), this line is used";
    return {};
}

} // namespace

int bindingInput(int binding)
{
    return binding >= 0 && binding < kBindCount ? kBindings[binding].input : -1;
}

const char* bindingDefaultKeys(int binding)
{
    return binding >= 0 && binding < kBindCount ? kBindings[binding].defaultKeys : "";
}

Settings::Settings()
{
    for (int b = 0; b < kBindCount; ++b)
        parseKeys(kBindings[b].defaultKeys, keys[b]);
}

Settings parseSettings(const std::string& text, std::vector<std::string>& problems)
{
    Settings settings;
    std::map<std::string, int> firstLineOf;
    size_t start = 0;
    int lineNumber = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        // Every line the cabinet writes ends in a newline: one without it is where a file cut
        // short ends, and its value may be cut too. Said once, with what else the line has.
        const bool cut = end == text.size() && !trim(line).empty();
        const std::string problem = settingsLineProblem(settings, line, lineNumber, firstLineOf);
        if (!problem.empty() || cut) {
            std::string report = "line " + std::to_string(lineNumber) + ": " + problem;
            if (cut) report += (problem.empty() ? "" : "; ") + std::string("the file ends inside this line, it may be cut short");
            problems.push_back(report);
        }
    }
    return settings;
}

std::string defaultSettingsText()
{
    std::string out =
        "# Tumbalo cabinet settings. One \"key = value\" per line; '#' starts a comment.\n"
        "# A line that cannot be used is reported at start and its default kept.\n"
        "\n"
        "# 1: every play is free; 0: plays cost credits.\n"
        "free_play = 1\n"
        "# Coins for one credit (1-99).\n"
        "coins_per_credit = 1\n"
        "# Credits for one play or continue (1-99).\n"
        "game_cost = 1\n"
        "# Shop closing time, HH:MM local 24-hour time, or none.\n"
        "closing_time = none\n"
        "# Matching group of in-shop play: one letter A-Z, or none.\n"
        "matching_group = none\n"
        "# 1: sound in the attract scenes; 0: silent attract.\n"
        "attract_sound = 1\n"
        "# 1: the title cannot be left with the title-exit key.\n"
        "fixed_title = 0\n"
        "# off: the game starts as usual; computer: it starts straight into a match, slot 0 on\n"
        "# the keyboard against a computer, and leaving plays again (a testing shortcut);\n"
        "# computers4: four computers in the 8-player layout.\n"
        "start_match = off\n"
        "# The rule of that match: classic or blaze.\n"
        "start_match_rule = classic\n"
        "# 1: that match opens the handicap menu once, before its first game (its later games\n"
        "# keep the levels); a new match (RETRY) opens it again.\n"
        "start_match_handicap = 0\n"
        "# 1: the game starts at the main menu, led there as from the cabinet entry (a testing\n"
        "# shortcut; start_match goes first).\n"
        "start_menu = 0\n"
        "# 1: the game writes the time of every frame to frame_times.txt in this folder.\n"
        "frame_log = 0\n"
        "\n"
        "# Shop location id (0-65535) and country code (three letters).\n"
        "location_id = 1\n"
        "country_code = JPN\n"
        "# Host names and ports of the game server and the link server.\n"
        "game_server = 127.0.0.1\n"
        "game_server_port = 80\n"
        "link_server = 127.0.0.1\n"
        "link_server_port = 80\n"
        "# The key material the servers expect (hex) is built in; a server with other keys is\n"
        "# reached by setting title_key (64 digits), key_mask (64), key_mask_constant (2),\n"
        "# link_key_mix (64) and link_key_mask (2). A value that is not right keeps the game\n"
        "# offline.\n"
        "# Game id (four letters or digits), main board id and cabinet serial (eleven each).\n"
        "game_id = TMBL\n"
        "board_id = TMB00000001\n"
        "serial = TMS00000001\n"
        "\n"
        "# The card the card-touch key holds to the reader: its id (1-4294967295) and its\n"
        "# access code (twenty digits).\n"
        "card_id = 1\n"
        "card_access_code = 00000000000000000001\n"
        "\n"
        "# Keys: up to four SDL key names each, separated by commas, or none.\n";
    for (int b = 0; b < kBindCount; ++b)
        out += "# " + std::string(kBindings[b].comment) + "\n" + kBindings[b].key + " = " + kBindings[b].defaultKeys + "\n";
    return out;
}

} // namespace Vyn
