#pragma once

#include <cstdint>

// One ranked player as a rate-ranking row or panel shows him: name, rank, rating, league and
// the two ranking places as texts (at most 19 units each), character, home region, league
// mark, league, rank and icon code. Character -1 marks an empty row.
class RateUserData {
public:
    static constexpr int kTextUnits = 20;

    RateUserData() = default;
    virtual ~RateUserData() = default;

    virtual const char16_t* getName() const { return name; }
    virtual void setName(const char16_t* text, int length);
    virtual void setName(const char16_t* text);
    virtual int getCharacter() const { return character; }
    // Ids 24 and 25 show as characters 2 and 6; any other id of 24 or more as character 0.
    virtual void setCharacter(int value);
    virtual const char16_t* getDanText() const { return danText; }
    virtual void setDanText(const char16_t* text, int length);
    virtual void setDanText(const char16_t* text);
    virtual const char16_t* getRatingText() const { return ratingText; }
    virtual void setRatingText(const char16_t* text, int length);
    virtual void setRatingText(const char16_t* text);
    virtual int getHometown() const { return hometown; }
    virtual void setHometown(int value) { hometown = value; }
    virtual const char16_t* getLeagueText() const { return leagueText; }
    virtual void setLeagueText(const char16_t* text, int length);
    virtual void setLeagueText(const char16_t* text);
    virtual const char16_t* getRegionalRankText() const { return regionalRankText; }
    virtual void setRegionalRankText(const char16_t* text, int length);
    virtual void setRegionalRankText(const char16_t* text);
    virtual const char16_t* getNationalRankText() const { return nationalRankText; }
    virtual void setNationalRankText(const char16_t* text, int length);
    virtual void setNationalRankText(const char16_t* text);
    virtual bool hasLeagueMark() const { return leagueMark != 0; }
    virtual void setLeagueMark(uint8_t value) { leagueMark = value; }

    // Read and written by the screens directly.
    uint8_t leagueMarkType = 0;  // 0-5
    int league = 0;              // the affiliation, 0 none, 1-15
    int rank = 0;                // the dan, 0 none
    uint8_t iconCode[3] = {};    // character picture, background, frame

private:
    char16_t name[kTextUnits] = {};
    char16_t danText[kTextUnits] = {};
    char16_t ratingText[kTextUnits] = {};
    char16_t leagueText[kTextUnits] = {};
    char16_t regionalRankText[kTextUnits] = {};
    char16_t nationalRankText[kTextUnits] = {};
    int character = -1;
    int hometown = 0;
    uint8_t leagueMark = 0;
};
