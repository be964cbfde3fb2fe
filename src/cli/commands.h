#pragma once

#include <boost/json/value.hpp>

#include <iosfwd>
#include <stdexcept>
#include <string>
#include <vector>

namespace zal::cli {

// A bad invocation or bad input: printed on stderr, exit status 2.
class CliError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Invocation errors that should be followed by the usage line.
class UsageError : public CliError {
public:
    using CliError::CliError;
};

// The parsed content of a JSON file. Throws CliError saying why it cannot be read or parsed.
boost::json::value read_json_or_fail(const std::string& path);

// Runs one subcommand; returns the exit status. Throws CliError for bad input.
int run(const std::vector<std::string>& args, std::ostream& out);

extern const char* const USAGE;

} // namespace zal::cli
