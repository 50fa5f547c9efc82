#pragma once

// The documents exchanged with the game server's key-value store: the settings keys request
// (answered with the server's game settings), the play statistics of a finished play and the
// cabinet properties (board id, bookkeeping counters and operator settings).

#include <cstdint>
#include <string>

struct ArcadePlayState;
struct OperatorSettings;
struct PlayCounters;

// {"free_buckets":{"keys":["misc_*","penalty_*","rule_*","matching_*"]}}.
std::string buildSettingsKeysRequest();

// The play statistics of `play`: two collections (credits; the five play counters), and for
// a nationwide play two more (matches by waiting time and by rating difference). The names
// follow the play's kind (single before in-store before nationwide) and rule (1 classic).
std::string buildCollectionsDocument(const ArcadePlayState& play);

// The 24 cabinet properties (ids 0, 1, 2, 9 and 20-39) from the platform's board id and
// bookkeeping, the game's play counters and the operator settings.
std::string buildCabinetPropertiesDocument();
// The same from given sources: the board id (terminated wide text) and the platform's
// bookkeeping words (at least three).
std::string buildCabinetPropertiesDocument(const char16_t* boardId, const uint32_t* bookkeeping,
                                           const PlayCounters& counters, const OperatorSettings& settings);
