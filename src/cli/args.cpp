/*
 * Turns a command's raw arguments into positionals and options, then checks the files they name. A
 * command calls parse_args first and hands its Parsed to the other helpers; output_paths builds
 * the list that check_outputs and writes_standard_output take. Malformed arguments throw
 * UsageError, unusable file names CliError. check_outputs has to run before the command writes,
 * because its message promises that nothing was written.
 */
#include "cli/args.h"

#include "cli/commands.h"

#include <algorithm>

namespace zal::cli {

Parsed parse_args(const std::vector<std::string>& args, std::size_t first,
                  const std::vector<std::string>& allowed) {
    Parsed p;
    for (std::size_t i = first; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Only a leading "--" marks an option, so "-" and "-5" count as positionals.
        if (a.rfind("--", 0) == 0) {
            const std::string name = a.substr(2);
            bool known = false;
            for (const auto& k : allowed) {
                known = known || k == name;
            }
            if (!known) {
                throw UsageError("unknown option '" + a + "'");
            }
            if (i + 1 >= args.size()) {
                throw UsageError("option '" + a + "' needs a value");
            }
            // The next argument is the value whatever it looks like, so "--days -5" gives "-5".
            // After "--assign A --assign B", options holds B while given holds both.
            p.options[name] = args[++i];
            p.given.emplace_back(name, args[i]);
        } else {
            p.positional.push_back(a);
        }
    }
    return p;
}

std::vector<std::string> option_values(const Parsed& p, const std::string& name) {
    std::vector<std::string> out;
    for (const auto& [k, v] : p.given) {
        if (k == name) {
            out.push_back(v);
        }
    }
    return out;
}

void expect_positionals(const Parsed& p, std::size_t n) {
    if (p.positional.size() != n) {
        throw UsageError("wrong number of arguments");
    }
}

std::vector<NamedPath> output_paths(const Parsed& p, const std::vector<std::string>& names) {
    std::vector<NamedPath> out;
    for (const auto& name : names) {
        if (const auto it = p.options.find(name); it != p.options.end()) {
            out.push_back({"--" + name, it->second});
        }
    }
    return out;
}

void check_outputs(const std::vector<NamedPath>& inputs, const std::vector<NamedPath>& outputs) {
    // Looping over pointers lets the message below tell by address which list it is in, as only
    // outputs may be "-".
    for (const auto& list : {&inputs, &outputs}) {
        for (const auto& named : *list) {
            // Only names starting with "--" are options; an empty positional, such as "the
            // workbook", is not refused here.
            if (named.path.empty() && named.name.rfind("--", 0) == 0) {
                throw CliError("option '" + named.name + "' is empty; give it a file name" +
                               (list == &outputs ? ", or - for standard output" : ""));
            }
        }
    }
    // Inputs are always files: one named "-" is read from the file of that name.
    std::vector<NamedPath> files = inputs;
    for (auto& in : files) {
        if (in.path == STANDARD_OUTPUT) {
            // Still the same file, but no longer equal to STANDARD_OUTPUT when compared with the
            // outputs.
            in.path = "./-";
        }
    }
    if (const auto clash = find_output_clash(files, outputs)) {
        throw CliError(clash->output.name + " '" + clash->output.path + "' names " +
                       (clash->other_is_input ? "" : "the same file as ") + clash->other.name +
                       " '" + clash->other.path + "'; choose another file (nothing was written)");
    }
}

bool writes_standard_output(const std::vector<NamedPath>& outputs) {
    return std::any_of(outputs.begin(), outputs.end(),
                       [](const NamedPath& o) { return o.path == STANDARD_OUTPUT; });
}

} // namespace zal::cli
