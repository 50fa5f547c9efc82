/*
 * Defines the program-wide queue state and reports it busy at the first nonzero mark.
 */
#include "menu/SharedRequestQueue.h"

SharedRequestQueue sharedRequestQueue;

bool requestQueueIsBusy()
{
    for (uint8_t entry : sharedRequestQueue.busy)
        if (entry) return true;
    return false;
}
