/*
 * Defines the single shared copy of the flag, initially clear.
 */
#include "setup/RuleResetRequest.h"

uint8_t ruleResetRequest = 0;
