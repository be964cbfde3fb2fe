#pragma once

#include <boost/json.hpp>

#include <string>

namespace zal::test {

// A model record holding the operations written as JSON text ("[{...}, {...}]").
inline boost::json::value model_of(const char* operations) {
    return boost::json::parse(std::string(R"({"operations": )") + operations + "}");
}

} // namespace zal::test
