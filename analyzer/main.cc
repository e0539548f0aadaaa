// wealthrank: ranks the players and corporations of a game by estimated
// wealth. Run in the game's directory; arguments are ignored.

#include "analyzer/analyzer_run.h"

int main() { return wealth::RunAnalyzer(); }
