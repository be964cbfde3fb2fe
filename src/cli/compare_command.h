#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace zal::cli {

// zalvenn-cli compare WORKBOOK [--base NAME] [--days D] [--demand PCS] [--csv OUT] [--pdf OUT]:
// every model of the workbook computed as stored, in the Compare Models window's order, as
// {"base": NAME, "models": [...]}; --csv and --pdf also write the window's exports.
int cmd_compare(const std::vector<std::string>& args, std::ostream& out);

} // namespace zal::cli
