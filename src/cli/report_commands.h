#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace zal::cli {

// zalvenn-cli diff WORKBOOK --baseline A --improved B [--csv OUT]: the Phase Report's change
// list with cumulative KPIs, as a JSON array; --csv also writes the change-list CSV.
int cmd_diff(const std::vector<std::string>& args, std::ostream& out);

// zalvenn-cli playbook WORKBOOK --model NAME [--csv OUT]: the playbook lines, letters and
// KPIs of one model as JSON; --csv also writes the playbook CSV.
int cmd_playbook(const std::vector<std::string>& args, std::ostream& out);

} // namespace zal::cli
