#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace zal::cli {

struct Parsed {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;
};

// Splits arguments into positionals and "--name value" options from `allowed`. Throws
// UsageError for an unknown option or one without its value.
Parsed parse_args(const std::vector<std::string>& args, std::size_t first,
                  const std::vector<std::string>& allowed);

// Throws UsageError unless there are exactly `n` positionals.
void expect_positionals(const Parsed& p, std::size_t n);

} // namespace zal::cli
