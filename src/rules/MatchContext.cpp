/*
 * Holds the one pointer through which the rules engine finds its match.
 */
#include "rules/MatchContext.h"

namespace Nubi {

namespace detail {
MatchContext* liveMatchContext = nullptr;
} // namespace detail

void setMatchContext(MatchContext* context) { detail::liveMatchContext = context; }

} // namespace Nubi
