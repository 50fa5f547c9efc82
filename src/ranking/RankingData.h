/*
 * Holds plain display data for one list row behind virtual accessors, copying texts in and handing
 * out pointers to its own arrays.
 */
#pragma once

#include <cstdint>

// One row of the broadcast station's list: three texts and two flags, all cleared at first.
class RankingData {
public:
    static constexpr int kTextUnits = 20;

    RankingData() = default;
    virtual ~RankingData() = default;

    // Points into the row itself, so it lasts as long as the row and shows whatever the next
    // setText1 writes.
    virtual const char16_t* getText1() const { return text1; }
    virtual void setText1(const char16_t* text, int length);
    virtual const char16_t* getText2() const { return text2; }
    virtual void setText2(const char16_t* text, int length);
    virtual const char16_t* getText3() const { return text3; }
    virtual void setText3(const char16_t* text, int length);
    virtual uint8_t getFlag1() const { return flag1; }
    virtual void setFlag1(uint8_t value) { flag1 = value; }
    virtual uint8_t getShown() const { return shown; }
    virtual void setShown(uint8_t value) { shown = value; }

private:
    char16_t text1[kTextUnits] = {};
    char16_t text2[kTextUnits] = {};
    char16_t text3[kTextUnits] = {};
    uint8_t flag1 = 0;
    uint8_t shown = 0;
};
