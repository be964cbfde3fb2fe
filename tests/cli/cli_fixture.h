#pragma once

#include "support/run_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace zal::test {

// Runs the built zalvenn-cli on `book`, a workbook holding the test's own text, written afresh
// into a temporary folder before every test.
class CliTest : public ::testing::Test {
protected:
    explicit CliTest(std::string workbook) : workbook_(std::move(workbook)) {}

    void SetUp() override { write_text(book_, workbook_); }

    ProcessResult cli(const std::vector<std::string>& args) {
        return run_process(ZAL_CLI_PATH, args, dir_.file("stderr.txt"));
    }

    TempDir dir_;
    std::string book_ = dir_.file("book.zal");

private:
    std::string workbook_;
};

} // namespace zal::test
