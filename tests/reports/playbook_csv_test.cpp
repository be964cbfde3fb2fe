/*
 * Checks the playbook's CSV round trip and the rules around it: how quantities and operators are
 * written, which files are refused, and where a file lands when its path cannot be written. Saving
 * picks a writable path, writes the rows and returns messages; opening parses the text, drops
 * operator choices that the quantities do not allow, and gives either lines or an error. Above
 * that, a session holds the models and the lines shown, and takes over a file's lines when they
 * match the selected model. The file tests work on real files in a temporary folder.
 */
#include "reports/csv.h"
#include "reports/playbook/playbook_csv.h"
#include "reports/playbook/playbook_session.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace zal::playbook {

// Readable failures for lines.
void PrintTo(const PlaybookLine& l, std::ostream* os) {
    *os << '{' << l.op_num << ", " << l.op_name << ", " << l.qty << ", " << l.operator_name << '}';
}

} // namespace zal::playbook

namespace {

using namespace zal::playbook;
using zal::reports::Message;
using zal::test::read_text;
using zal::test::TempDir;
using zal::test::write_text;

TEST(PlaybookCsv, QuantityText) {
    const struct {
        double qty;
        const char* text;
    } cases[] = {
        {2.0, "2"},          {1.0000000001, "1"}, {0.5, "0.5"}, {0.25, "0.25"},
        {1.0 / 3.0, "0.33"}, {2.5, "2.5"},        {0.999, "1"}, {-0.0, "0"},
        {0.0, "0"},          {0.1049, "0.1"},     {12.0, "12"},
    };
    for (const auto& c : cases) {
        // Quantities are rounded to two decimals and lose their trailing zeros: 0.1049 becomes
        // 0.10 and prints as 0.1, and 0.999 prints as 1. Negative zero must not show its sign.
        EXPECT_EQ(_fmt_qty(c.qty), c.text) << c.qty;
    }
}

// Mixes the cases the file has to keep apart: two lines of one operation, a name with a comma and
// quotes, a quantity that does not fit two decimals, and a part line without an operator. The
// three full lines take A to C, so D is the first letter open to part lines and survives reading.
std::vector<PlaybookLine> sample_lines() {
    return {{"10", "Weld, \"hot\"", 1.0, ""},
            {"10", "Weld, \"hot\"", 1.0, ""},
            {"20", "Paint", 0.5, "Operator D"},
            {"30", "Pack", 1.0 / 3.0, "Operator D"},
            {"40", "Test", 1.0, ""},
            {"50", "Ship", 0.25, ""}};
}

TEST(PlaybookCsv, SaveAndReopenReproduceTheRows) {
    TempDir dir;
    const std::string path = dir.file("playbook.csv");
    std::string written;
    const auto messages = save_csv(path, sample_lines(), &written);
    EXPECT_EQ(messages, (std::vector<Message>{
                            {Message::Kind::info, "Save CSV", "CSV guardado correctamente."}}));
    EXPECT_EQ(written, path);
    // A full line is written with "-" as its operator, a part line without a choice with an empty
    // field. Quotes inside a field are doubled, and records end in CRLF.
    EXPECT_EQ(read_text(path), "Operation Number,Operation,Operator Quantity,Operator\r\n"
                               "10,\"Weld, \"\"hot\"\"\",1,-\r\n"
                               "10,\"Weld, \"\"hot\"\"\",1,-\r\n"
                               "20,Paint,0.5,Operator D\r\n"
                               "30,Pack,0.33,Operator D\r\n"
                               "40,Test,1,-\r\n"
                               "50,Ship,0.25,\r\n");
    const auto opened = open_csv(path);
    ASSERT_FALSE(opened.error);
    ASSERT_EQ(opened.lines.size(), 6u);
    // Both sides are compared as CSV rows rather than as lines, since 1/3 is saved as 0.33 and
    // comes back as exactly that number.
    std::vector<std::vector<std::string>> a;
    std::vector<std::vector<std::string>> b;
    for (const auto& l : sample_lines()) {
        a.push_back(get_csv_row(l));
    }
    for (const auto& l : opened.lines) {
        b.push_back(get_csv_row(l));
    }
    EXPECT_EQ(a, b);
    EXPECT_EQ(opened.lines[3].qty, 0.33);
}

TEST(PlaybookCsv, ReadingRules) {
    const struct {
        const char* text;
        std::vector<PlaybookLine> lines;
    } cases[] = {
        // No header: the first record is data.
        {"10,Cut,1,-\r\n", {{"10", "Cut", 1.0, ""}}},
        // A header in other case and blanks; a full line drops its operator.
        {" OPERATION NUMBER ,operation,Operator quantity, Operator\r\n 7 , Cut ,1,Operator A\r\n",
         {{"7", "Cut", 1.0, ""}}},
        // Letters A-F, of which E and F are offered: E survives, Z and a malformed choice do
        // not.
        {"1,a,1,-\n2,b,1,-\n3,c,1,-\n4,d,0.5,Operator E\n5,e,0.5,Operator Z\n6,f,1,-\n"
         "7,g,0.5,Operator E extra\n",
         {{"1", "a", 1.0, ""},
          {"2", "b", 1.0, ""},
          {"3", "c", 1.0, ""},
          {"4", "d", 0.5, "Operator E"},
          {"5", "e", 0.5, ""},
          {"6", "f", 1.0, ""},
          {"7", "g", 0.5, ""}}},
        // Short, long and blank records all become lines.
        {"8,Short\r\n\r\n9,Long,2 ops,,extra\r\n",
         {{"8", "Short", 0.0, ""}, {"", "", 0.0, ""}, {"9", "Long", 2.0, ""}}},
        {"\xEF\xBB\xBF"
         "Operation Number,Operation,Operator Quantity,Operator\r\n",
         {}},
    };
    // In the lettered case the quantities add up to 5.5, which gives six letters, and the four
    // full lines take A to D. In the others "2 ops" reads as 2, missing fields become empty or 0,
    // extra fields are dropped, and a byte order mark does not hide the header.
    for (const auto& c : cases) {
        EXPECT_EQ(parse_playbook_csv(c.text), c.lines) << c.text;
    }
    TempDir dir;
    // The byte FF cannot occur in UTF-8, so the file is refused instead of being read with a
    // damaged name.
    write_text(dir.file("bad.csv"), "1,\xFF,1,-\r\n");
    const auto bad = open_csv(dir.file("bad.csv"));
    ASSERT_TRUE(bad.error);
    EXPECT_EQ(bad.error->title, "Open CSV");
    // Searching backwards from position 0 tests for a prefix; the reason that follows the blank
    // line is left open.
    EXPECT_EQ(bad.error->text.rfind("No se pudo abrir el CSV.\n\n", 0), 0u);
    EXPECT_TRUE(open_csv(dir.file("missing.csv")).error);
}

TEST(PlaybookCsv, OperatorsPastZReadBack) {
    // 27 full lines and two halves: 28 operators, AB the one fractional letter.
    std::vector<PlaybookLine> lines(27, {"1", "job", 1.0, ""});
    // The two halves add up to one person, the 28th. After Z the letters go on with AA and AB, and
    // both halves may name the same operator.
    lines.push_back({"2", "half", 0.5, "Operator AB"});
    lines.push_back({"3", "other half", 0.5, "Operator AB"});
    TempDir dir;
    ASSERT_EQ(save_csv(dir.file("p.csv"), lines).back().text, "CSV guardado correctamente.");
    // The line ends on both sides make sure that a whole record matches, not a part of a longer
    // one.
    EXPECT_NE(read_text(dir.file("p.csv")).find("\r\n2,half,0.5,Operator AB\r\n"),
              std::string::npos);
    const auto opened = open_csv(dir.file("p.csv"));
    ASSERT_FALSE(opened.error);
    EXPECT_EQ(opened.lines, lines);
}

TEST(PlaybookCsv, AFileOfMoreLinesThanAPlaybookHoldsIsRefused) {
    std::string text;
    // One record above the limit of 100,000.
    for (int i = 0; i < 100001; ++i) {
        text += "1,a,1,-\n";
    }
    TempDir dir;
    write_text(dir.file("big.csv"), text);
    const auto opened = open_csv(dir.file("big.csv"));
    ASSERT_TRUE(opened.error);
    EXPECT_EQ(opened.error->text, "No se pudo abrir el CSV.\n\nEl archivo tiene 100,001 "
                                  "registros; un playbook admite como máximo 100,000 líneas.");
    // A refused file gives no lines at all, not the first 100,000.
    EXPECT_TRUE(opened.lines.empty());
    // With its header the same file of 100,000 records is fine.
    text.erase(0, 8);
    // Each record is 8 characters long, so the erase took away exactly one. The header does not
    // count towards the limit.
    write_text(dir.file("big.csv"),
               "Operation Number,Operation,Operator Quantity,Operator\n" + text);
    EXPECT_EQ(open_csv(dir.file("big.csv")).lines.size(), 100000u);
}

TEST(PlaybookCsv, OperatorChoicesFollowTheLines) {
    std::vector<PlaybookLine> lines = {{"1", "a", 1.0, "Operator A"},
                                       {"2", "b", 0.5, "Operator B"},
                                       {"3", "c", 0.5, "Operator C"}};
    apply_operator_choices(lines); // headcount 2: A is full, B the only fractional letter
    // Choices are corrected in place. A full line loses its name, and a letter that is not offered
    // is cleared rather than replaced by one that is.
    EXPECT_EQ(lines[0].operator_name, "");
    EXPECT_EQ(lines[1].operator_name, "Operator B");
    EXPECT_EQ(lines[2].operator_name, "");
}

TEST(PlaybookCsv, WritablePathKeepsExistingFilesAndFallsBack) {
    TempDir dir;
    // A tm counts years from 1900 and months from 0, so 11 is December. The daylight flag of -1
    // lets mktime work out whether summer time applies, which keeps the local hour at 08:30 for
    // the stamp in the expected names.
    std::tm tm{};
    tm.tm_year = 2026 - 1900;
    tm.tm_mon = 11;
    tm.tm_mday = 15;
    tm.tm_hour = 8;
    tm.tm_min = 30;
    tm.tm_isdst = -1;
    const std::time_t now = std::mktime(&tm);

    // Writable: the existing file is tested without being emptied or removed.
    const std::string existing = dir.file("report.csv");
    write_text(existing, "keep me");
    EXPECT_EQ(_ensure_writable_path(existing, ".csv", now), existing);
    EXPECT_EQ(read_text(existing), "keep me");
    // A single entry in the folder shows that testing the path left no extra file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);

    // No extension: the default one is added; missing folders are created.
    EXPECT_EQ(_ensure_writable_path(dir.file("sub/dir/plan"), ".pdf", now),
              dir.file("sub/dir/plan.pdf"));
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("sub/dir")));

    // A target that cannot be written: the stamped name, then the numbered ones.
    std::filesystem::create_directory(dir.file("locked.csv"));
    // A directory that bears the file's name blocks writing whatever rights the test runs with,
    // which a read-only file would not do for an administrator.
    EXPECT_EQ(_ensure_writable_path(dir.file("locked.csv"), ".csv", now),
              dir.file("locked_20261215_083000.csv"));
    std::filesystem::create_directory(dir.file("locked_20261215_083000.csv"));
    std::filesystem::create_directory(dir.file("locked (1).csv"));
    // The plain name, the stamped name and (1) are all taken, so (2) comes next. The request has
    // no extension, and the default one is added before the search for a free name.
    EXPECT_EQ(_ensure_writable_path(dir.file("locked"), ".csv", now), dir.file("locked (2).csv"));

    // Nothing can be written below a file: the first path comes back and the write reports.
    const std::string below = dir.file("report.csv/inner.csv");
    EXPECT_EQ(_ensure_writable_path(below, ".csv", now), below);
    // The path comes back unchanged, so there is no message about a moved file, just the one error
    // from the failed write.
    const auto messages = save_csv(below, {{"1", "a", 1.0, ""}});
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, Message::Kind::error);
    EXPECT_EQ(messages[0].text.rfind("No se pudo guardar el CSV.\n\n", 0), 0u);
    EXPECT_EQ(read_text(existing), "keep me");

    // Saving to a blocked name says where the file went.
    std::string written;
    // No time can be passed to save_csv, so the test cannot predict the new name and takes it from
    // the last argument instead.
    const auto moved = save_csv(dir.file("locked.csv"), {{"1", "a", 1.0, ""}}, &written);
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_EQ(moved[0], path_changed_message("Save CSV", written));
    EXPECT_EQ(moved[0].text, "El archivo estaba en uso o no se podía escribir.\nSe guardará "
                             "como:\n\n" +
                                 written);
    EXPECT_EQ(moved[1].text, "CSV guardado correctamente.");
    EXPECT_NE(written, dir.file("locked.csv"));
    // The first 16 characters are the first column title, which shows that the playbook itself
    // went to the new path.
    EXPECT_EQ(read_text(written).substr(0, 16), "Operation Number");
}

TEST(PlaybookCsv, AFileOfOtherColumnsIsRefused) {
    const struct {
        const char* text;
        const char* found;
    } refused[] = {
        // The change list of the Phase Report.
        {"Op,Operation,Parameter,Original,Improved,Phase,Notes\r\n10,Cut,Cycle time,30,25,1,\r\n",
         "\"Op\", \"Operation\", \"Parameter\", \"Original\", \"Improved\", \"Phase\", ..."},
        // The playbook's titles in another order.
        {"Operation,Operation Number,Operator,Operator Quantity\n",
         "\"Operation\", \"Operation Number\", \"Operator\", \"Operator Quantity\""},
    };
    for (const auto& c : refused) {
        try {
            parse_playbook_csv(c.text);
            // Reached when parsing does not throw; without it an accepted file would let the case
            // pass unnoticed.
            ADD_FAILURE() << "read: " << c.text;
        } catch (const zal::reports::CsvError& e) {
            // The first file has seven columns, of which six are named before the "..."; the four
            // of the second are listed in full. Its titles are the right ones, so their order
            // counts too.
            EXPECT_EQ(std::string(e.what()),
                      std::string("El archivo no es un playbook: sus columnas son ") + c.found +
                          ". Un playbook tiene las columnas \"Operation Number\", \"Operation\", "
                          "\"Operator Quantity\", \"Operator\".");
        }
    }
    // Headerless files still read their first record as data, whatever its texts.
    EXPECT_EQ(parse_playbook_csv("10,Cut,one,-\n").size(), 1u);
    // A first field that is not a number does not make the record a header, and so does not get
    // the file refused.
    EXPECT_EQ(parse_playbook_csv("A,Cut,1,-\n").size(), 1u);
    TempDir dir;
    write_text(dir.file("changes.csv"), refused[0].text);
    // The parser reports by exception; open_csv catches that and returns the same reason below its
    // own first line.
    const auto opened = open_csv(dir.file("changes.csv"));
    ASSERT_TRUE(opened.error);
    EXPECT_EQ(
        opened.error->text.rfind("No se pudo abrir el CSV.\n\nEl archivo no es un playbook", 0),
        0u);
    EXPECT_TRUE(opened.lines.empty());
}

// The PDF's header describes the selected model: a file of other lines is refused, naming the
// first difference, and the rows shown stay.
TEST(PlaybookCsv, AFileMustHoldTheSelectedModelsLines) {
    TempDir dir;
    write_text(dir.file("book.zal"),
               R"({"models": {
                 "Line A": {"operations": [{"op_num": 10, "op_name": "Weld", "equipment_available": 2},
                                           {"op_num": 20, "op_name": "Pack", "equipment_available": 0.5}]},
                 "Line B": {"operations": [{"op_num": 10, "op_name": "Weld", "equipment_available": 1},
                                           {"op_num": 20, "op_name": "Pack", "equipment_available": 0.5}]}}})");
    PlaybookSession s;
    // Both calls return a message on failure, so false means success. Line A then shows three
    // lines: two of 1 for its two Weld machines and one of 0.5 for Pack.
    ASSERT_FALSE(load_models(s, dir.file("book.zal")));
    ASSERT_FALSE(show_model(s, "Line A"));
    // Kept as a copy because an accepted file replaces the session's lines, and each case must
    // start from the same ones.
    const auto shown = s.lines;

    const struct {
        const char* file;
        const char* reason; // empty: accepted
    } cases[] = {
        // Line A's own lines with an operator chosen, and a blank record that counts nowhere.
        {"10,Weld,1,-\n10,Weld,1,-\n20,Pack,0.5,Operator C\n,,,\n", ""},
        // Line B's lines: one Weld line fewer.
        {"10,Weld,1,-\n20,Pack,0.5,Operator B\n",
         "La línea 2 del archivo es 20 · Pack · 0.5; la línea 2 del modelo \"Line A\" es 10 · "
         "Weld · 1.\nSon las líneas del modelo \"Line B\": elíjalo en Model y abra el archivo "
         "de nuevo."},
        {"10,Weld,1,-\n10,Weld,1,-\n20,Pack,0.5,\n30,Ship,1,-\n",
         "El archivo tiene 4 líneas de operadores y el modelo \"Line A\" tiene 3 líneas."},
        {"10,Weld,1,-\n10,Weld,1,-\n20,Paint,0.5,\n",
         "La línea 3 del archivo es 20 · Paint · 0.5; la línea 3 del modelo \"Line A\" es 20 · "
         "Pack · 0.5."},
        {"", "El archivo tiene 0 líneas de operadores y el modelo \"Line A\" tiene 3 líneas."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        s.lines = shown;
        write_text(dir.file("p.csv"), c.file);
        const auto m = open_csv_file(s, dir.file("p.csv"));
        if (std::string(c.reason).empty()) {
            EXPECT_FALSE(m) << m->text;
            // The blank record is left out of the comparison but stays among the lines, so three
            // model lines become four.
            EXPECT_EQ(s.lines.size(), 4u);
            EXPECT_EQ(s.lines[2].operator_name, "Operator C");
            continue;
        }
        ASSERT_TRUE(m);
        EXPECT_EQ(m->kind, Message::Kind::error);
        EXPECT_EQ(m->title, "Open CSV");
        EXPECT_EQ(m->text,
                  std::string("No se pudo abrir el CSV.\n\nSus líneas no son las del "
                              "modelo elegido, cuyos datos lleva el encabezado del PDF. ") +
                      c.reason);
        EXPECT_EQ(s.lines, shown);
    }
    // With no model to describe, the file alone decides the lines.
    PlaybookSession none;
    write_text(dir.file("p.csv"), "1,Cut,1,-\n");
    EXPECT_FALSE(open_csv_file(none, dir.file("p.csv")));
    EXPECT_EQ(none.lines.size(), 1u);
}

TEST(PlaybookCsv, ModelsAndPdfMessages) {
    EXPECT_TRUE(_reload_models("").models.empty());
    TempDir dir;
    const std::string path = dir.file("book.zal");
    EXPECT_FALSE(_reload_models(path).error); // no file: no models, no message
    write_text(path, R"({"models": {"Line B": {}, "Line A": {}}})");
    const auto loaded = _reload_models(path);
    // The names come back sorted, although the file lists Line B first.
    EXPECT_EQ(loaded.names, (std::vector<std::string>{"Line A", "Line B"}));
    write_text(path, "{ nope");
    const auto bad = _reload_models(path);
    // Unlike a missing file, one that exists but cannot be parsed is reported, so it is not taken
    // for a book without models.
    ASSERT_TRUE(bad.error);
    EXPECT_EQ(bad.error->title, "Playbook Report");
    EXPECT_EQ(bad.error->text.rfind("No se pudo leer el JSON.\n\n", 0), 0u);
    EXPECT_TRUE(bad.names.empty());

    EXPECT_EQ(playbook_pdf_precheck({}), (Message{Message::Kind::warning, "Generate Playbook",
                                                  "No hay datos para generar el reporte."}));
    // No message means that the PDF can be generated.
    EXPECT_FALSE(playbook_pdf_precheck({{"1", "a", 1.0, ""}}));
}

TEST(PlaybookCsv, AFieldTooLargeIsRefused) {
    TempDir dir;
    // 17 shifted left by 20 bits is 17 MiB, just above the limit of 16. The oversized name sits in
    // the second record, and the valid first record is not returned either.
    zal::test::write_text(dir.file("big.csv"),
                          "10,Cut,1,-\r\n20,\"" + std::string(17u << 20, 'w') + "\",1,-\r\n");
    const auto opened = open_csv(dir.file("big.csv"));
    ASSERT_TRUE(opened.error);
    EXPECT_EQ(opened.error->text, "No se pudo abrir el CSV.\n\nThe file is too large to read: "
                                  "record 2 has a field of more than 16 MiB.");
    EXPECT_TRUE(opened.lines.empty());
}

} // namespace
