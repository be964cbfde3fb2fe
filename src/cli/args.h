#pragma once

#include "engine/atomic_file.h"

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

// The given outputs among `names` ("csv", "pdf"), as "--csv" and its path, in that order.
std::vector<NamedPath> output_paths(const Parsed& p, const std::vector<std::string>& names);

// Refuses the command before it reads or writes anything when an output is empty, names one of
// the `inputs`, or names the same file as another output (find_output_clash). Throws CliError
// with one line that says which option and which file.
void check_outputs(const std::vector<NamedPath>& inputs, const std::vector<NamedPath>& outputs);

// Whether one of the outputs is standard output ("-"): the file then takes standard output
// alone and the command's JSON is not printed.
bool writes_standard_output(const std::vector<NamedPath>& outputs);

} // namespace zal::cli
