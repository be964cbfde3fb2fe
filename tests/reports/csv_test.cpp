/*
 * Checks the CSV writer, the reader and the number formats of reports through small tables of
 * input and expected output. Written records go back through the parser, so quoting and the
 * apostrophe guard are tested as a pair. The reader pulls its text from a callable that hands over
 * pieces; the helpers here build such callables to cut a text at awkward bytes or to supply one
 * without end. The locale test changes state of the whole process and puts it back when it
 * finishes.
 */
#include "reports/csv.h"
#include "reports/text_format.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>

namespace {

using zal::reports::CsvRecord;
using zal::reports::parse_csv;

TEST(Csv, WriterQuotesOnlyWhatNeedsIt) {
    std::string out;
    zal::reports::append_csv_record(out, {"plain", "a,b", "say \"hi\"", "two\nlines", "", "é"});
    EXPECT_EQ(out, "plain,\"a,b\",\"say \"\"hi\"\"\",\"two\nlines\",,é\r\n");
    out.clear();
    // A lone empty field is quoted because a bare line end would read as a blank line, which the
    // reader drops unless told to keep it.
    zal::reports::append_csv_record(out, {""});
    EXPECT_EQ(out, "\"\"\r\n");
}

// CRLF, LF and a lone CR each end a record, and a leading byte-order mark is dropped. A quote
// opens a quoted field only at the field's start: x"y stays as typed, while "ab"c reads as abc. An
// unclosed quote runs to the end of the text. A kept blank line is a record with no fields, unlike
// a quoted empty field, which gives one.
TEST(Csv, ReaderDialect) {
    const struct {
        const char* text;
        bool keep_empty;
        std::vector<CsvRecord> records;
    } cases[] = {
        {"a,b\r\nc,d\r\n", false, {{"a", "b"}, {"c", "d"}}},
        {"\xEF\xBB\xBF"
         "a,b\nc\rd",
         false,
         {{"a", "b"}, {"c"}, {"d"}}},
        {"a\r\n\r\n\nb\r\n", false, {{"a"}, {"b"}}},
        {"a\r\n\r\nb\r\n", true, {{"a"}, {}, {"b"}}},
        {"\"x,\"\"y\"\"\r\nz\",2\r\n", false, {{"x,\"y\"\r\nz", "2"}}},
        {"a,,\r\n", false, {{"a", "", ""}}},
        {"\"\"\r\n", false, {{""}}},
        {"\"ab\"c,d", false, {{"abc", "d"}}},
        {"\"open", false, {{"open"}}},
        {"x\"y,z", false, {{"x\"y", "z"}}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_csv(c.text, c.keep_empty), c.records) << c.text;
    }
    // E9 announces a three-byte sequence but a comma follows; C0 AF is an overlong form, which
    // UTF-8 forbids.
    EXPECT_THROW(parse_csv("caf\xE9,1\r\n", false), zal::reports::CsvError);
    EXPECT_THROW(parse_csv("\xC0\xAF", false), zal::reports::CsvError);
}

TEST(Csv, FormulasAreWrittenBehindAnApostropheAndEveryTextReadsBack) {
    // Each text, the field a spreadsheet sees, and the same text again after reading.
    const struct {
        const char* text;
        // A leading minus is guarded unless a number or nothing follows it. A text's own
        // apostrophe is doubled only where the reader would take it for a guard: '=1 becomes ''=1,
        // but '-4 stays, since -4 is never guarded.
        const char* field;
    } cases[] = {
        {"=HYPERLINK(\"http://x\";\"y\")", "\"'=HYPERLINK(\"\"http://x\"\";\"\"y\"\")\""},
        {"=1+1", "'=1+1"},
        {"+1", "'+1"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\tcmd", "'\tcmd"},
        {"\rcmd", "\"'\rcmd\""},
        {"-2+3", "'-2+3"},
        {"-cmd|' /C calc'!A0", "'-cmd|' /C calc'!A0"},
        {"-5.00 s", "'-5.00 s"},
        {"-", "-"},
        {"-4", "-4"},
        {"-1,234.50", "\"-1,234.50\""},
        {"-.5", "-.5"},
        {"-2.5e-07", "-2.5e-07"},
        {"-1e", "'-1e"},
        {"Op 20 - =HYPERLINK(1)", "Op 20 - =HYPERLINK(1)"},
        {"'plain", "'plain"},
        {"'", "'"},
        {"'=1", "''=1"},
        {"''", "'''"},
        {"''x", "'''x"},
        {"'-4", "'-4"},
        {"'-x", "''-x"},
        {"=", "'="},
        {"", ""},
        {"plain", "plain"},
        {"85.00%", "85.00%"},
    };
    for (const auto& c : cases) {
        std::string out;
        // The second field keeps the empty text from being a lone field, which would be written as
        // a pair of quotes.
        zal::reports::append_csv_record(out, {c.text, "end"});
        EXPECT_EQ(out, std::string(c.field) + ",end\r\n") << c.text;
        const auto back = parse_csv(out, false);
        ASSERT_EQ(back.size(), 1u) << c.text;
        EXPECT_EQ(back[0], (CsvRecord{c.text, "end"})) << c.text;
        EXPECT_EQ(zal::reports::unguard_csv_cell(zal::reports::guard_csv_cell(c.text)), c.text);
    }
}

// A locale whose decimal point is a comma, built into a private folder when the machine has
// the locale sources; nullopt otherwise.
std::optional<std::string> comma_locale(const zal::test::TempDir& dir) {
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
        return "de_DE.UTF-8";
    }
    const std::string out = dir.file("de_DE.UTF-8");
    const std::string cmd = "localedef -i de_DE -f UTF-8 '" + out + "' >/dev/null 2>&1";
    // localedef can exit with a non-zero status after mere warnings although it wrote the locale,
    // so the output's existence counts as success too.
    if (std::system(cmd.c_str()) != 0 && !std::filesystem::exists(out)) {
        return std::nullopt;
    }
    ::setenv("LOCPATH", dir.path().c_str(), 1);
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
        return std::nullopt;
    }
    return "de_DE.UTF-8";
}

TEST(TextFormat, NumbersIgnoreTheProcessLocale) {
    // A Qt program runs in the user's locale; report texts must not follow it.
    zal::test::TempDir dir;
    const auto name = comma_locale(dir);
    if (!name) {
        GTEST_SKIP() << "no locale with a decimal comma on this machine";
    }
    // Without a real decimal comma in force, the two checks below would pass and prove nothing.
    ASSERT_EQ(*std::localeconv()->decimal_point, ',');
    EXPECT_EQ(zal::reports::format_fixed(1234.5, 2), "1234.50");
    EXPECT_EQ(zal::reports::format_grouped(1234567.891, 2), "1,234,567.89");
    std::setlocale(LC_NUMERIC, "C");
    ::unsetenv("LOCPATH");
}

TEST(TextFormat, FixedAndGroupedNumbers) {
    const struct {
        double v;
        int decimals;
        const char* text;
    } cases[] = {
        {12345.6, 0, "12,346"},
        {999.95, 1, "1,000.0"},
        {-1234.5, 2, "-1,234.50"},
        {100.0, 1, "100.0"},
        {0.125, 2, "0.12"},
        {12.5, 0, "12"},
        {1e21, 0, "1,000,000,000,000,000,000,000"},
    };
    // Rounding comes before grouping, so 999.95 with one decimal gains a separator as 1,000.0.
    // Exact ties go to the even digit: 0.125 gives 0.12 and 12.5 gives 12. 1e21 is beyond any
    // 64-bit integer.
    for (const auto& c : cases) {
        EXPECT_EQ(zal::reports::format_grouped(c.v, c.decimals), c.text) << c.v;
    }
}

// Pieces of `text` of `size` bytes each (the last may be shorter).
zal::reports::CsvPieces pieces_of(std::string text, std::size_t size) {
    // Shared ownership keeps the bytes at one address when the callable is copied or moved, so
    // views already handed out stay valid.
    auto held = std::make_shared<std::string>(std::move(text));
    return [held, size, at = std::size_t(0)]() mutable -> std::string_view {
        const std::string_view piece =
            std::string_view(*held).substr(std::min(at, held->size()), size);
        // Once the position reaches the end, each further call gives an empty piece, which tells
        // the reader that the text is over.
        at += piece.size();
        return piece;
    };
}

// Every record of a reader, or only the error it gave (records before the bad text may have
// been given, as the text arrives in pieces; every reader drops them).
std::string read_all(zal::reports::CsvReader reader) {
    std::string out;
    try {
        CsvRecord r;
        while (reader.next(r)) {
            // The marks keep a record without fields, [], apart from one with a single empty
            // field, [<>].
            out += "[";
            for (const auto& f : r) {
                out += "<" + f + ">";
            }
            out += "]";
        }
    } catch (const zal::reports::CsvError& e) {
        out = std::string("error: ") + e.what();
    }
    return out;
}

TEST(Csv, TextReadInPiecesReadsAsTheWholeText) {
    // Bytes that matter to the reader: separators, quotes, line ends, the apostrophe guard, a
    // byte-order mark and UTF-8 sequences of every length, whole, cut short or invalid.
    const char* bits[] = {"a",
                          ",",
                          "\"",
                          "\r",
                          "\n",
                          "\r\n",
                          "'",
                          "=",
                          "\xC3\xA9",
                          "\xE2\x82\xAC",
                          "\xF0\x9F\x98\x80",
                          "\xE2\x82",
                          "\xE9",
                          "\xED\xA0\x80",
                          "\xEF\xBB\xBF"};
    // A fixed seed gives the same texts on each run, so the text number in a failure message is
    // enough to find the case again.
    std::mt19937 rng(7);
    for (int t = 0; t < 3000; ++t) {
        std::string text = rng() % 4 == 0 ? "\xEF\xBB\xBF" : "";
        const int n = static_cast<int>(rng() % 30);
        for (int i = 0; i < n; ++i) {
            // Index 11 is where the broken sequences begin, with the byte-order mark after them; a
            // new entry placed before them moves this bound.
            const auto k = rng() % std::size(bits);
            // Broken sequences now and then, so that most texts are read to their end.
            text += k >= 11 && rng() % 8 != 0 ? "b" : bits[k];
        }
        const bool keep = rng() % 2 == 0;
        const std::string whole =
            read_all(zal::reports::CsvReader(zal::reports::csv_text_pieces(text), keep));
        for (const std::size_t size : {1, 2, 3, 5}) {
            ASSERT_EQ(read_all(zal::reports::CsvReader(pieces_of(text, size), keep)), whole)
                << "text " << t << " in pieces of " << size;
        }
    }
    // The pieces cut both three-byte sequences. The offset counts from the start of the whole text
    // and names the first byte of the bad sequence: ab is 0-1, the euro sign 2-4, the comma 5, c
    // 6.
    EXPECT_EQ(read_all(zal::reports::CsvReader(pieces_of("ab\xE2\x82\xAC,c\xE2\x82", 2), false)),
              "error: The file is not UTF-8 text (invalid byte at offset 7).");
    EXPECT_EQ(read_all(zal::reports::CsvReader(pieces_of("\xEF\xBB\xBFq,'=1\r", 1), false)),
              "[<q><=1>]");
}

// Endless text after `start`: `repeat` again and again, counting the bytes handed over.
struct EndlessText {
    std::string start;
    std::string repeat;
    std::size_t given = 0;

    zal::reports::CsvPieces pieces() {
        // The callable keeps a pointer to this object, which must therefore outlive the reader.
        return [this, block = std::string()]() mutable -> std::string_view {
            if (given == 0 && !start.empty()) {
                given = start.size();
                return start;
            }
            // Built once from whole repeats, so the pattern carries on unbroken from block to
            // block: 8,001 bytes repeated nine times make 72,009.
            if (block.empty()) {
                while (block.size() < 65536) {
                    block += repeat;
                }
            }
            given += block.size();
            return block;
        };
    }
};

TEST(Csv, ARecordTooLargeIsRefusedBeforeMoreIsRead) {
    const struct {
        std::string start;
        std::string repeat;
        std::string error;
        // Leaves room above the limit for bytes that are read but not kept. In the quoted case six
        // bytes read give five of text, as a doubled quote counts once, so 16 MiB of field takes
        // 19.2 MiB of input. The 8,000-byte fields reach 64 MiB after about 8,389 fields, before
        // the limit of 16,384 fields can apply.
        std::size_t most_read; // bytes
    } cases[] = {
        {"Operation\r\n", "x",
         "The file is too large to read: record 2 has a field of more than 16 MiB.", 17u << 20},
        {"\"", "a\r\n,\"\"",
         "The file is too large to read: record 1 has a field of more than 16 MiB.", 20u << 20},
        {"a\r\n", ",", "The file is too large to read: record 2 has more than 16,384 fields.",
         1u << 20},
        {"", std::string(8000, 'y') + ",",
         "The file is too large to read: record 1 holds more than 64 MiB of text.", 66u << 20},
    };
    for (const auto& c : cases) {
        EndlessText text{c.start, c.repeat};
        zal::reports::CsvReader reader(text.pieces(), false);
        CsvRecord r;
        try {
            while (reader.next(r)) {
            }
            ADD_FAILURE() << "read to an end: " << c.repeat;
        } catch (const zal::reports::CsvError& e) {
            EXPECT_EQ(e.what(), c.error);
        }
        EXPECT_LE(text.given, c.most_read) << c.repeat;
    }
}

TEST(Csv, AFileIsReadInPieces) {
    zal::test::TempDir dir;
    std::string text;
    // Row numbers of growing width shift the two-byte letter and the quoted line end, so piece
    // borders can fall inside them.
    for (int i = 0; i < 300000; ++i) {
        text += "row " + std::to_string(i) + ",\"\xC3\xA9\r\n\"\r\n";
    }
    zal::test::write_text(dir.file("big.csv"), text);
    EXPECT_EQ(zal::reports::read_csv_file(dir.file("big.csv"), false), parse_csv(text, false));
    EXPECT_THROW(zal::reports::read_csv_file(dir.file("none.csv"), false), zal::reports::CsvError);
}

} // namespace
