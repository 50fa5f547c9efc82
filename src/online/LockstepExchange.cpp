/*
 * Defines the global pointer to the installed exchange, null at start-up.
 */
#include "online/LockstepExchange.h"

LockstepExchange* lockstepExchange = nullptr;
