#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace zal::cli {

// zalvenn-cli simulate WORKBOOK --model NAME [--days D] [--warmup D] [--replications N]
// [--seed S] [--threads N] [--mttr MIN] [--cv X] [--buffer N|unlimited] [--buffer-plan SLOTS]:
// the model's line simulated with its stored dynamics parameters (the three value options
// replace them for this run only) and the results as one JSON object. Nothing is written to
// the workbook.
int cmd_simulate(const std::vector<std::string>& args, std::ostream& out);

} // namespace zal::cli
