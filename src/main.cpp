// Process entry. Until the window and frame loop land, the game only runs its core start-up.
#include "runtime/Random.h"

int main()
{
    randSeed(0);
    return 0;
}
