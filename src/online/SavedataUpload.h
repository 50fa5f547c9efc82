#pragma once

// The document the user-save request carries: the card player's save data as key-value pairs,
// optionally the profile keys, optionally the play log of the finished play, and the player's
// entries for the server's rankings (only without the profile keys).

#include <cstdint>
#include <string>

struct CardPlayerRecord;

// The savedata document of `record`, stamped with the current calendar time.
std::string buildSavedataUpload(const CardPlayerRecord& record, bool withProfile, bool withPlayLog);

// The win rate as text with one decimal: "0.0" for no matches or no wins, "100.0" when every
// match was won (or more wins than matches are recorded).
std::string winRateText(uint32_t matches, uint32_t wins);

// A calendar time (seconds since 1970) as fourteen digits of its local date and time,
// year first: "YYYYMMDDhhmmss".
std::string timestampText(int64_t seconds);
