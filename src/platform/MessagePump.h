#pragma once

// The window's event pump and the quit message.
//
// SDL_QUIT (the window was closed), SIGINT and SIGTERM all post the same quit message; the
// frame loop ends when the pump reports it. Every other event is offered to the handlers
// that other platform layers registered (the cabinet input reads keys and pads this way).
// Events are pumped on the main thread only.

union SDL_Event;

// A handler of window events; every registered handler sees every event.
using PlatformEventHandler = void (*)(const SDL_Event& event, void* user);

constexpr int kMaxEventHandlers = 4;

// Register a handler (each pair once); false when all slots are taken.
bool platformAddEventHandler(PlatformEventHandler handler, void* user);
// Remove a registered handler; nothing when it is not registered.
void platformRemoveEventHandler(PlatformEventHandler handler, void* user);

// Take every waiting event: handlers see each one in registration order. Returns false as
// soon as the quit message is found (the events behind it stay queued), true otherwise.
bool platformPumpMessages();

// Post the quit message (what closing the window does). Safe from any thread.
void platformPostQuit();
// Whether the quit message has been posted.
bool platformQuitPosted();
// Forget a posted quit message (start-up of a new run; tests).
void platformClearQuit();

// SIGINT and SIGTERM post the quit message from now on.
void platformInstallQuitSignals();
// Give SIGINT and SIGTERM their previous handlers back.
void platformRemoveQuitSignals();
