#pragma once

#include <cstdint>

// A replay as a whole, as the broadcast station shows it: posting date and time, tags, rule
// and style. Every field starts cleared; the station screen fills it.
class OwnerData {
public:
    static constexpr int kTextUnits = 20;

    OwnerData() = default;
    virtual ~OwnerData() = default;

    virtual int getStyle2() const { return style2; }
    virtual void setStyle2(int value) { style2 = value; }
    virtual int getValue() const { return value; }
    virtual void setValue(int v) { value = v; }
    virtual int isBlazeRule() const { return blazeRule; }
    virtual void setBlazeRule(int v) { blazeRule = v; }
    virtual int getStyle() const { return style; }
    virtual void setStyle(int v) { style = v; }
    virtual uint8_t getFlag() const { return flag; }
    virtual void setFlag(uint8_t v) { flag = v; }
    virtual const char16_t* getDateText() const { return dateText; }
    virtual void setDateText(const char16_t* text, int length);
    virtual const char16_t* getTimeText() const { return timeText; }
    virtual void setTimeText(const char16_t* text, int length);
    // Tags 0 and 1; any other index reads -1 (none) and is not written.
    virtual int getTag(uint8_t index) const { return index < 2 ? tags[index] : -1; }
    virtual void setTag(int v, uint8_t index)
    {
        if (index < 2) tags[index] = v;
    }

    // Written directly by the station screen.
    char16_t posterName[kTextUnits] = {};
    uint8_t playerCount = 0;
    uint8_t hasComputer = 0;
    uint8_t sceneKind4 = 0;

private:
    char16_t dateText[kTextUnits] = {};
    char16_t timeText[kTextUnits] = {};
    uint8_t flag = 0;
    int tags[2] = {};
    int style2 = 0;
    int value = 0;
    int blazeRule = 0;
    int style = 0;
};
