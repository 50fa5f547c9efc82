#pragma once

// The base of every object the network manager keeps for a connection (authentication,
// matching, ranking, data store). The manager starts its objects one after another, updates
// them once a frame while they are registered and stops them from the last to the first,
// each step waiting until the object reports that it is no longer busy.

class NetworkResult;

class NetworkObject {
public:
    virtual ~NetworkObject() = default;

    // True while a started operation has not finished.
    virtual bool isBusy() { return false; }
    // The outcome of the last finished operation.
    virtual bool isSucceeded() { return true; }
    // Begin the object's work (the connection is starting).
    virtual void start() {}
    // Begin the object's shut-down (the connection is stopping).
    virtual void stop() {}
    // One step, once a frame while the object is registered.
    virtual void update() {}

    // The manager's result queue, set when the object is registered.
    NetworkResult* results = nullptr;
};
