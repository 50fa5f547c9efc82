#pragma once

#include "online/ReplayFormat.h"

#include <cstdint>

// One player of a replay, as the replay screens show it.
class PlayerData {
public:
    static constexpr int kNameUnits = 18;

    PlayerData() = default;
    virtual ~PlayerData() = default;

    virtual bool isValid() const { return valid != 0; }
    virtual void setValid(uint8_t value) { valid = value; }
    virtual bool isComputer() const { return computer != 0; }
    virtual void setComputer(uint8_t value) { computer = value; }
    virtual const char16_t* getName() const { return name; }
    // At most 17 characters.
    virtual void setName(const char16_t* text, int length);
    virtual int getTeam() const { return team; }
    virtual void setTeam(int value) { team = value; }
    virtual int getReserved() const { return reserved; }
    virtual void setReserved(int value) { reserved = value; }
    virtual int getCharacter() const { return character; }
    virtual void setCharacter(int value) { character = value; }
    virtual uint8_t getSlot() const { return slot; }
    virtual void setSlot(uint8_t value) { slot = value; }
    virtual uint8_t getComLevel() const { return comLevel; }
    virtual void setComLevel(uint8_t value) { comLevel = value; }
    // From a replay header's player block. Team bytes 0-4 map to no team (4) and teams 0-3,
    // character ids 0-23 are taken; any other value leaves its field as it was.
    virtual void fillFromRecord(const Nubi::Replay::ReplayPlayerBlock& block);

private:
    uint8_t valid = 0;
    uint8_t computer = 0;
    char16_t name[kNameUnits] = {};
    int team = -1;
    int reserved = -1;
    int character = -1;
    uint8_t slot = 0;
    uint8_t comLevel = 0;
};
