/*
 * Picks endless opponents and their strength, keeps the best record per rule and times the level
 * flash. An opponent draw goes from the win count to a row of weights, from there to a group and
 * then to a character not recently met. A finished run is clamped into a Record, which is compared
 * with the stored one and written in a fixed 16-byte layout. LevelWatch is separate and keeps its
 * own state from frame to frame.
 */
#include "solo/EndlessRules.h"

#include "platform/ByteReader.h"
#include "runtime/PlayerTable.h"

#include <cstring>

namespace Nubi::Endless {

namespace {

// Each row must sum to 100, because the draw in chooseOpponent is a number from 0 to 99 and has to
// fall inside some group.
constexpr uint8_t kWeights[7][kGroups] = {
    {100, 0, 0, 0, 0, 0}, {60, 40, 0, 0, 0, 0},   {30, 40, 30, 0, 0, 0},    {20, 20, 35, 25, 0, 0},
    {10, 10, 25, 30, 25, 0}, {10, 10, 15, 20, 25, 20}, {10, 10, 15, 20, 20, 25},
};

constexpr uint8_t kGroup0[] = {1, 13, 9, 19, 18};
constexpr uint8_t kGroup1[] = {2, 11, 6, 16, 12};
constexpr uint8_t kGroup2[] = {3, 8, 14, 0};
constexpr uint8_t kGroup3[] = {7, 4, 17, 23};
constexpr uint8_t kGroup4[] = {20, 15, 22};
constexpr uint8_t kGroup5[] = {21, 10, 5};

struct Group {
    const uint8_t* characters;
    int count;
};

// The counts must match the arrays above, as the draw loops by them. Together the groups hold each
// id from 0 to 23 once.
constexpr Group kGroups_[kGroups] = {{kGroup0, 5}, {kGroup1, 5}, {kGroup2, 4}, {kGroup3, 4}, {kGroup4, 3}, {kGroup5, 3}};

// Empty group draws before any free character is taken. A group is emptied by the human and
// the three recent opponents at most, so a working generator soon draws another one; the
// bound only keeps a generator that repeats itself from drawing for ever.
constexpr int kDrawAttempts = 1000;

// The recent ids are normalised here, while the caller passes the human already normalised. An
// identity of -1 matches no candidate, so an unset slot holding -1 excludes nobody.
bool excluded(int character, int human, const int32_t recent[kRecentOpponents])
{
    if (character == human) return true;
    for (int i = 0; i < kRecentOpponents; ++i)
        if (opponentIdentity(recent[i]) == character) return true;
    return false;
}

// The result is always a valid index for n above 0: a generator's value of n or more is pulled
// down to n - 1, and a null generator gives 0.
uint32_t below(RandomBelow random, void* context, uint32_t n)
{
    if (n == 0) return 0;
    const uint32_t r = random ? random(context, n) : 0;
    return r < n ? r : n - 1;
}

void writeU16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void writeU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

} // namespace

const uint8_t* opponentWeights(int wins)
{
    const int row = wins < 0 ? 0 : (wins > 6 ? 6 : wins);
    return kWeights[row];
}

const uint8_t* opponentGroup(int group, int* count)
{
    if (group < 0 || group >= kGroups) {
        if (count) *count = 0;
        return nullptr;
    }
    if (count) *count = kGroups_[group].count;
    return kGroups_[group].characters;
}

int opponentIdentity(int character)
{
    if (character == 24) return 2;
    if (character == 25) return 6;
    return character >= 0 && character < kCharacters ? character : -1;
}

int chooseOpponent(int wins, int humanCharacter, const int32_t recent[kRecentOpponents], RandomBelow random,
                   void* context)
{
    const int human = opponentIdentity(humanCharacter);
    const uint8_t* weights = opponentWeights(wins);
    int group = 0;
    uint8_t candidates[kCharacters];
    for (int attempt = 0; attempt < kDrawAttempts; ++attempt) {
        const uint32_t d = below(random, context, 100);
        uint32_t sum = 0;
        for (int g = 0; g < kGroups; ++g) {
            // Running sum: with 2 wins the weights are 30, 40, 30, so a draw of 70 passes the sums
            // 30 and 70 (neither is greater) and stops at 100, which is group 2.
            sum += weights[g];
            if (sum > d) {
                group = g;
                break;
            }
        }
        int count = 0;
        for (int i = 0; i < kGroups_[group].count; ++i) {
            const int c = kGroups_[group].characters[i];
            if (!excluded(c, human, recent)) candidates[count++] = static_cast<uint8_t>(c);
        }
        // Four exclusions cannot empty groups 0 and 1, which have five members each; only the
        // smaller groups can force another draw.
        if (count > 0) return candidates[below(random, context, static_cast<uint32_t>(count))];
    }
    // Reached only with a generator that keeps drawing emptied groups.
    int count = 0;
    // At most four of the 24 characters are excluded, so at least twenty candidates remain here.
    for (int c = 0; c < kCharacters; ++c)
        if (!excluded(c, human, recent)) candidates[count++] = static_cast<uint8_t>(c);
    if (count == 0) return 0;
    return candidates[below(random, context, static_cast<uint32_t>(count))];
}

int opponentStrength(int defaultStrength, int wins)
{
    // A default of 14 with 10 wins gives 16, which is then held at 15.
    int s = defaultStrength + (wins > 4 ? 1 : 0) + (wins > 9 ? 1 : 0);
    if (s < 0) s = 0;
    return s > 15 ? 15 : s;
}

// Values are clamped before narrowing, so a large one cannot wrap to a small one. 150 frames
// become 2 seconds and 30 left-over frames, stored as 50 hundredths. Character 0 is stored as 1,
// which keeps 0 free for none; ids that would not fit in the byte also become 0.
Record Record::fromRun(int wins, int maxChain, uint32_t playFrames, int character)
{
    Record r;
    r.wins = static_cast<uint16_t>(wins < 0 ? 0 : (wins > kMaxWins ? kMaxWins : wins));
    r.maxChain = static_cast<uint16_t>(maxChain < 0 ? 0 : (maxChain > 0xFFFF ? 0xFFFF : maxChain));
    r.seconds = playFrames / 60;
    r.hundredths = static_cast<uint8_t>((playFrames % 60) * 100 / 60);
    r.character = static_cast<uint8_t>(character >= 0 && character < 255 ? character + 1 : 0);
    return r;
}

// Bytes 0 to 3, 14 and 15 stay zero. The offsets and the low-byte-first order must match read,
// which skips the first four bytes.
void Record::write(uint8_t out[16]) const
{
    std::memset(out, 0, 16);
    writeU16(out + 4, wins);
    writeU16(out + 6, maxChain);
    writeU32(out + 8, seconds);
    out[12] = hundredths;
    out[13] = character;
}

Record Record::read(const uint8_t in[16])
{
    Record r;
    ByteReader reader(in, 16, ByteReader::Order::Little);
    reader.seek(4);
    r.wins = reader.u16();
    r.maxChain = reader.u16();
    r.seconds = reader.u32();
    r.hundredths = reader.u8();
    r.character = reader.u8();
    return r;
}

bool loadRecord(const PlayerSaveGame& save, int rule, Record* out)
{
    // This test also guards the array index below; on failure the output is left untouched.
    if (rule != 0 && rule != 1) return false;
    if (out) *out = Record::read(save.endlessRecords[rule]);
    return true;
}

bool storeIfBetter(PlayerSaveGame& save, int rule, const Record& record)
{
    Record stored;
    if (!loadRecord(save, rule, &stored)) return false;
    // Only wins are compared, so a tie keeps the old record even if the new run had a longer
    // chain, and a run without wins is never stored.
    if (record.wins <= stored.wins) return false;
    record.write(save.endlessRecords[rule]);
    return true;
}

// States 0 to 2 wait for a level, 3 to 7 play the flash. Starting at level 5, the threshold is 5;
// level 6 moves it to 10, and reaching 10 returns true once and starts the flash. The flash states
// ignore `running`, so a flash under way fades out fully even if the match ends.
bool LevelWatch::step(bool running, int level)
{
    bool sound = false;
    switch (state_) {
    case 0:
        if (running) {
            threshold_ = level;
            armed_ = 1;
            state_ = 1;
        }
        break;
    case 1:
        if (!running) {
            state_ = 0;
        } else if (level > threshold_) {
            // From level 190 on there is no further step: the threshold stays at 190 and the watch
            // is disarmed, so a level of 191 does not flash again.
            if (level / 10 > 18) {
                threshold_ = 190;
                armed_ = 0;
            } else {
                threshold_ = (level / 10) * 10 + 10;
            }
            state_ = 2;
        }
        break;
    case 2:
        if (!running) {
            state_ = 0;
            break;
        }
        // A level at or below the threshold arms the watch again, so the flash needs an approach
        // from below.
        if (threshold_ >= level) armed_ = 1;
        if (armed_ && level >= threshold_) {
            sound = true;
            state_ = 3;
        }
        break;
    case 3:
        // One sixteenth per frame is exact in a float: 16 frames up, and 16 down again in state 7.
        alpha_ += 0.0625f;
        if (alpha_ >= 1.0f) {
            alpha_ = 1.0f;
            state_ = 4;
        }
        break;
    case 4:
        hold_ = 0;
        state_ = 6;
        break;
    case 6:
        if (++hold_ >= 8) state_ = 7;
        break;
    case 7:
        alpha_ -= 0.0625f;
        if (alpha_ <= 0.0f) {
            alpha_ = 0.0f;
            state_ = 1;
        }
        break;
    default:
        state_ = 0;
        break;
    }
    return sound;
}

} // namespace Nubi::Endless
