/*
 * Prepares the global match settings for each way of starting a match. A setup writes the header,
 * then rebuilds its entries from scratch; the solo, local and endless setups go on to fill names
 * and copy the stored profile. That order matters: names depend on the computer numbers in the
 * slot flags, and resetting an entry would wipe its name and profile. The later helpers work on
 * the same entries, releasing substitutes or finding the input slot that leads.
 */
#include "match/MatchSetup.h"

#include "online/NetworkManager.h"
#include "rules/RuleTables.h"
#include "runtime/PlayerTable.h"
#include "runtime/Random.h"
#include "runtime/SceneId.h"
#include "runtime/SystemTextTable.h"

#include <cstring>

namespace {

constexpr int kComputerNameText = 83;
constexpr int kRosterHumanNameText = 84;
// Used when the system text table is absent or the entry is empty.
constexpr char16_t kDefaultComputerName[] = u"COM %d";
constexpr char16_t kDefaultHumanName[] = u"PLAYER %d";
// Names are formatted into at most 16 characters.
constexpr int kNameCapacity = 17;

constexpr int32_t kDefaultComputerCharacters[4] = {0, 4, 15, 19};
constexpr int32_t kOnlineCharacters[4] = {2, 15, 7, 1};
constexpr int32_t kRosterCharacters[MatchRoster::kEntries] = {0, 4, 15, 19, 6, 8, 11, 13};

int clampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The local player's favourite character (0 without a record or with a stored id outside
// the characters).
int32_t favouriteCharacter()
{
    if (playerTable.count <= 0) return 0;
    // The id is the low byte, so it can't be negative and needs just the upper bound test.
    const int32_t c = static_cast<int32_t>(playerTable.entries[0].game.profileFlags & 0xFF);
    return c < Nubi::GameMode::kCharacterCount ? c : 0;
}

// The character's default computer strength into comFlags bits 2-5.
void copyDefaultStrength(MatchEntry& e)
{
    const uint16_t strength = static_cast<uint16_t>(characterClass(e.character));
    // Clears the old strength before setting the new one and keeps the other flags; class 5, for
    // example, is stored as 5 << 2 = 20.
    e.comFlags = static_cast<uint16_t>((e.comFlags & ~kComStrengthMask) | (strength << kComStrengthShift));
}

void setComputerNumber(MatchEntry& e, int number)
{
    // The mask is applied to the old flags and to the new number, so neither an earlier number nor
    // an oversized one disturbs the other slot flags.
    e.slotFlags = static_cast<uint16_t>((e.slotFlags & ~kSlotComputerMask) |
                                        ((static_cast<uint16_t>(number) << kSlotComputerShift) & kSlotComputerMask));
}

void writeHeader(int sceneKind, int matchKind, int rule, int localSlot, int count)
{
    matchSettings.sceneKind = sceneKind;
    matchSettings.matchKind = matchKind;
    matchSettings.rule = rule;
    matchSettings.localSlot = static_cast<uint8_t>(localSlot);
    matchSettings.playerCount = static_cast<uint8_t>(count);
}

// Solo and local versus: slot 0 the favourite, the others the default computer characters;
// slots from firstComputer on are computer players numbered by their slot. Computer number 0
// means a human, so when every slot is a computer they are numbered by slot + 1 (slot 0 would
// otherwise be handed to a human).
void buildVersusEntries(int count, int firstComputer)
{
    // With four slots and firstComputer 1, slots 1 to 3 get numbers 1 to 3; with firstComputer 0,
    // slots 0 to 3 get 1 to 4.
    const int numberBase = firstComputer <= 0 ? 1 : 0;
    for (int i = 0; i < count; ++i) {
        MatchEntry& e = matchSettings.entries[i];
        e = MatchEntry{};
        e.character = i == 0 ? favouriteCharacter() : kDefaultComputerCharacters[i];
        if (i >= firstComputer) setComputerNumber(e, i + numberBase);
        copyDefaultStrength(e);
    }
}

size_t textLength(const char16_t* s)
{
    size_t n = 0;
    while (s[n]) ++n;
    return n;
}

void copyName(char16_t* out, const char16_t* in)
{
    // Clearing the whole field first and never writing its last unit keeps the name terminated,
    // even when the source is longer.
    std::memset(out, 0, sizeof(char16_t) * MatchEntry::kNameUnits);
    if (!in) return;
    for (int i = 0; i < MatchEntry::kNameUnits - 1 && in[i]; ++i) out[i] = in[i];
}

const char16_t* nameFormat(int textIndex, const char16_t* fallback)
{
    const char16_t* text = systemTextWide(textIndex);
    return text && text[0] ? text : fallback;
}

// Fill the names of a set of entries: computer entries numbered from 1 by their running
// count; human entries from the player table or, with a human format, numbered by slot + 1.
void fillNames(MatchEntry* entries, int count, bool humanNumbered)
{
    int computers = 0;
    for (int i = 0; i < count; ++i) {
        MatchEntry& e = entries[i];
        std::memset(e.name, 0, sizeof e.name);
        std::memset(e.secondName, 0, sizeof e.secondName);
        if (entryComputerNumber(e) != 0) {
            ++computers;
            // The number shown is the running count, not the stored one: computers in slots 1 and
            // 3 are named 1 and 2.
            matchFormatNumberedName(e.name, kNameCapacity, nameFormat(kComputerNameText, kDefaultComputerName), computers);
            std::memcpy(e.secondName, e.name, sizeof e.name);
        } else if (humanNumbered) {
            matchFormatNumberedName(e.name, kNameCapacity, nameFormat(kRosterHumanNameText, kDefaultHumanName), i + 1);
            std::memcpy(e.secondName, e.name, sizeof e.name);
        } else if (const PlayerTableEntry* record = playerTableFindBySlot(i)) {
            copyName(e.name, record->firstName);
            copyName(e.secondName, record->secondName);
        }
        // A person without a player record plays under an empty name.
    }
}

} // namespace

void matchFormatNumberedName(char16_t* out, int capacity, const char16_t* format, int number)
{
    if (!out || capacity <= 0) return;
    int n = 0;
    auto put = [&](char16_t ch) {
        // Characters beyond the capacity are dropped, which reserves the last place for the
        // terminator written at the end.
        if (n < capacity - 1) out[n++] = ch;
    };
    bool substituted = false;
    const size_t length = format ? textLength(format) : 0;
    for (size_t i = 0; i < length; ++i) {
        const char16_t ch = format[i];
        // A percent sign that ends the format has no partner and is copied as it stands.
        if (ch == u'%' && i + 1 < length) {
            const char16_t next = format[i + 1];
            if (next == u'%') {
                put(u'%');
                ++i;
                continue;
            }
            if (!substituted && (next == u'd' || next == u'u' || next == u'i')) {
                char digits[12];
                int count = 0;
                // Negating in unsigned arithmetic keeps the lowest int valid: -2147483648 becomes
                // 2147483648, where a signed negation would overflow.
                uint32_t v = number < 0 ? 0u - static_cast<uint32_t>(number) : static_cast<uint32_t>(number);
                do {
                    // Digits come out lowest first and are written back in reverse; the do loop
                    // makes 0 yield one digit.
                    digits[count++] = static_cast<char>('0' + v % 10);
                    v /= 10;
                } while (v != 0 && count < 11);
                if (number < 0) put(u'-');
                while (count > 0) put(static_cast<char16_t>(digits[--count]));
                substituted = true;
                ++i;
                continue;
            }
        }
        put(ch);
    }
    out[n] = 0;
}

void matchSetupSolo(int rule, int count)
{
    count = clampInt(count, 1, MatchSettings::kEntries);
    writeHeader(0, 0, rule, 0, count);
    buildVersusEntries(count, 1);
    matchSetupFillNames();
    matchSetupCopyProfile();
}

void matchSetupLocal(int rule, int count, int computerCount)
{
    count = clampInt(count, 1, MatchSettings::kEntries);
    computerCount = clampInt(computerCount, 0, count);
    writeHeader(1, 0, rule, 0, count);
    // The computers take the end of the range: four slots with one computer make slot 3 the first.
    // When all are computers this is 0, which shifts the numbering by one.
    buildVersusEntries(count, count - computerCount);
    matchSetupFillNames();
    matchSetupCopyProfile();
}

void matchSetupSingle(int rule)
{
    writeHeader(2, 0, rule, 0, 1);
    MatchEntry& human = matchSettings.entries[0];
    human = MatchEntry{};
    human.character = favouriteCharacter();
    copyDefaultStrength(human);
    MatchEntry& empty = matchSettings.entries[1];
    empty = MatchEntry{};
    empty.character = 1;
    // The empty slot still gets a computer number, because 0 would make it count as a human when
    // names are filled or the lead input slot is sought.
    setComputerNumber(empty, 1);
    empty.slotFlags |= kSlotEmpty;
    copyDefaultStrength(empty);
    matchSetupFillNames();
    matchSetupCopyProfile();
}

void matchSetupOnline(int count, int localSlot)
{
    count = clampInt(count, 1, MatchSettings::kEntries);
    // Must follow the count's clamp, which supplies the upper bound and keeps it at 0 or more.
    localSlot = clampInt(localSlot, 0, count - 1);
    writeHeader(1, 2, 1, localSlot, count);
    for (int i = 0; i < count; ++i) {
        MatchEntry& e = matchSettings.entries[i];
        e = MatchEntry{};
        e.character = kOnlineCharacters[i];
        copyDefaultStrength(e);
    }
    const NetworkManager* net = networkManager;
    // Matched profiles are written over the defaults above only on an open internet connection
    // outside the idle phase, and only if a source exists.
    if (net && net->phase != NetworkManager::kPhaseIdle && net->connectionOpen == 1 &&
        net->connectionKind == NetworkManager::kConnectionInternet && matchProfileSource())
        matchProfileSource()->writeMatchedProfiles(matchSettings);
}

void matchSetupAttractDemo(const AttractDescriptor& descriptor)
{
    const int count = clampInt(descriptor.count, 1, MatchSettings::kEntries);
    writeHeader(3, 0, descriptor.rule, 0, count);
    // Each participant takes the d-th character not yet taken, in increasing id order.
    bool taken[Nubi::GameMode::kCharacterCount] = {};
    int32_t drawn[MatchSettings::kEntries] = {};
    // Draws run on a local copy that is stored back at the end. All characters are drawn before
    // any strength, so changing the order changes the demo a given state produces.
    uint32_t state = randState;
    for (int i = 0; i < count; ++i) {
        state = randStep(state);
        // Scales the upper 16 bits to 0 up to the number of free characters minus one. With 24
        // free and an upper half of 32768, d is 32768 * 24 >> 16 = 12.
        const uint32_t d = ((state >> 16) * static_cast<uint32_t>(Nubi::GameMode::kCharacterCount - i)) >> 16;
        uint32_t seen = 0;
        for (int c = 0; c < Nubi::GameMode::kCharacterCount; ++c) {
            if (taken[c]) continue;
            // Only free characters advance the count, so if 12 is taken and d is 12 again,
            // character 13 is picked. Since d is below the number left, a match is always found.
            if (seen++ == d) {
                taken[c] = true;
                drawn[i] = c;
                break;
            }
        }
    }
    for (int j = 0; j < count; ++j) {
        MatchEntry& e = matchSettings.entries[j];
        e = MatchEntry{};
        e.character = drawn[j];
        state = randStep(state);
        // The scaled draw is 0, 1 or 2, giving strengths 5 to 7 in place of the character's own
        // default.
        const uint16_t strength = static_cast<uint16_t>(5 + (((state >> 16) * 3) >> 16));
        e.comFlags = static_cast<uint16_t>(strength << kComStrengthShift);
        // This assignment replaces the whole field, so it must come before the computer number is
        // set.
        e.slotFlags = 2;
        setComputerNumber(e, j + 1);
    }
    randState = state;
}

void matchSetupFillNames() { fillNames(matchSettings.entries, MatchSettings::kEntries, false); }

void rosterFillNames() { fillNames(matchRoster.entries, MatchRoster::kEntries, true); }

void matchSetupCopyProfile()
{
    // Without a stored player, entry 0 keeps the values it already has.
    if (playerTable.count <= 0) return;
    const PlayerSaveNet& net = playerTable.entries[0].net;
    MatchEntry& e = matchSettings.entries[0];
    e.rating = net.rating;
    // The player's own places in the two ranking groups, as the ranking screens keep them.
    e.rankingValueA = net.rankingCaches[0].ownValue;
    e.rankingValueB = net.rankingCaches[1].ownValue;
    e.ratedMatches = net.ratedMatches;
    e.league = net.league;
    // The region stands in when no prefecture is stored.
    e.homeRegion = net.hometownPrefecture != 0 ? net.hometownPrefecture : net.hometownRegion;
}

void rosterSetDefaultCharacters()
{
    for (int i = 0; i < MatchRoster::kEntries; ++i) matchRoster.entries[i].character = kRosterCharacters[i];
}

// The class is bits 3 to 6 of the style byte: 42 >> 3 gives 5.
int characterClass(int character) { return (Nubi::GameMode::characterStyleByte(character) >> 3) & 0xF; }

void matchSettingsReleaseSubstitutes()
{
    for (MatchEntry& e : matchSettings.entries) {
        // Only marked substitutes lose their computer number and so count as human again; other
        // computers keep theirs. Clearing the mark makes a repeated call do nothing.
        if (!(e.keyLayout & kKeySubstitute)) continue;
        e.slotFlags = static_cast<uint16_t>(e.slotFlags & ~kSlotComputerMask);
        e.keyLayout = static_cast<uint8_t>(e.keyLayout & ~kKeySubstitute);
    }
}

int matchLeadInputSlot()
{
    if (matchSettings.matchKind == MatchKind::Replay) return matchSettings.localSlot;
    int first = -1;
    for (const MatchEntry& e : matchSettings.entries) {
        if (entryComputerNumber(e) != 0 || e.inputSlot >= 4) continue;
        // A set winner outranks an earlier human: with inputs 0 and 2 both human and 2 the winner,
        // the answer is 2; with no winner it is 0. If no human has an input slot below 4, the
        // local slot is used.
        if (e.slotFlags & kSlotSetWinner) return e.inputSlot;
        if (first < 0) first = e.inputSlot;
    }
    return first >= 0 ? first : matchSettings.localSlot;
}
