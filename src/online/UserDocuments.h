#pragma once

// The small documents that open, keep alive and close a card player's play on the game
// server, and the readers of the server's answers to them.

#include <cstdint>
#include <string>

struct CardPlayerRecord;

// {"user":{"savedata":{"keys":[the 28 save-data keys]},"user_id":id}}: asks for the user's
// save data when a card is read.
std::string buildUserKeysRequest(uint32_t userId);
// {"user":{"user_id":id}}: starts the play, and ends it at exit.
std::string buildUserIdDocument(uint32_t userId);
// {"control":{"seq_id":the record's sequence id},"user":{"user_id":the record's id}}.
std::string buildHeartbeatDocument(const CardPlayerRecord& record);

// Whether a user-load answer refuses the card: "control"/"online" is 1 (the user plays on
// another cabinet). An answer that cannot be read whole (not JSON, a member of the wrong type
// or out of range, in "control" or in "user") refuses the card too: taking it would let the
// entry flow treat a known player as a new one and overwrite the player's data.
bool readOnlineControl(const std::string& answer);

// Read a user-load answer into `record`. The user id and name are taken first; then, when
// "savedata" holds "lastplaytime", the save data with its limits (ratings capped at 50000,
// out-of-range character, icon and skin values ignored) and the daily-bonus flag. True when
// the save data was taken; false when it was not (id and name are then taken all the same),
// or when the answer cannot be read whole (nothing is taken). The name is bounded to 17
// units, bad UTF-8 becomes U+FFFD and the text writer's control codes are stripped.
bool readUserDocument(const std::string& answer, CardPlayerRecord& record);

// The sequence id of a start-game answer ("control"/"seq_id"); empty when the answer cannot
// be read.
std::string readControlSeqId(const std::string& answer);
