// Random workbooks in the file layout must read and write back byte for byte: every member,
// its order, every number's text.

#include "engine/json_writer.h"
#include "engine/workbook.h"
#include "engine/workbook_store.h"

#include "random_workbook.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using zal::test::RandomWorkbook;

TEST(RoundTrip, RandomWorkbooksReadAndWriteBackByteForByte) {
    zal::test::TempDir dir;
    for (std::uint32_t seed = 1; seed <= 1000; ++seed) {
        const std::string text = RandomWorkbook(seed).text();
        ASSERT_EQ(zal::write_json(zal::parse_json(text), "\n"), text) << "seed " << seed;
        // The store's whole-file rewrite, through the disk, on a share of them.
        if (seed % 25 == 0) {
            const std::string path = dir.file("book" + std::to_string(seed) + ".zal");
            zal::test::write_text(path, text);
            zal::WorkbookStore store(path);
            ASSERT_TRUE(store.readable()) << "seed " << seed;
            ASSERT_TRUE(store.save().ok());
            ASSERT_EQ(zal::test::read_text(path), text) << "seed " << seed;
        }
    }
}

} // namespace
