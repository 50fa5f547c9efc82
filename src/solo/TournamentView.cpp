/*
 * Runs the bracket screen as a state machine that plays one page at a time. A page's start method
 * copies the seats, faces and scores it needs from the tournament model into display arrays and
 * sets a state; update then advances that state once per call until it falls back to idle, and
 * finally hands the arrays to the layers for drawing. All pages share one counter and one set of
 * page fields, so starting a page replaces the one under way. When the screen is entered again,
 * restoreDisplay rebuilds the same arrays from the decided matches instead of playing the pages.
 */
#include "solo/TournamentView.h"

#include "runtime/Random.h"
#include "runtime/SoundSystemXAudio2.h"
#include "solo/TournamentModel.h"
#include "solo/TournamentTask.h"

#include <cstdio>

namespace {

// Line animation frames by round: where the card page starts, where it ends, and where the
// winner's line ends. Each round starts on the frame the one before ended on (33, then 60), so a
// winner's line grows on without a jump. Row 0 only pads the index, since rounds are clamped to 1
// to 3.
constexpr float kRoundFrames[4][3] = {{0.0f, 0.0f, 0.0f}, {0.0f, 20.0f, 33.0f}, {33.0f, 45.0f, 60.0f}, {60.0f, 75.0f, 100.0f}};
constexpr int kNameUnits = 17;
constexpr uint8_t kNoCharacter = 24;
constexpr int kMessagePrompt = 4;
constexpr char16_t kPromptEnd = 0xF8FF;
constexpr char16_t kPromptPlaceholder = 0x25CB;

// Linear step from one frame to another, held at the target once the counter reaches the length,
// so a counter that runs past it cannot overshoot. With 20, 33 and counter 5 of 10 the result is
// 26.5.
float blend(float from, float to, int counter, int frames)
{
    const float t = counter >= frames ? 1.0f : static_cast<float>(counter) / static_cast<float>(frames);
    return from + (to - from) * t;
}

// A score text into a 128-unit slot: "SET a - b" or "WIN a - b", always terminated.
void formatScore(char16_t (&out)[TournamentView::kTextUnits], int a, int b, bool sets)
{
    char text[40];
    std::snprintf(text, sizeof text, sets ? "SET %d - %d" : "WIN %d - %d", a, b);
    int i = 0;
    for (; text[i] && i < TournamentView::kTextUnits - 1; ++i) out[i] = static_cast<char16_t>(text[i]);
    out[i] = 0;
}

bool isSpace(char16_t c) { return c == u' ' || c == u'\t' || c == 0x3000 || c == u'\n' || c == u'\r'; }

} // namespace

void tournamentFillPrompt(char16_t (&out)[TournamentView::kTextUnits], const char16_t* message, const char16_t* end,
                          int playerNumber)
{
    char number[12];
    const int digits = std::snprintf(number, sizeof number, "%d", playerNumber);
    int n = 0;
    // The message up to its end tag (or the table's end); the circle becomes the number;
    // the slot keeps its terminator whatever the message's length.
    for (const char16_t* p = message; p && (!end || p < end) && *p && *p != kPromptEnd; ++p) {
        if (*p == kPromptPlaceholder) {
            // The number is copied digit by digit against the same limit as the message, so a
            // number that falls on the end of the slot is cut short rather than written past it.
            // For player 3 the circle becomes the single unit "3".
            for (int d = 0; d < digits && n < TournamentView::kTextUnits - 1; ++d) out[n++] = static_cast<char16_t>(number[d]);
            continue;
        }
        if (n >= TournamentView::kTextUnits - 1) break;
        out[n++] = *p;
    }
    out[n] = 0;
}

// Faces and scores share one numbering: 0 to 7 are the seats, 8 to 11 the first round, 12 and 13
// the second, 14 the final, and 15 and 16 the two sides of the third-place match. Round 2, index 1
// gives 13.
int tournamentMatchPosition(int round, int index)
{
    if (round == 1) return 8 + (index & 3);
    if (round == 2) return 12 + (index & 1);
    return 14;
}

void tournamentLineFrames(int round, float out[3])
{
    const int r = round < 1 ? 1 : (round > 3 ? 3 : round);
    for (int i = 0; i < 3; ++i) out[i] = kRoundFrames[r][i];
}

// [SECTION] Per frame

void TournamentView::update(uint64_t nowMs)
{
    float frames[3];
    tournamentLineFrames(pageRound, frames);
    switch (state) {
    // Loading and building take one update each, and nothing is presented until both are over.
    case kStateLoad:
        layers.load(owner_);
        state = kStateBuild;
        break;
    case kStateBuild:
        layers.build();
        setState(kStateIdle);
        break;
    case kStateBracketIn:
        if (layers.bracketEnded()) setState(kStateIdle);
        break;
    case kStateControllerIn:
        if (layers.controllerEnded()) {
            layers.loopControllerWindow();
            setState(kStateIdle);
        }
        break;
    case kStateChampionIn:
        if (layers.championEnded()) {
            layers.loopChampionPage();
            setState(kStateIdle);
        }
        break;
    case kStateChampionOut:
        if (layers.championEnded() && layers.bannerEnded()) {
            layers.releaseChampionIcon();
            layers.hideBanner();
            layers.hideChampionPage();
            setState(kStateIdle);
        }
        break;
    case kStateCard:
        ++counter;
        // Both participants' lines grow together up to the point where they meet; only then do the
        // versus mark, the highlights and the sound come, followed by the hold.
        for (int k = 0; k < 2; ++k) seatLine[pageSeats[k] & 7] = blend(frames[0], frames[1], counter, kCardFrames);
        if (counter > kCardFrames - 1) {
            layers.playVersus(tournamentMatchPosition(pageRound, pageIndex), "in");
            showHighlights(pageSeats[0] & 7, pageSeats[1] & 7);
            playSe(kSeCursor);
            setState(kStateHold);
        }
        break;
    case kStateHold:
        if (++counter > kHoldFrames - 1) setState(kStateIdle);
        break;
    case kStateResultLines: {
        ++counter;
        // The winner's line goes on from where the card page left it while the loser's drops back
        // to the start of the round. In round 2 the winner runs from 45 to 60 and the loser
        // returns to 33.
        seatLine[pageSeats[pageWinner] & 7] = blend(frames[1], frames[2], counter, kLineFrames);
        seatLine[pageSeats[1 - pageWinner] & 7] = frames[0];
        if (counter >= kLineFrames) {
            const uint8_t at = pageTargets[pageWinner];
            faceShown[at] = 1;
            scoreShown[at] = 1;
            playSe(kSeCursor);
            setState(kStateIdle);
        }
        break;
    }
    case kStateByeLine:
        ++counter;
        // A bye has no card page, so its line covers the whole round in one go, from 0 to 33 in
        // round 1.
        seatLine[pageSeats[0] & 7] = blend(frames[0], frames[2], counter, kLineFrames);
        if (counter > kLineFrames - 1) {
            faceShown[pageTargets[0]] = 1;
            setState(kStateIdle);
        }
        break;
    case kStateControllerClose:
        if (counter < kControllerCloseFrames) ++counter;
        if (counter < kControllerCloseFrames) break;
        // The counter stops at its limit, so this point is reached on every later frame as well.
        // The flag makes the two closing animations start once; the page then waits for both to
        // end before hiding anything.
        if (!controllerClosing) {
            controllerClosing = true;
            layers.closeControllerWindow();
            layers.leaveBanner();
        }
        if (layers.controllerEnded() && layers.bannerEnded()) {
            controllerClosing = false;
            layers.hideControllerWindow();
            layers.hideBanner();
            setState(kStateIdle);
        }
        break;
    case kStateReveal:
        stepReveal();
        break;
    case kStateIdle:
    default:
        break;
    }
    // Every page but the bracket coming in and the growing lines keeps the versus mark going.
    if (!loading() && state != kStateBracketIn && state != kStateResultLines && state != kStateByeLine)
        layers.loopVersusAfterIn();
    if (!loading()) layers.present(*this);
    stepMusic(nowMs);
}

void TournamentView::stepReveal()
{
    if (revealed < revealCount) {
        if (++counter > kRevealFirst - 1) {
            // Setting the counter back by one step rather than to zero makes the first reveal wait
            // kRevealFirst frames and each later one only kRevealStep.
            counter = kRevealFirst - kRevealStep;
            const uint8_t seat = revealSeats[revealed++] & 7;
            badgeCursorShown[seat] = 1;
            if (model_) showSeatCursor(seat, model_->seatEntrant(seat));
            playSe(kSeCursor);
        }
        // On every second frame the seats not yet revealed get another random face. Revealed seats
        // lie below the loop's start, so their real character stays.
        if (++blink > 1) {
            blink = 0;
            for (int i = revealed; i < revealCount; ++i)
                badgeCharacter[revealSeats[i] & 7] = static_cast<uint8_t>(randNext(kNoCharacter));
            // The blink ticks on the frame of the last reveal too, though no face is left to
            // shuffle.
            playSe(kSeCursor);
        }
        return;
    }
    if (++afterReveal > kRevealAfter - 1) setState(kStateIdle);
}

void TournamentView::stepMusic(uint64_t nowMs)
{
    if (!musicTimerOn) return;
    // A clock reading earlier than the start counts as no time passed; the unsigned subtraction
    // would otherwise wrap to a huge value and fire both the sound and the music at once.
    const uint64_t elapsed = nowMs >= musicStart ? nowMs - musicStart : 0;
    if (!musicSeDone && elapsed >= kMusicSeMs) {
        musicSeDone = true;
        playSe(kSeCursor);
    }
    if (elapsed >= kMusicAgainMs) {
        // The champion jingle has played out: the tournament's music comes back on slot 0,
        // started afresh even though the slot still names it.
        musicTimerOn = false;
        ++musicRestarts;
        if (soundSystem) {
            soundSystem->prepareStream(0, kMusicTournament);
            if (!soundIsAttractMuted()) soundSystem->playPrepared(0);
        }
    }
}

// The card, hold and line pages are not ended here: their counter is moved to the end and the next
// update finishes them by the normal path, so faces, highlights and sounds still come. A reveal
// takes two skips, one to uncover the remaining seats and one to cut the wait after them.
void TournamentView::skipAnimation()
{
    switch (state) {
    case kStateCard:
        counter = kCardFrames;
        break;
    case kStateHold:
        counter = kHoldFrames;
        break;
    case kStateResultLines:
    case kStateByeLine:
        counter = kLineFrames;
        break;
    case kStateControllerClose:
        counter = kHoldFrames;
        break;
    case kStateReveal:
        if (revealed < revealCount) {
            while (revealed < revealCount) {
                const uint8_t seat = revealSeats[revealed++] & 7;
                badgeCursorShown[seat] = 1;
                if (model_) showSeatCursor(seat, model_->seatEntrant(seat));
            }
            playSe(kSeCursor);
        } else {
            setState(kStateIdle);
        }
        break;
    default:
        break;
    }
}

// [SECTION] Pages

void TournamentView::startMatchCard(const TournamentModel& model)
{
    // Only the address is kept, and showSeatCursor reads entrants through it later, so the model
    // has to outlive its use by the view.
    model_ = &model;
    pageRound = model.curRound;
    pageIndex = model.curIndex;
    pageSeats[0] = model.participants[0];
    pageSeats[1] = model.participants[1];
    setState(kStateCard);
}

void TournamentView::startThirdPlaceCard(const TournamentModel& model)
{
    model_ = &model;
    thirdPlaceArea = 1;
    // The two sides have no seat lines of their own. Their faces go to positions 15 and 16 and
    // their badges to 8 and 9, behind the eight seats, and the page starts directly at the hold.
    for (int i = 0; i < 2; ++i) {
        const int seat = model.thirdPlaceNode.children[i] & 7;
        const int entrant = model.seatEntrant(seat);
        faceCharacter[15 + i] = model.entrants[entrant & 7].character;
        faceShown[15 + i] = 1;
        badgeEntrant[8 + i] = static_cast<int8_t>(entrant);
        badgeCharacter[8 + i] = model.entrants[entrant & 7].character;
    }
    layers.setThirdPlaceArea(true);
    layers.playVersus(15, "in");
    showHighlights(15, 16);
    playSe(kSeCursor);
    setState(kStateHold);
}

void TournamentView::startControllerWindow(const TournamentModel& model)
{
    model_ = &model;
    hidePrompt();
    int characters[2] = {-1, -1};
    int patterns[2] = {0, 0};
    // A side without a participant keeps character -1. Computer badges follow the eight player
    // badges in runs that grow with the entrant index: entrant 1 has pattern 8, entrant 2 has 9
    // and 10, entrant 3 starts at 11. Entrant 3 with computer number 2 gives 8 + 3 + 2 - 1 = 12.
    for (int k = 0; k < 2 && k < model.participantCount; ++k) {
        const int entrant = model.seatEntrant(model.participants[k] & 7) & 7;
        const TournamentEntrant& e = model.entrants[entrant];
        characters[k] = e.character;
        // A person's badge is its player number; a computer's is numbered within its roster index.
        patterns[k] = e.computerNumber == 0 ? entrant : 8 + entrant * (entrant - 1) / 2 + e.computerNumber - 1;
    }
    const bool third = model.thirdPlaceActive;
    layers.openControllerWindow(model.curRound, model.curIndex, model.countRemainingMatches() < 2, third, characters,
                                patterns);
    playSe(kSeCursor);
    layers.showBanner();
    setState(kStateControllerIn);
}

void TournamentView::askController(int panel, int playerNumber)
{
    // The prompt changes when the panel starts asking (or, without a window, when the
    // number asked for changes).
    const bool asking = layers.askControllerPanel(panel);
    // Lets the caller ask every frame: the text is rebuilt only when the panel has just started
    // asking, no prompt is up, or another player number is wanted.
    if (!asking && promptShown && promptNumber == playerNumber) return;
    promptNumber = playerNumber;
    tournamentFillPrompt(prompt, layers.tableMessage(kMessagePrompt), layers.tableEnd(), playerNumber);
    promptShown = true;
    layers.setPrompt(prompt, true);
}

void TournamentView::hidePrompt()
{
    promptShown = false;
    layers.setPrompt(prompt, false);
}

void TournamentView::setScoreText(int position, int a, int b, bool sets)
{
    if (position < 0 || position >= kPositions) return;
    formatScore(scoreText[position], a, b, sets);
}

void TournamentView::setNodeScore(int position, const BracketNode& node, bool sets)
{
    // The winner's count is put first whichever side won, so shown values of 1 and 3 with side 1
    // winning read "3 - 1".
    const int winner = node.winnerIndex();
    setScoreText(position, node.shown[winner], node.shown[1 - winner], sets);
}

void TournamentView::showWinnerFace(int round, int index, int entrant, const TournamentModel& model)
{
    const int at = tournamentMatchPosition(round, index);
    faceCharacter[at] = model.entrants[entrant & 7].character;
    faceShown[at] = 1;
}

void TournamentView::startResultLines(int round, int index, const uint8_t seats[2], int winner)
{
    pageRound = static_cast<uint8_t>(round);
    pageWinner = static_cast<uint8_t>(winner & 1);
    pageSeats[0] = seats[0];
    pageSeats[1] = seats[1];
    const int at = tournamentMatchPosition(round, index);
    // The winner's target is the match position, where update uncovers face and score when the
    // line arrives; the loser's target is its own seat.
    pageTargets[pageWinner] = static_cast<uint8_t>(at);
    pageTargets[1 - pageWinner] = seats[1 - pageWinner];
    faceShown[at] = 0;  // until the winner's line arrives
    const int loserBadge = seats[1 - pageWinner] & 7;
    badgeLost[loserBadge] = 1;
    setState(kStateResultLines);
}

void TournamentView::showSimulatedResult(TournamentModel& model)
{
    model_ = &model;
    highlightShown = false;
    if (model.thirdPlaceActive) {
        layers.playVersus(15, "out");
        model.state = 20;
        model.frames = 0;
        return;
    }
    BracketNode* node = model.currentNode();
    if (!node) return;
    // The participants are filled in before showDecided, which takes the seats of both sides from
    // the model. Without a current node the method has already returned and the model's state is
    // unchanged.
    model.participantCount = static_cast<uint8_t>(model.matchParticipants(*node, model.participants));
    showDecided(model, *node);
    model.state = 19;
    model.frames = 0;
}

void TournamentView::showDecided(const TournamentModel& model, const BracketNode& node)
{
    const int winner = node.winnerIndex();
    highlightShown = false;
    layers.playVersus(tournamentMatchPosition(node.round, node.index), "out");
    // The order matters: this call shows the winner's face, and startResultLines then hides it
    // until the line arrives. The other way round the face would appear ahead of its line.
    showWinnerFace(node.round, node.index, model.seatEntrant(model.participants[winner & 1]), model);
    startResultLines(node.round, node.index, model.participants, winner);
    setNodeScore(tournamentMatchPosition(node.round, node.index), node, tournamentSetsNeeded() > 1);
}

void TournamentView::showMatchResult(TournamentModel& model)
{
    model_ = &model;
    BracketNode* node = model.currentNode();
    if (!node) return;
    const int count = model.matchParticipants(*node, model.participants);
    model.participantCount = static_cast<uint8_t>(count);
    if (count < 2) {
        // A bye: the single entrant's line runs on to the match position.
        showWinnerFace(node->round, node->index, model.seatEntrant(model.participants[0]), model);
        const int at = tournamentMatchPosition(node->round, node->index);
        pageRound = node->round;
        pageSeats[0] = model.participants[0];
        pageTargets[0] = static_cast<uint8_t>(at);
        faceShown[at] = 0;
        if (!loading()) setState(kStateByeLine);
    } else {
        showDecided(model, *node);
    }
    model.state = 19;
    model.frames = 0;
}

void TournamentView::showThirdPlaceResult(const TournamentModel& model)
{
    const int winner = model.thirdPlaceNode.winnerIndex() & 1;
    // The result stands at the winner's side only, 15 or 16, and both lost marks are written so
    // that an earlier mark on the winner is cleared.
    setNodeScore(15 + winner, model.thirdPlaceNode, tournamentSetsNeeded() > 1);
    scoreShown[15 + winner] = 1;
    for (int i = 0; i < 2; ++i) badgeLost[8 + i] = i == winner ? 0 : 1;
}

void TournamentView::showChampion(int entrant, int character, const char16_t* name, uint64_t nowMs)
{
    championEntrant = static_cast<int8_t>(entrant);
    championCharacter = static_cast<uint8_t>(character);
    // The name without its surrounding blanks, at most 17 units.
    int begin = 0;
    while (name && begin < kNameUnits && name[begin] && isSpace(name[begin])) ++begin;
    // Blanks in front are skipped first, then the rest is measured and trimmed from the back: two
    // blanks, "ABC" and a blank give begin 2 and length 4, cut to 3. The limit counts from the
    // start of the name, leading blanks included. A null or blank name becomes an empty text.
    int length = 0;
    while (name && begin + length < kNameUnits && name[begin + length]) ++length;
    while (length > 0 && isSpace(name[begin + length - 1])) --length;
    for (int i = 0; i < length; ++i) championName[i] = name[begin + i];
    championName[length] = 0;
    // Plays the jingle that championFound prepared on slot 1, so that call has to come first. The
    // timer starts even when nothing is played, and nowMs must come from the same clock as the
    // value given to update.
    if (soundSystem && !soundIsAttractMuted()) soundSystem->playPrepared(1);
    musicTimerOn = true;
    musicSeDone = false;
    musicStart = nowMs;
    layers.showChampionPage(entrant, character, championName);
    layers.showBanner();
    setState(kStateChampionIn);
}

void TournamentView::startChampionOut()
{
    layers.leaveChampionPage();
    layers.leaveBanner();
    setState(kStateChampionOut);
}

// [SECTION] Host

void TournamentView::playSe(int id)
{
    ++seCount;
    soundPlaySe(id);
}

void TournamentView::startBracket(const TournamentModel& model)
{
    model_ = &model;
    for (float& f : seatLine) f = 0.0f;
    layers.playBracket("in");
    arrowsShown = true;
    setState(kStateBracketIn);
}

void TournamentView::showSeatCursor(int seat, int entrant)
{
    const int b = seat & 7;
    badgeEntrant[b] = static_cast<int8_t>(entrant & 7);
    badgeCursorShown[b] = 1;
    if (model_) badgeCharacter[b] = model_->entrants[entrant & 7].character;
}

// An entrant of -1 marks the badge as having no cursor; the seat's face and character are left as
// they are.
void TournamentView::hideSeatCursor(int seat) { badgeEntrant[seat & 7] = -1; }

void TournamentView::setSeatFace(int seat, int character, bool visible)
{
    faceCharacter[seat & 7] = static_cast<uint8_t>(character);
    faceShown[seat & 7] = visible ? 1 : 0;
}

// Gives each listed seat a random face with its cursor hidden, and stepReveal uncovers them in
// list order. The model is not passed in, so the real characters come from the one an earlier page
// stored.
void TournamentView::startComputerReveal(int count, const uint8_t* seats)
{
    revealCount = static_cast<uint8_t>(count < 0 ? 0 : (count > 8 ? 8 : count));
    for (int i = 0; i < revealCount; ++i) {
        revealSeats[i] = seats[i] & 7;
        badgeCharacter[revealSeats[i]] = static_cast<uint8_t>(randNext(kNoCharacter));
        badgeCursorShown[revealSeats[i]] = 0;
    }
    revealed = 0;
    blink = 0;
    afterReveal = 0;
    setState(kStateReveal);
}

void TournamentView::restoreDisplay(const TournamentModel& model)
{
    // The model is stored first because redrawAdvances reaches showSeatCursor, which reads
    // characters through it. The third-place area is set last because redrawBracket decides
    // whether it is shown.
    model_ = &model;
    redrawBracket(model);
    redrawAdvances(model);
    layers.playBracket("loop");
    layers.setThirdPlaceArea(thirdPlaceArea != 0);
}

namespace {

// Whether a match was decided before the current one (the bracket is walked round by round).
bool decidedBefore(const TournamentModel& model, const BracketNode& n)
{
    // With round 2, index 0 as the current match, all matches of round 1 count as decided and none
    // of round 2.
    return n.kind == BracketNode::kMatch &&
           (n.round < model.curRound || (n.round == model.curRound && n.index < model.curIndex));
}

} // namespace

void TournamentView::redrawBracket(const TournamentModel& model)
{
    const bool sets = tournamentSetsNeeded() > 1;
    for (const BracketNode& n : model.nodes) {
        if (!decidedBefore(model, n)) continue;
        if (const BracketNode* leaf = model.resolveNode(&n)) showWinnerFace(n.round, n.index, leaf->children[0], model);
        uint8_t seats[TournamentModel::kParticipants];
        // A bye shows the face that moved on but gets no score text, as there was no opponent.
        if (model.matchParticipants(n, seats) < 2) continue;
        const int at = tournamentMatchPosition(n.round, n.index);
        setNodeScore(at, n, sets);
        scoreShown[at] = 1;
    }
    thirdPlaceArea = 0;
    if (!model.thirdPlaceOption || !(model.thirdPlaceActive || model.thirdPlaceDone)) return;
    thirdPlaceArea = 1;
    const BracketNode& third = model.thirdPlaceNode;
    for (int i = 0; i < 2; ++i) {
        const int entrant = model.seatEntrant(third.children[i] & 7) & 7;
        faceCharacter[15 + i] = model.entrants[entrant].character;
        faceShown[15 + i] = 1;
        badgeEntrant[8 + i] = static_cast<int8_t>(entrant);
        badgeCharacter[8 + i] = model.entrants[entrant].character;
    }
    if (model.thirdPlaceDone) {
        const int winner = third.winnerIndex();
        setNodeScore(15 + winner, third, sets);
        scoreShown[15 + winner] = 1;
        badgeLost[8 + (1 - winner)] = 1;
    }
}

void TournamentView::redrawAdvances(const TournamentModel& model)
{
    static constexpr float kReached[4] = {0.0f, 33.0f, 60.0f, 100.0f};
    for (int seat = 0; seat < model.entrantCount && seat < TournamentModel::kSeats; ++seat) {
        const BracketNode* at = model.find(0, seat);
        if (!at || at->kind != BracketNode::kLeaf) continue;
        showSeatCursor(seat, model.seatEntrant(seat));
        bool lost = false;
        // Climbs from the seat's leaf through the decided matches for as long as the seat's side
        // won. A seat that won round 1 and lost round 2 stops at its round 1 node, so its line
        // stands at 33 and its badge is marked lost. An undecided match also ends the climb,
        // without the mark.
        for (;;) {
            const BracketNode* parent = model.find(at->round + 1, at->parent);
            if (!parent || !decidedBefore(model, *parent)) break;
            if (parent->children[parent->winnerIndex()] != at->index) {
                lost = true;
                break;
            }
            at = parent;
        }
        seatLine[seat] = kReached[at->round < 4 ? at->round : 3];
        badgeLost[seat] = lost ? 1 : 0;
    }
}

void TournamentView::championFound(int entrant, int character)
{
    championEntrant = static_cast<int8_t>(entrant);
    championCharacter = static_cast<uint8_t>(character);
    layers.requestChampionIcon(character);
    // The tournament's music ends with the final; the champion page starts the jingle.
    if (soundSystem) {
        // The jingle is only prepared here, on slot 1; it starts when showChampion opens the
        // champion page.
        soundSystem->prepareStream(1, kMusicChampion);
        soundSystem->stopAllStreams();
    }
}

void TournamentView::showHighlights(int first, int second)
{
    highlightTargets[0] = static_cast<uint8_t>(first);
    highlightTargets[1] = static_cast<uint8_t>(second);
    highlightShown = true;
}

// [SECTION] Pause window

void TournamentView::openPause(int cursor)
{
    pauseShown = true;
    pauseCursor = static_cast<uint8_t>(cursor & 1);
    layers.openPause(cursor & 1);
}

void TournamentView::movePause(int from, int to)
{
    pauseCursor = static_cast<uint8_t>(to & 1);
    layers.movePause(from, to);
}

void TournamentView::pressPause(int cursor) { layers.pressPause(cursor); }

bool TournamentView::pausePanelEnded(int cursor) const { return layers.pausePanelEnded(cursor); }

void TournamentView::closePause(int cursor)
{
    // The shown flag drops at once, while the layers are left to close the window for the chosen
    // option.
    pauseShown = false;
    layers.closePause(cursor);
}

void TournamentView::leaveForScene(int scene)
{
    if (owner_) owner_->handOff(scene);
}
