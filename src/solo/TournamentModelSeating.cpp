/*
 * Steps the seating and the controller choice frame by frame, each ending in setState. The counter
 * placed ties the seating together: it is both how many entrants are seated and the number of the
 * next one, so the people come first and the computer players continue the count. Hand, random and
 * computer seating all go through placeEntrant, which seats that entrant at cursorSeat and moves
 * the cursor on; undoPlacement takes back the latest one. The controller choice walks assignIndex
 * over the match's participants.
 */
#include "solo/TournamentModel.h"

#include "runtime/Random.h"
#include "solo/TournamentHost.h"

// Seating before the first match (player 0 seats the people by hand or at random, then the
// computer players get distinct random characters and the free seats) and the controller
// choice before every match with a person in it.

namespace {

constexpr int kSeSeat = 72;
constexpr int kSeBack = 73;
constexpr int kSeCursor = 75;

} // namespace

bool TournamentModel::seatFree(int seat) const
{
    const BracketSeat& s = seats[seat & 7];
    return !s.taken && !s.closed;
}

// The first free seat from seat 0 on; seat 0 itself when none is free.
int TournamentModel::firstFreeSeat() const
{
    int seat = 0;
    for (int step = 0; step < kSeats && !seatFree(seat); ++step) seat = (seat + 1) % kSeats;
    return seat;
}

// The next free seat after `seat`, with wrap-around; the last seat tried when none is free.
int TournamentModel::nextFreeSeat(int seat) const
{
    for (int step = 0; step < kSeats; ++step) {
        seat = (seat + 1) % kSeats;
        if (seatFree(seat)) break;
    }
    return seat;
}

void TournamentModel::updateEntry(uint32_t triggered, TournamentHost& host)
{
    // A press made while the view is still animating is dropped, so no seat changes under a moving
    // bracket.
    if (!host.viewIdle()) {
        host.showSeatCursor(cursorSeat, placed);
        // Both arrows shut at seat 0 while the bracket moves; the pair itself stays shown.
        host.placeEntryArrows(0, false, false);
        return;
    }
    if (placed < humans() && placed < kSeats) {
        if (triggered & kButtonDecide) {
            host.playSe(kSeSeat);
            placeEntrant(host);
        } else if (triggered & kButtonBack) {
            host.playSe(kSeBack);
            if (!undoPlacement(host)) {
                backToSettings(host);
                return;
            }
        } else if (triggered & (kButtonRandom | kButtonAllRandom)) {
            host.playSe(kSeSeat);
            // The random button seats one person; all-random repeats until the last person is
            // seated.
            do {
                placeRandom(host);
            } while ((triggered & kButtonAllRandom) && placed < humans() && placed < kSeats);
        } else if (triggered & (kButtonLeft | kButtonRight)) {
            // Left is a step of kSeats - 1, which modulo kSeats means one back without a negative
            // remainder: with 8 seats, (0 + 7) % 8 = 7.
            const int step = (triggered & kButtonLeft) ? kSeats - 1 : 1;
            host.hideSeatCursor(cursorSeat);
            int seat = cursorSeat;
            for (int tries = 0; tries < kSeats; ++tries) {
                seat = (seat + step) % kSeats;
                if (seatFree(seat)) break;
            }
            cursorSeat = static_cast<uint8_t>(seat);
            host.playSe(kSeCursor);
        }
    }
    // Tested after the input, so the press that seats the last person also ends the phase in the
    // same frame. A tournament without people passes straight through.
    if (placed >= humans() || placed > kSeats - 1) {
        host.showEntryArrows(false);
        host.setGuideCaption(TournamentHost::kGuideCaptionNone);
        setState(kStateComputers);
        return;
    }
    host.showSeatCursor(cursorSeat, placed);
    host.placeEntryArrows(cursorSeat, cursorSeat != 0, cursorSeat < entrantCount - 1);
}

// The cursor must already be on a free seat, as the seat is not checked here. Once everybody is
// seated the cursor stays on the last seat filled.
void TournamentModel::placeEntrant(TournamentHost& host)
{
    if (placed >= kSeats) return;
    BracketSeat& seat = seats[cursorSeat & 7];
    seat.entrant = placed;
    seat.taken = 1;
    host.setSeatFace(cursorSeat, entrants[placed].character, true);
    host.showSeatCursor(cursorSeat, placed);
    ++placed;
    if (placed < entrantCount) cursorSeat = static_cast<uint8_t>(firstFreeSeat());
}

void TournamentModel::placeRandom(TournamentHost& host)
{
    host.hideSeatCursor(cursorSeat);
    int seat = cursorSeat;
    if (entrantCount != placed) {
        seat = firstFreeSeat();
        const int left = entrantCount - placed;
        // The draw counts free seats from the first one. With 5 entrants and 2 placed, left is 3,
        // and a draw of 2 moves two free seats on. A single remaining entrant needs no draw.
        if (left > 1) {
            const uint32_t n = randNext(static_cast<uint16_t>(left));
            for (uint32_t i = 0; i < n; ++i) seat = nextFreeSeat(seat);
        }
    }
    cursorSeat = static_cast<uint8_t>(seat);
    placeEntrant(host);
}

bool TournamentModel::undoPlacement(TournamentHost& host)
{
    if (placed == 0) return false;
    host.setSeatFace(cursorSeat, TournamentEntrant::kNoCharacter, false);
    host.hideSeatCursor(cursorSeat);
    // Counting down first makes placed the number of the entrant to remove: after 3 placements it
    // becomes 2, the third entrant. The search then finds that entrant's seat and returns the
    // cursor to it.
    --placed;
    for (int s = 0; s < kSeats; ++s) {
        BracketSeat& seat = seats[s];
        if (seat.taken && !seat.closed && seat.entrant == placed) {
            cursorSeat = static_cast<uint8_t>(s);
            seat.taken = 0;
            host.setSeatFace(s, TournamentEntrant::kNoCharacter, false);
            break;
        }
    }
    return true;
}

void TournamentModel::addComputerEntrants(TournamentHost& host)
{
    if (computerCount == 0) {
        setState(kStateConfirm);
        return;
    }
    const int people = humans();
    uint8_t reveal[kSeats] = {};
    int revealCount = 0;
    for (int k = 0; k < computerCount; ++k) {
        const int e = people + k;
        if (e >= kSeats) break;
        // The r-th character that no earlier entrant has; r never reaches the last one free.
        const uint32_t r = randNext(static_cast<uint16_t>(23 - e));
        uint8_t character = 0;
        uint32_t seen = 0;
        for (int c = 0; c < TournamentEntrant::kNoCharacter; ++c) {
            bool taken = false;
            for (int j = 0; j < e && !taken; ++j) taken = entrants[j].character == c;
            if (taken) continue;
            // Counts only free characters. With 0 and 2 taken and r = 1, character 1 is passed as
            // the zeroth free one and 3 is chosen.
            if (seen++ == r) {
                character = static_cast<uint8_t>(c);
                break;
            }
        }
        // Must be stored before placeEntrant, which shows the face of entrants[placed]; with all
        // people seated, placed equals e here.
        entrants[e].character = character;
        placeEntrant(host);
    }
    for (int k = 0; k < computerCount && people + k < kSeats; ++k) {
        for (int s = 0; s < kSeats; ++s)
            if (seats[s].taken && seats[s].entrant == people + k) {
                reveal[revealCount++] = static_cast<uint8_t>(s);
                break;
            }
    }
    host.startComputerReveal(revealCount, reveal);
    setState(kStateReveal);
}

void TournamentModel::assignControllers(const uint32_t triggered[4], TournamentHost& host)
{
    if (!host.viewIdle()) return;
    while (assignIndex < perMatch && assignIndex < kParticipants && computerNumbers[assignIndex] != 0) {
        host.hidePrompt();
        ++assignIndex;
    }
    if (assignIndex >= perMatch || assignIndex >= kParticipants) {
        host.hidePrompt();
        host.closeControllerWindow();
        setState(kStateStartMatch);
        return;
    }
    host.askController(assignIndex, seats[participants[assignIndex] & 7].entrant + 1);

    int taker = -1;
    for (int c = 0; c < 4 && taker < 0; ++c)
        if (triggered[c] & kButtonDecide) taker = c;
    if (taker >= 0) {
        // A controller that an earlier person holds is refused silently, and the same question
        // stays open.
        for (int j = 0; j < assignIndex; ++j)
            if (computerNumbers[j] == 0 && controllers[j] == taker) return;  // held by an earlier person
        host.playSe(kSeSeat);
        controllers[assignIndex] = static_cast<uint8_t>(taker);
        host.controllerTaken(assignIndex);
        ++assignIndex;
        return;
    }
    int giver = -1;
    for (int c = 0; c < 4 && giver < 0; ++c)
        if (triggered[c] & kButtonBack) giver = c;
    if (giver < 0) return;
    int previous = -1;
    for (int j = assignIndex - 1; j >= 0 && previous < 0; --j)
        if (computerNumbers[j] == 0) previous = j;
    // Only the controller the previous person took can give the turn back.
    if (previous < 0 || controllers[previous] != giver) return;
    host.playSe(kSeBack);
    host.controllerGivenBack(assignIndex, previous);
    // Stepping back past computer participants reopens that person's question. Their old
    // controller counts as free again, because only entries below assignIndex are compared.
    assignIndex = static_cast<uint8_t>(previous);
}
