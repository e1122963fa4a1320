// heraldn --check: reads the board as a run would, with the run's own code, and says
// every error that would stop tonight's run, every warning, and what the run would
// do, changing nothing anywhere.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/board_prediction.h"
#include "support/report/run_error.h"

namespace heraldn {

// What a check finds: every error that would stop a run, what the run would do, and
// the board as the run would read it. Its warnings are gathered (TakeWarnings).
struct BoardJudgement {
  ErrorCollector errors;
  std::vector<std::string> summary;
  BoardPrediction prediction;
};
// Reads the board with the run's code and changes nothing; item, when given, sees
// each item the ANSI bulletin would hold and its bytes there. In the board, with the
// lock held.
BoardJudgement JudgeBoard(const std::function<void(const NewsItemRecord&, const Text&)>& item);

// Writes the findings and the summary through out (standard output in the program).
// Gives 0 when no error was found, 1 when one was, 75 when another run held the
// board for waitSeconds. quiet leaves the warnings out.
int CheckBoard(int waitSeconds, bool quiet, const std::function<void(std::string_view)>& out);

}  // namespace heraldn
