/*
 * Keeps a list of watched layers and calls their listeners after the scene has advanced. Each
 * entry can sit in two chains: the player's doubly linked list, which owns it, and the listener's
 * single chain, which lets a dying listener clear itself from its entries. Entries removed during
 * the calls are only marked, and updateScene frees them once the walk is over.
 */
#include "presentation/FlitmarkScenePlayerCallbackable.h"

#include "graphic/Flitmark/Layer.h"

#include <utility>

namespace FlitmarkMotionCallback {

struct WatchEntry {
    uint32_t identifier = 0;
    Flitmark::LayerHandle layer;
    CallbackListenerBase* listener = nullptr;
    WatchEntry* previous = nullptr;
    WatchEntry* next = nullptr;
    // The listener's own chain of the entries that name it.
    WatchEntry* listenerNext = nullptr;
    // Starts false, so a layer that had already ended when it was added is still reported at the
    // next update that finds it unpaused.
    bool lastEnded = false;
    bool everyFrame = false;
    bool removed = false;
};

namespace {

void attachToListener(WatchEntry* entry, CallbackListenerBase* listener)
{
    entry->listener = listener;
    if (!listener) return;
    entry->listenerNext = listener->watches;
    listener->watches = entry;
}

void detachFromListener(WatchEntry* entry)
{
    CallbackListenerBase* listener = entry->listener;
    entry->listener = nullptr;
    if (!listener) return;
    // Walking by link rather than by entry lets the first entry be unhooked like any other.
    for (WatchEntry** link = &listener->watches; *link; link = &(*link)->listenerNext) {
        if (*link == entry) {
            *link = entry->listenerNext;
            break;
        }
    }
    entry->listenerNext = nullptr;
}

} // namespace

CallbackListenerBase::~CallbackListenerBase()
{
    // The entries stay with their players but call nobody from now on.
    for (WatchEntry* e = watches; e;) {
        WatchEntry* next = e->listenerNext;
        e->listener = nullptr;
        e->listenerNext = nullptr;
        e = next;
    }
    watches = nullptr;
}

} // namespace FlitmarkMotionCallback

using FlitmarkMotionCallback::WatchEntry;
using FlitmarkMotionCallback::attachToListener;
using FlitmarkMotionCallback::detachFromListener;

FlitmarkScenePlayerCallbackable::~FlitmarkScenePlayerCallbackable()
{
    while (first_) unlinkAndFree(first_);
}

// Must not run while updateScene walks the list, since the walk still reads the entry's next.
void FlitmarkScenePlayerCallbackable::unlinkAndFree(WatchEntry* entry)
{
    detachFromListener(entry);
    if (entry->previous) entry->previous->next = entry->next;
    else first_ = entry->next;
    if (entry->next) entry->next->previous = entry->previous;
    else last_ = entry->previous;
    --count_;
    delete entry;
}

void FlitmarkScenePlayerCallbackable::addWatch(uint32_t identifier, Flitmark::LayerHandle& layer,
                                               FlitmarkMotionCallback::CallbackListenerBase* listener, bool everyFrame)
{
    Flitmark::LayerHandle taken = std::move(layer);
    if (!taken) return;
    for (WatchEntry* e = first_; e; e = e->next) {
        // An entry marked as removed is no match: adding its layer again during a callback makes a
        // new entry at the tail, which the same walk still reaches.
        if (!e->removed && e->layer.get() == taken.get()) {
            detachFromListener(e);
            attachToListener(e, listener);
            return;
        }
    }
    auto* entry = new WatchEntry;
    if (!entry) return;
    entry->identifier = identifier;
    entry->layer = std::move(taken);
    entry->everyFrame = everyFrame;
    attachToListener(entry, listener);
    entry->previous = last_;
    if (last_) last_->next = entry;
    else first_ = entry;
    last_ = entry;
    ++count_;
}

void FlitmarkScenePlayerCallbackable::removeWatch(Flitmark::LayerHandle& layer, FlitmarkMotionCallback::CallbackListenerBase* listener)
{
    Flitmark::LayerHandle taken = std::move(layer);
    if (!taken) return;
    for (WatchEntry* e = first_; e; e = e->next) {
        if (e->removed || e->layer.get() != taken.get()) continue;
        if (e->listener != listener) return;
        // A listener may remove its watch from inside its callback. The mark keeps the links whole
        // for the walk, and count_ still includes the entry until the sweep.
        if (walking_) {
            detachFromListener(e);
            e->removed = true;
            removedDuringWalk_ = true;
        } else {
            unlinkAndFree(e);
        }
        return;
    }
}

void FlitmarkScenePlayerCallbackable::updateScene()
{
    FlitmarkScenePlayer::updateScene();
    // A listener that calls updateScene advances the scene again but starts no second round of
    // calls.
    if (!first_ || walking_) return;
    walking_ = true;
    for (WatchEntry* e = first_; e; e = e->next) {
        if (e->removed) continue;
        Flitmark::Layer* layer = e->layer.get();
        if (!layer || layer->paused) continue;
        const bool ended = layer->ended();
        const bool wasEnded = e->lastEnded;
        e->lastEnded = ended;
        // When ended reads false, true, true, false, true over five updates, the listener is
        // called at the second and fifth; everyFrame adds the first and fourth.
        const bool call = (ended && !wasEnded) || (e->everyFrame && !ended);
        if (call && e->listener) e->listener->onMotionCallback(e->identifier, Flitmark::LayerHandle(layer));
    }
    walking_ = false;
    if (removedDuringWalk_) {
        removedDuringWalk_ = false;
        for (WatchEntry* e = first_; e;) {
            WatchEntry* next = e->next;
            if (e->removed) unlinkAndFree(e);
            e = next;
        }
    }
}
