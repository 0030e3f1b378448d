// The "info" lines that tell the front end what a search is doing, and its answer, "bestmove".
#pragma once

#include <string>

#include "search/search_variation.h"

namespace ostrelin {

// The search's event handler; it runs in search thread 0 and takes the output mutex itself.
void reportSearchEvent(SearchEvent event, const SearchVariation& variation);

// The last principal variation and, when the search found a legal move, the answer with the reply
// it expects. The caller holds the output mutex.
void reportBestMove();

// "cp 35", "mate 2", "mate -1".
std::string formatUciScore(int value);

}  // namespace ostrelin
