#include "lobby/InternetMenuStatics.h"

uint8_t leagueRuleClassic = 1;
uint8_t leagueRuleBlaze = 0;
int32_t leagueRuleMask = 1;

int32_t savedPeople = 0;
int32_t savedRoomTag = 0;
int32_t savedPanel = 0;
RoomRecord createdRoomRecord = {};
