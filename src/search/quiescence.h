// The quiescence search: beyond the nominal depth, captures are played out until the static evaluation
// can be trusted.
#pragma once

#include "search/steps.h"

namespace ostrelin {

// `qsDepth` is 0 at first, where quiet checks are tried as well, and negative further down.
template <NodeType type>
int searchQuiescence(SearchVariation& variation, int alpha, int beta, int qsDepth, PrincipalVariation& line);

}  // namespace ostrelin
