#include "lobby/InternetMenuStatics.h"

int32_t clubRuleFamily = 1;
uint8_t roomSettingsSaved = 0;

uint8_t leagueRuleClassic = 1;
uint8_t leagueRuleBlaze = 0;
int32_t leagueRuleMask = 1;
