/*
 * Compares record names, testing for null first because strcmp() needs real strings.
 */
#include "graphic/Flitmark/Records.h"

#include <cstring>

namespace Flitmark::rec {

bool sameName(const char* a, const char* b)
{
    return a && b && std::strcmp(a, b) == 0;
}

} // namespace Flitmark::rec
