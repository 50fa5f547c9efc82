#pragma once

#include <cstdint>

class PlayerData;
struct ReplayListEntry;

// A posted (or local) replay as the replay posting screen and the my-data replay tab list it.
// Fields a fill does not write start cleared.
class ReplayToukouData {
public:
    static constexpr int kPlayers = 4;
    static constexpr int kPosterUnits = 17;
    static constexpr int kDateUnits = 20;

    ReplayToukouData();
    virtual ~ReplayToukouData();
    ReplayToukouData(const ReplayToukouData&) = delete;
    ReplayToukouData& operator=(const ReplayToukouData&) = delete;

    // Null for an index outside 0-3.
    virtual PlayerData* getPlayer(int index) const;
    virtual int isBlazeRule() const { return blazeRule; }
    virtual void setBlazeRule(int value) { blazeRule = value; }
    // 0-5: the logo and thumbnail kind of the replay screens.
    virtual int getStyle() const { return style; }
    virtual void setStyle(int value) { style = value; }
    virtual int getTagA() const { return tagA; }
    virtual int getTagB() const { return tagB; }
    virtual void setTagA(int value) { tagA = value; }
    virtual void setTagB(int value) { tagB = value; }
    // 0 one player, 1 two, 2 two of whom the second is a computer player, 3 three, 4 four.
    virtual int getLayout() const { return layout; }
    virtual void setLayout(int value) { layout = value; }
    virtual const char16_t* getRecordedDate() const { return recordedDate; }
    virtual void setRecordedDate(const char16_t* text, int length);
    virtual uint8_t getRecordedHour() const { return recordedHour; }
    virtual uint8_t getRecordedMinute() const { return recordedMinute; }
    virtual const char16_t* getPostedDate() const { return postedDate; }
    virtual uint8_t getPostedHour() const { return postedHour; }
    virtual uint8_t getPostedMinute() const { return postedMinute; }
    virtual bool isNew() const { return isNewFlag != 0; }
    virtual void setNew(uint8_t value) { isNewFlag = value; }
    virtual bool isFilled() const { return filled != 0; }
    virtual void setFilled(uint8_t value) { filled = value; }
    virtual bool hasComputer() const { return computer != 0; }
    virtual void setHasComputer(uint8_t value) { computer = value; }
    virtual bool isKept() const { return kept != 0; }
    virtual void setKept(uint8_t value) { kept = value; }
    // Whether player k (taken modulo 32) carries the result mark; false for k of 8 or more.
    virtual bool testPlayerMark(const int* k) const;
    virtual void setPlayerMarks(const uint8_t* marks) { playerMarks = marks ? *marks : 0; }
    virtual int getMinutes() const { return minutes; }
    virtual int getSeconds() const { return seconds; }
    virtual void setDuration(const unsigned* totalSeconds);
    // Copy min(n, 17) characters out or in (no terminator); the number copied.
    virtual int getPosterName(char16_t* destination, int n) const;
    virtual int setPosterName(const char16_t* source, int n);
    // Per-player slot and computer level; an index outside 0-3 reads 0 and is not written.
    virtual uint8_t getPlayerSlot(int index) const;
    virtual void setPlayerSlot(int index, uint8_t value);
    virtual uint8_t getPlayerComLevel(int index) const;
    virtual void setPlayerComLevel(int index, uint8_t value);
    // From a list entry (see the source for what is taken and what is left to the caller).
    virtual void fillFromRecord(const ReplayListEntry& entry);

private:
    PlayerData* players[kPlayers] = {};
    int blazeRule = 0;
    int style = 0;
    int tagA = -1;
    int tagB = -1;
    int layout = 0;
    char16_t posterName[kPosterUnits] = {};
    char16_t recordedDate[kDateUnits] = {};
    uint8_t recordedHour = 0;
    uint8_t recordedMinute = 0;
    char16_t postedDate[kDateUnits] = {};
    uint8_t postedHour = 0;
    uint8_t postedMinute = 0;
    uint8_t isNewFlag = 0;
    uint8_t filled = 0;
    uint8_t computer = 0;
    uint8_t kept = 0;
    uint8_t playerMarks = 0;
    int minutes = 0;
    int seconds = 0;
    uint8_t slots[kPlayers] = {};
    uint8_t comLevels[kPlayers] = {};
};
