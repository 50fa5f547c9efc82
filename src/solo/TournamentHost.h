#pragma once

#include <cstdint>

class TournamentModel;

// What the tournament's model asks of the scene that holds it: the bracket screen's pages,
// sound effects and the change of scene. The bracket screen and the scene task are built on
// it; tools and tests run the model with the null form, whose screen is always idle.
class TournamentHost {
public:
    virtual ~TournamentHost() = default;

    // Whether the screen runs no animation; seating and the controller choice wait for it.
    virtual bool viewIdle() { return true; }
    // Play a sound effect.
    virtual void playSe(int) {}
    // Show the empty bracket and open the seating page (the model is built).
    virtual void startBracket(const TournamentModel&) {}
    // Put the badge of an entrant on a seat as the seating cursor, or take it off a seat.
    virtual void showSeatCursor(int /*seat*/, int /*entrant*/) {}
    virtual void hideSeatCursor(int /*seat*/) {}
    // Show or hide the character face on a seat.
    virtual void setSeatFace(int /*seat*/, int /*character*/, bool /*visible*/) {}
    // Show or hide the seating arrows, and put them at a seat with either direction open.
    virtual void showEntryArrows(bool) {}
    virtual void placeEntryArrows(int /*seat*/, bool /*leftOpen*/, bool /*rightOpen*/) {}
    // The caption of the button guide.
    virtual void setGuideCaption(int) {}
    // The caption that hides the bar's menu layer: the bracket's pages between the seating
    // and the champion show no guide.
    static constexpr int kGuideCaptionNone = 27;
    // Reveal the computer entrants seated on a list of seats, one after the other.
    virtual void startComputerReveal(int /*count*/, const uint8_t* /*seats*/) {}
    // The controller window: a panel asks its participant (player number from 1) to take a
    // controller; a panel took one; a panel gives its turn back to an earlier panel.
    virtual void askController(int /*panel*/, int /*playerNumber*/) {}
    virtual void controllerTaken(int /*panel*/) {}
    virtual void controllerGivenBack(int /*fromPanel*/, int /*toPanel*/) {}
    // Hide the window's prompt; close the window once every participant has a controller.
    virtual void hidePrompt() {}
    virtual void closeControllerWindow() {}
    // Draw the decided part of the bracket and the seats again after a resume.
    virtual void restoreDisplay(const TournamentModel&) {}
    // The final is decided: the champion's roster entry and character.
    virtual void championFound(int /*entrant*/, int /*character*/) {}
    // Hand the tournament to another scene (fade to white, music streams stopped).
    virtual void leaveForScene(int) {}
};

// The host of a headless tournament: no screen, no sound, no scene change.
class NullTournamentHost final : public TournamentHost {};
