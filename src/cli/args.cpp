#include "cli/args.h"

#include "cli/commands.h"

namespace zal::cli {

Parsed parse_args(const std::vector<std::string>& args, std::size_t first,
                  const std::vector<std::string>& allowed) {
    Parsed p;
    for (std::size_t i = first; i < args.size(); ++i) {
        const std::string& a = args[i];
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

} // namespace zal::cli
