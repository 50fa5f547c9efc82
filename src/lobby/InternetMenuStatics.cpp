/*
 * Holds the lobby's shared choices and derives the league's flags from one code.
 */
#include "lobby/InternetMenuStatics.h"

uint8_t leagueRuleClassic = 1;
uint8_t leagueRuleBlaze = 0;
int32_t leagueRuleMask = 1;

void leagueRuleApply(int32_t ruleCode)
{
    const int32_t code = ruleCode >= 0 && ruleCode <= 2 ? ruleCode : 0;
    leagueRuleClassic = code != 2 ? 1 : 0;
    leagueRuleBlaze = code != 1 ? 1 : 0;
    // With code 2 a mask of 5 becomes 6.
    leagueRuleMask = (leagueRuleMask & ~3) | (leagueRuleClassic ? 1 : 0) | (leagueRuleBlaze ? 2 : 0);
}

int32_t savedPeople = 0;
int32_t savedRoomTag = 0;
int32_t savedPanel = 0;
RoomRecord createdRoomRecord = {};
