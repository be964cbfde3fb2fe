#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace zal::cli {

struct Parsed {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;             // the last value of each option
    std::vector<std::pair<std::string, std::string>> given; // every option, in order
};

// Every value of a repeatable option, in the order given.
std::vector<std::string> option_values(const Parsed& p, const std::string& name);

// Splits arguments into positionals and "--name value" options from `allowed`. Throws
// UsageError for an unknown option or one without its value.
Parsed parse_args(const std::vector<std::string>& args, std::size_t first,
                  const std::vector<std::string>& allowed);

// Throws UsageError unless there are exactly `n` positionals.
void expect_positionals(const Parsed& p, std::size_t n);

} // namespace zal::cli
