/*
 * Turns window events and termination signals into one sticky quit flag and hands the other events
 * to a small fixed table of handlers. An SDL_QUIT event and a caught signal both set quitPosted,
 * and platformPumpMessages returns false from then on until platformClearQuit resets it. The
 * handler table has no lock, so it belongs to the pumping thread; quitPosted is atomic because
 * signal handlers and other threads write it.
 */
#include "platform/MessagePump.h"

#include <SDL.h>

#include <atomic>
#include <csignal>

namespace {

// A null handler marks the slot as free.
struct HandlerSlot {
    PlatformEventHandler handler = nullptr;
    void* user = nullptr;
};

struct PumpState {
    HandlerSlot handlers[kMaxEventHandlers];
    bool signalsInstalled = false;
    struct sigaction previousInt {};
    struct sigaction previousTerm {};
};

PumpState pump;

// Written by signal handlers: a lock-free atomic is async-signal-safe.
std::atomic<int> quitPosted{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void onQuitSignal(int)
{
    quitPosted.store(1, std::memory_order_relaxed);
}

} // namespace

bool platformAddEventHandler(PlatformEventHandler handler, void* user)
{
    if (!handler) return false;
    // Every slot is searched before a free one is taken: a removal leaves a hole, and the same
    // pair may sit behind it.
    for (HandlerSlot& slot : pump.handlers)
        if (slot.handler == handler && slot.user == user) return true;
    for (HandlerSlot& slot : pump.handlers) {
        if (!slot.handler) {
            slot.handler = handler;
            slot.user = user;
            return true;
        }
    }
    return false;
}

void platformRemoveEventHandler(PlatformEventHandler handler, void* user)
{
    for (HandlerSlot& slot : pump.handlers) {
        // Cleared in place without shifting the others, so a handler may remove itself while
        // platformPumpMessages walks the table.
        if (slot.handler == handler && slot.user == user) slot = HandlerSlot{};
    }
}

bool platformPumpMessages()
{
    if (quitPosted.load(std::memory_order_relaxed)) return false;
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return true;

    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) {
            platformPostQuit();
            return false;
        }
        for (const HandlerSlot& slot : pump.handlers) {
            if (slot.handler) slot.handler(event, slot.user);
        }
        // A signal that arrived while events were handled ends the loop as well.
        if (quitPosted.load(std::memory_order_relaxed)) return false;
    }
    return true;
}

void platformPostQuit()
{
    quitPosted.store(1, std::memory_order_relaxed);
}

bool platformQuitPosted()
{
    return quitPosted.load(std::memory_order_relaxed) != 0;
}

void platformClearQuit()
{
    quitPosted.store(0, std::memory_order_relaxed);
}

void platformInstallQuitSignals()
{
    // A second install would save onQuitSignal itself as the previous handler, and the original
    // could no longer be restored.
    if (pump.signalsInstalled) return;
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &pump.previousInt);
    sigaction(SIGTERM, &action, &pump.previousTerm);
    pump.signalsInstalled = true;
}

void platformRemoveQuitSignals()
{
    if (!pump.signalsInstalled) return;
    sigaction(SIGINT, &pump.previousInt, nullptr);
    sigaction(SIGTERM, &pump.previousTerm, nullptr);
    pump.signalsInstalled = false;
}
