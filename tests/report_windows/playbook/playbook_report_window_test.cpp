/*
 * Drives the playbook report window as a user would, with real files in a temporary folder and
 * scripted answers in place of real dialogs. A test writes a workbook, opens the window on it,
 * queues the path that the next file dialog is to return, then works the drop-downs and buttons.
 * The outcome is read back from the rows, the session behind them, the recorded dialogs and the
 * written CSV or PDF. The fixture fails a test that leaves a dialog without an answer. One test
 * checks the placement arithmetic alone, with no window.
 */
#include "report_windows/playbook/playbook_report_window.h"

#include "support/scripted_dialog_service.h"
#include "widgets/pill_button.h"

#include "support/pdf_reader.h"
#include "support/temp_dir.h"

#include <QAccessible>
#include <QComboBox>
#include <QPointer>
#include <QScreen>
#include <QStringListModel>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

using zal::PlaybookReportWindow;
using zal::PlaybookRow;
using zal::ScriptedDialogService;
using zal::test::read_text;
using zal::test::TempDir;
using zal::test::write_text;

// Line A: Weld 2.5 (two full lines and a half), Paint 0.5, Pack 1/3 of an operator and Test 1:
// headcount 4.33, letters A-E, full A-C, choices Operator D and Operator E.
constexpr char BOOK_JSON[] = R"({"models": {
  "Line B": {"operations": [{"op_num": 5, "op_name": "Only", "equipment_available": 1}]},
  "Line A": {"operations": [
    {"op_num": 10, "op_name": "Weld", "equipment_available": 2.5, "cycle_time_sec": 30},
    {"op_num": 20, "op_name": "Paint", "equipment_available": 0.5, "cycle_time_sec": 30},
    {"op_num": 30, "op_name": "Pack", "equipment_available": 0.3333333333, "cycle_time_sec": 30},
    {"op_num": 40, "op_name": "Test", "equipment_available": 1, "cycle_time_sec": 30}]}}})";

QStringList texts(std::initializer_list<const char*> list) {
    QStringList out;
    for (const char* t : list) {
        out << QString::fromUtf8(t);
    }
    return out;
}

// One row as the user reads it: number, name, quantity, operator cell.
QStringList row_texts(const PlaybookRow* r) {
    return {r->op_num_text(), r->op_name_text(), r->qty_text(), r->operator_text()};
}

// Top to bottom, so index i here is index i in rows(). An open drop-down reads "Select..." and a
// full line reads its fixed operator.
QStringList operator_column(const PlaybookReportWindow& w) {
    QStringList out;
    for (const auto* r : w.rows()) {
        out << r->operator_text();
    }
    return out;
}

// Includes the placeholder entry, so a list of choices compares equal only with "Select..." in
// front.
QStringList items_of(const QComboBox* c) {
    QStringList out;
    for (int i = 0; i < c->count(); ++i) {
        out << c->itemText(i);
    }
    return out;
}

// An object without an accessible interface gives an empty string, so callers can run this over
// every child widget without a null check.
QString accessible_name(QObject* o) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(o);
    return a ? a->text(QAccessible::Name) : QString();
}

class PlaybookWindow : public ::testing::Test {
protected:
    // Writes the text to book() first, because the window reads its workbook while it is being
    // built. A second call in one test overwrites the same file.
    std::unique_ptr<PlaybookReportWindow> open(const std::string& content) {
        write_text(book(), content);
        return open_path(QString::fromStdString(book()));
    }
    // Takes the path as it is, so a test can also pass an empty one. The returned window is a
    // local of the test body and is destroyed before the fixture's dialogs_, which it was given.
    std::unique_ptr<PlaybookReportWindow> open_path(const QString& path) {
        return std::make_unique<PlaybookReportWindow>(dialogs_, nullptr, path);
    }
    std::string book() const { return dir_.file("book.zal"); }

    // The user picks `choice` in the drop-down of row `row`, as a mouse choice does.
    static void choose(PlaybookReportWindow& w, int row, const QString& choice) {
        QComboBox* c = w.rows().at(static_cast<std::size_t>(row))->operator_combo();
        // ASSERT leaves only this helper, not the calling test. The test goes on with the choice
        // not made and reports its own failures as well.
        ASSERT_NE(c, nullptr) << "row " << row << " has no drop-down";
        const int index = c->findText(choice);
        ASSERT_GE(index, 0) << choice.toStdString();
        // QComboBox does not emit activated when code changes the index; that signal stands for a
        // user's choice. Both steps are needed: the first changes what is shown, the second tells
        // the window.
        c->setCurrentIndex(index);
        Q_EMIT c->activated(index);
    }

    // The dialogs of a button open and finish inside this call, so the path has to be queued
    // before it, and the records can be checked right after it.
    void click(zal::PillButton* b) { b->click(); }

    // Runs after each test of the fixture. A dialog that found no queued answer fails the test
    // here even if the body never looked at the records.
    void TearDown() override {
        EXPECT_EQ(dialogs_.unanswered(), QStringList()) << "dialogs without a scripted answer";
    }

    TempDir dir_;
    ScriptedDialogService dialogs_;
};

// The workbook text names Line B first, so the order in the drop-down comes from sorting and not
// from the file.
TEST_F(PlaybookWindow, ListsModelsSortedAndShowsTheFirst) {
    auto w = open(BOOK_JSON);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Playbook Report"));
    EXPECT_EQ(w->size(), QSize(1200, 760));
    EXPECT_EQ(w->minimumSize(), QSize(1100, 660));
    EXPECT_EQ(items_of(w->model_combo()), (texts({"Line A", "Line B"})));
    EXPECT_EQ(w->model_combo()->currentText(), QStringLiteral("Line A"));
    // The session has to agree with what the drop-down shows, since both are set on opening
    // without a choice by the user.
    EXPECT_EQ(w->session().current_model_name, "Line A");
    EXPECT_EQ(w->session().db_path, book());
    // Weld gives three rows (1, 1 and 0.5) and the other three operations one row each. ASSERT
    // stops here on a wrong count, as the lines below index into the rows.
    ASSERT_EQ(w->rows().size(), 6u);
    EXPECT_TRUE(dialogs_.records().empty());

    // Weld 2.5: two full rows with their operators, and a half with a drop-down of the current
    // choices.
    EXPECT_EQ(row_texts(w->rows()[0]), (texts({"10", "Weld", "1", "Operator A"})));
    EXPECT_EQ(row_texts(w->rows()[1]), (texts({"10", "Weld", "1", "Operator B"})));
    EXPECT_EQ(row_texts(w->rows()[2]), (texts({"10", "Weld", "0.5", "Select..."})));
    // 0.3333333333 is shown with two decimals. Index 4 is Pack because Paint's half line sits at
    // index 3.
    EXPECT_EQ(row_texts(w->rows()[4]), (texts({"30", "Pack", "0.33", "Select..."})));
    EXPECT_FALSE(w->rows()[0]->is_fractional());
    EXPECT_EQ(items_of(w->rows()[2]->operator_combo()),
              (texts({"Select...", "Operator D", "Operator E"})));
    EXPECT_EQ(w->rows()[2]->height(), 46);

    // Choosing the other model shows its lines.
    const int b = w->model_combo()->findText(QStringLiteral("Line B"));
    // Changing the index alone would not count as a user's choice, so activated is emitted by
    // hand, as in choose().
    w->model_combo()->setCurrentIndex(b);
    Q_EMIT w->model_combo()->activated(b);
    ASSERT_EQ(w->rows().size(), 1u);
    // Operator letters start again at A for the new model; nothing carries over from Line A.
    EXPECT_EQ(row_texts(w->rows()[0]), (texts({"5", "Only", "1", "Operator A"})));
}

// Choosing an operator on one row must not take that operator off another, since one person can
// share a day between fractional lines.
TEST_F(PlaybookWindow, OneOperatorOnSeveralRowsStaysOnAll) {
    auto w = open(BOOK_JSON);
    choose(*w, 3, QStringLiteral("Operator D"));
    choose(*w, 4, QStringLiteral("Operator D"));
    EXPECT_EQ(operator_column(*w), (texts({"Operator A", "Operator B", "Select...", "Operator D",
                                           "Operator D", "Operator C"})));
    // The session's lines run parallel to the rows, so index 3 is Paint and index 4 is Pack in
    // both.
    EXPECT_EQ(w->session().lines[3].operator_name, "Operator D");
    EXPECT_EQ(w->session().lines[4].operator_name, "Operator D");
    // Picking the placeholder clears the choice. The session stores it as an empty name, not as
    // the text "Select...", and Pack keeps its own Operator D.
    choose(*w, 3, QStringLiteral("Select..."));
    EXPECT_EQ(w->session().lines[3].operator_name, "");
    EXPECT_EQ(operator_column(*w)[4], QStringLiteral("Operator D"));
}

// Follows a plan through saving, a reset of the window and reopening, then tries the same file
// under the wrong model.
TEST_F(PlaybookWindow, SavedCsvReopensWithTheRowsAndChoices) {
    auto w = open(BOOK_JSON);
    choose(*w, 2, QStringLiteral("Operator E"));
    choose(*w, 4, QStringLiteral("Operator D"));
    // Operator A, Operator B, Operator E, "Select...", Operator D, Operator C: a mix of fixed,
    // chosen and open cells to compare with after reopening.
    const QStringList before = operator_column(*w);
    const QString path = QString::fromStdString(dir_.file("plan.csv"));
    dialogs_.queue_path(path);
    click(w->save_csv_button());
    const auto saved = dialogs_.records_of(QStringLiteral("save_file"));
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].title, QStringLiteral("Save Playbook CSV"));
    EXPECT_EQ(saved[0].detail, QStringLiteral("CSV (*.csv)"));
    ASSERT_EQ(dialogs_.messages().size(), 1u);
    EXPECT_EQ(dialogs_.messages()[0].text, QStringLiteral("CSV guardado correctamente."));
    // A full line is written with "-" and an open fractional line with an empty field, so neither
    // letters nor placeholder reach the file. Pack is stored as 0.33, yet the reopened lines still
    // add up to 4.33 and so to the same five letters.
    EXPECT_EQ(read_text(dir_.file("plan.csv")),
              "Operation Number,Operation,Operator Quantity,Operator\r\n"
              "10,Weld,1,-\r\n10,Weld,1,-\r\n10,Weld,0.5,Operator E\r\n20,Paint,0.5,\r\n"
              "30,Pack,0.33,Operator D\r\n40,Test,1,-\r\n");

    // The model shown afresh, then the file: its choices come back.
    const int a = w->model_combo()->findText(QStringLiteral("Line A"));
    // The index is already on Line A, so only activated is emitted. The window rebuilds the rows
    // from the workbook and drops the choices, which proves that the later ones come from the
    // file.
    Q_EMIT w->model_combo()->activated(a);
    EXPECT_EQ(operator_column(*w)[4], QStringLiteral("Select..."));
    dialogs_.queue_path(path);
    click(w->open_csv_button());
    const auto opened = dialogs_.records_of(QStringLiteral("open_file"));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].title, QStringLiteral("Open Playbook CSV"));
    EXPECT_EQ(opened[0].detail, QStringLiteral("CSV (*.csv);;All files (*.*)"));
    ASSERT_EQ(w->rows().size(), 6u);
    // The letters of the full lines are not in the file. They match because they are handed out
    // again in row order: A and B to Weld, C to Test.
    EXPECT_EQ(operator_column(*w), before);
    EXPECT_EQ(row_texts(w->rows()[4]), (texts({"30", "Pack", "0.33", "Operator D"})));
    EXPECT_EQ(w->session().current_model_name, "Line A");
    EXPECT_EQ(dialogs_.messages().size(), 1u); // opening says nothing when it works

    // Under another model the file is refused: the PDF's header would describe Line B.
    const int b = w->model_combo()->findText(QStringLiteral("Line B"));
    w->model_combo()->setCurrentIndex(b);
    Q_EMIT w->model_combo()->activated(b);
    dialogs_.queue_path(path);
    click(w->open_csv_button());
    // Messages pile up over the test: index 0 is still the one from saving, index 1 is the
    // refusal.
    ASSERT_EQ(dialogs_.messages().size(), 2u);
    EXPECT_EQ(dialogs_.messages()[1].kind, QStringLiteral("error"));
    EXPECT_EQ(dialogs_.messages()[1].title, QStringLiteral("Open CSV"));
    // The text names the first line that differs, 10 · Weld · 1 against 5 · Only · 1, and also the
    // model whose lines do match, so the user knows what to choose.
    EXPECT_EQ(dialogs_.messages()[1].text,
              QStringLiteral("No se pudo abrir el CSV.\n\nSus líneas no son las del modelo "
                             "elegido, cuyos datos lleva el encabezado del PDF. La línea 1 del "
                             "archivo es 10 · Weld · 1; la línea 1 del modelo \"Line B\" es 5 · "
                             "Only · 1.\nSon las líneas del modelo \"Line A\": elíjalo en Model "
                             "y abra el archivo de nuevo."));
    // A refused file must leave the rows of the current model untouched.
    ASSERT_EQ(w->rows().size(), 1u);
    EXPECT_EQ(row_texts(w->rows()[0]), (texts({"5", "Only", "1", "Operator A"})));
}

TEST_F(PlaybookWindow, CsvFilesDecideTheRows) {
    // Each case gives the text of a file and the operator column expected after opening it. In the
    // first, 1 + 0.5 lines need two letters, so Operator B is on offer and the saved choice is
    // kept.
    const struct {
        const char* csv;
        QStringList operators;
    } cases[] = {
        // No header: the first record is a row.
        {"7,Cut,1,-\r\n8,Sand,0.5,Operator B\r\n", texts({"Operator A", "Operator B"})},
        // "1" with an operator is a full line.
        {"Operation Number,Operation,Operator Quantity,Operator\r\n1,Cut,1,Operator A\r\n",
         texts({"Operator A"})},
        // Letters A-E (three full lines, 1.5 in halves): Operator Z is not offered.
        {"1,a,1,-\n2,b,1,-\n3,c,1,-\n4,d,0.5,Operator Z\n5,e,0.5,Operator E\n6,f,0.5,\n",
         texts({"Operator A", "Operator B", "Operator C", "Select...", "Operator E", "Select..."})},
    };
    // Without a model to describe, the files alone decide the rows.
    auto w = open(R"({"models": {}})");
    const QString path = QString::fromStdString(dir_.file("in.csv"));
    // One window takes the files in turn, so each file must replace the rows of the one before.
    // The checks after the loop rely on the third file being the last.
    for (const auto& c : cases) {
        write_text(path.toStdString(), c.csv);
        dialogs_.queue_path(path);
        click(w->open_csv_button());
        EXPECT_EQ(operator_column(*w), c.operators) << c.csv;
    }
    EXPECT_EQ(row_texts(w->rows()[0]), (texts({"1", "a", "1", "Operator A"})));
    // The three full lines take A to C, which leaves D and E of the five letters for the halves.
    EXPECT_EQ(items_of(w->rows()[3]->operator_combo()),
              (texts({"Select...", "Operator D", "Operator E"})));

    // A file of other columns is refused and named as such.
    write_text(path.toStdString(), "Op,Operation,Parameter,Original,Improved\r\n10,Cut,CT,3,2\r\n");
    dialogs_.queue_path(path);
    click(w->open_csv_button());
    // A count of one also shows that the three files above were opened without a message.
    ASSERT_EQ(dialogs_.messages().size(), 1u);
    EXPECT_EQ(dialogs_.messages()[0].text,
              QStringLiteral("No se pudo abrir el CSV.\n\nEl archivo no es un playbook: sus "
                             "columnas son \"Op\", \"Operation\", \"Parameter\", \"Original\", "
                             "\"Improved\". Un playbook tiene las columnas \"Operation Number\", "
                             "\"Operation\", \"Operator Quantity\", \"Operator\"."));
    // Six rows are those of the third file, kept through the refusal.
    EXPECT_EQ(w->rows().size(), 6u);
    // Empties the records so that the next count starts from zero.
    dialogs_.clear();

    // A file that cannot be read leaves the rows as they were.
    write_text(path.toStdString(), "1,\xFF,1,-\r\n");
    // The byte 0xFF never occurs in valid UTF-8, so the file has the right number of fields but no
    // readable name.
    dialogs_.queue_path(path);
    click(w->open_csv_button());
    ASSERT_EQ(dialogs_.messages().size(), 1u);
    EXPECT_EQ(dialogs_.messages()[0].kind, QStringLiteral("error"));
    EXPECT_EQ(dialogs_.messages()[0].title, QStringLiteral("Open CSV"));
    // Only the fixed opening is compared; the reason after it is left open.
    EXPECT_TRUE(
        dialogs_.messages()[0].text.startsWith(QStringLiteral("No se pudo abrir el CSV.\n\n")));
    EXPECT_EQ(w->rows().size(), 6u);
}

// When the chosen path cannot be written, saving moves to a name with a date and time stamp
// instead of giving up, and the user is told the new name first.
TEST_F(PlaybookWindow, ALockedTargetGetsTheStampedNameAndSaysSo) {
    auto w = open(BOOK_JSON);
    // A folder where the file should go cannot be written as a file.
    std::filesystem::create_directory(dir_.file("locked.csv"));
    dialogs_.queue_path(QString::fromStdString(dir_.file("locked.csv")));
    click(w->save_csv_button());
    const auto m = dialogs_.messages();
    // Two messages in order: the change of name, then the success.
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].title, QStringLiteral("Save CSV"));
    const QString prefix =
        QStringLiteral("El archivo estaba en uso o no se podía escribir.\nSe guardará como:\n\n");
    ASSERT_TRUE(m[0].text.startsWith(prefix)) << m[0].text.toStdString();
    // What follows the fixed text is the full path. It is needed below to find the file, since the
    // stamp cannot be known beforehand.
    const QString written = m[0].text.mid(prefix.size());
    // The stamp is eight digits, an underscore and six digits between the old base name and its
    // extension, as in locked_12345678_123456.csv.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("/locked_\\d{8}_\\d{6}\\.csv$"))
                    .match(written)
                    .hasMatch())
        << written.toStdString();
    EXPECT_EQ(m[1].text, QStringLiteral("CSV guardado correctamente."));
    // "Operation Number" is 16 characters long, so this compares just the start of the header and
    // shows that the stamped file was really written.
    EXPECT_EQ(read_text(written.toStdString()).substr(0, 16), "Operation Number");
}

TEST_F(PlaybookWindow, GenerateWithoutRowsWarnsAndAsksNothing) {
    // The empty string stands for no workbook at all: it is opened with an empty path, the other
    // text as a file without models. Both must end the same way.
    for (const std::string& content : {std::string(R"({"models": {}})"), std::string()}) {
        dialogs_.clear();
        auto w = content.empty() ? open_path(QString()) : open(content);
        // QStringList(QString()) is a list with one empty string, not an empty list: the drop-down
        // holds a single blank entry.
        EXPECT_EQ(items_of(w->model_combo()), QStringList(QString()));
        click(w->generate_button());
        // Counts records() and not messages(), so a file dialog opened before or after the warning
        // would fail here too.
        ASSERT_EQ(dialogs_.records().size(), 1u);
        EXPECT_EQ(dialogs_.records()[0].kind, QStringLiteral("warning"));
        EXPECT_EQ(dialogs_.records()[0].title, QStringLiteral("Generate Playbook"));
        EXPECT_EQ(dialogs_.records()[0].text,
                  QStringLiteral("No hay datos para generar el reporte."));
    }
}

// D takes the halves of Weld and Paint, 50% + 50% = 100%, and E takes Pack's third, shown as 33%.
TEST_F(PlaybookWindow, PdfHoldsTheChosenOperators) {
    auto w = open(BOOK_JSON);
    choose(*w, 2, QStringLiteral("Operator D"));
    choose(*w, 3, QStringLiteral("Operator D"));
    choose(*w, 4, QStringLiteral("Operator E"));
    dialogs_.queue_path(QString::fromStdString(dir_.file("guide")));
    click(w->generate_button());
    const auto asked = dialogs_.records_of(QStringLiteral("save_file"));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, QStringLiteral("Export Playbook PDF"));
    EXPECT_TRUE(asked[0].text.endsWith(QStringLiteral("/playbook.pdf")));
    EXPECT_EQ(asked[0].detail, QStringLiteral("PDF (*.pdf)"));
    // The extension is added to a name without one, which is no other name to tell about.
    const auto m = dialogs_.messages();
    // One message only. A second would mean that adding ".pdf" was treated like the fallback to
    // another name.
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].kind, QStringLiteral("info"));
    EXPECT_EQ(m[0].title, QStringLiteral("Generate Playbook"));
    EXPECT_EQ(m[0].text, QStringLiteral("PDF generado correctamente."));
    // Reads the file back under the completed name, so the test fails if the window wrote to
    // "guide".
    const auto pdf = zal::test::read_pdf(QString::fromStdString(dir_.file("guide.pdf")));
    ASSERT_TRUE(pdf.loaded);
    const QStringList got = zal::test::lines_of(pdf.text());
    EXPECT_TRUE(got.contains(QStringLiteral("SIMULATION: Line A")))
        << got.join(QLatin1Char('\n')).toStdString();
    // 2.5 + 0.5 + 0.33 + 1 = 4.33. The headcount is the sum of the quantities, not the number of
    // letters, which is 5.
    EXPECT_TRUE(got.contains(QStringLiteral("HEADCOUNT: 4.33")));
    EXPECT_TRUE(got.contains(QStringLiteral("OP D Weld 50% Paint 50% 100%")))
        << got.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(got.contains(QStringLiteral("OP E Pack 33% 33%")));
    // C was never chosen by hand: the letter of a full line reaches the PDF as well.
    EXPECT_TRUE(got.contains(QStringLiteral("OP C Test 100% 100%")));
}

TEST_F(PlaybookWindow, AFailedPdfTellsWhy) {
    auto w = open(BOOK_JSON);
    // "plain" is an ordinary file, so a path below it has no folder to be written in and the
    // export has to fail.
    write_text(dir_.file("plain"), "x");
    dialogs_.queue_path(QString::fromStdString(dir_.file("plain") + "/guide.pdf"));
    click(w->generate_button());
    const auto m = dialogs_.messages();
    // A single message, the error, so no success is reported after the failure.
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].kind, QStringLiteral("error"));
    EXPECT_EQ(m[0].title, QStringLiteral("Generate Playbook"));
    const QString prefix = QStringLiteral("No se pudo generar el PDF.\n\n");
    ASSERT_TRUE(m[0].text.startsWith(prefix));
    // One line saying what failed, not a trace.
    const QString reason = m[0].text.mid(prefix.size());
    EXPECT_FALSE(reason.trimmed().isEmpty());
    EXPECT_FALSE(reason.contains(QLatin1Char('\n'))) << reason.toStdString();
}

TEST_F(PlaybookWindow, ReadAndSizeProblemsAreTold) {
    // The window still opens on a text that is not JSON. It reports the error while being built
    // and stays usable, with a blank model entry and no rows.
    auto w = open("{ not json");
    ASSERT_EQ(dialogs_.messages().size(), 1u);
    EXPECT_EQ(dialogs_.messages()[0].title, QStringLiteral("Playbook Report"));
    EXPECT_TRUE(
        dialogs_.messages()[0].text.startsWith(QStringLiteral("No se pudo leer el JSON.\n\n")));
    EXPECT_EQ(items_of(w->model_combo()), QStringList(QString()));
    EXPECT_TRUE(w->rows().empty());

    // A model of a billion operators per operation shows no rows and says why.
    dialogs_.clear();
    // The new window is built before the assignment destroys the old one, so both are alive for a
    // moment. The records were cleared first to hold only the new window's message.
    w = open(
        R"({"models": {"Huge": {"operations": [{"op_name": "x", "equipment_available": 1e9}]}}})");
    ASSERT_EQ(dialogs_.messages().size(), 1u);
    EXPECT_EQ(dialogs_.messages()[0].kind, QStringLiteral("warning"));
    // The limit is checked against the 1e9 lines the model asks for. Building them as rows first
    // would exhaust memory before the warning could appear.
    EXPECT_EQ(dialogs_.messages()[0].text,
              QStringLiteral("El modelo necesita 1,000,000,000 líneas de operador; un playbook "
                             "admite como máximo 100,000."));
    EXPECT_TRUE(w->rows().empty());
    // The model stays selected although it has no rows, so the user sees which one the warning is
    // about.
    EXPECT_EQ(w->model_combo()->currentText(), QStringLiteral("Huge"));
}

// Who is on each line and what each operator's day adds up to, marked past a full day.
TEST_F(PlaybookWindow, EachLineShowsItsOperatorAndTheOperatorsTotal) {
    auto w = open(BOOK_JSON);
    // One text per row, with "!" added when the row is marked, so that text and mark are compared
    // together. It reads the rows afresh on each call.
    auto totals = [&] {
        QStringList out;
        for (const auto* r : w->rows()) {
            out << r->total_text() + (r->total_marked() ? QStringLiteral("!") : QString());
        }
        return out;
    };
    // A fractional line without an operator has no total. Its cell is empty, not "0%".
    EXPECT_EQ(totals(), (texts({"100%", "100%", "", "", "", "100%"})));
    choose(*w, 2, QStringLiteral("Operator D")); // Weld 0.5
    choose(*w, 4, QStringLiteral("Operator D")); // Pack 0.33
    // 0.5 + 0.3333 = 0.8333, shown as 83% on both of D's rows, because the total belongs to the
    // operator and not to the line.
    EXPECT_EQ(totals(), (texts({"100%", "100%", "83%", "", "83%", "100%"})));
    choose(*w, 3, QStringLiteral("Operator D")); // Paint 0.5: D has 133 % of a day
    EXPECT_EQ(totals(), (texts({"100%", "100%", "133% (over 100%)!", "133% (over 100%)!",
                                "133% (over 100%)!", "100%"})));
    const PlaybookRow* paint = w->rows()[3];
    QStringList names;
    // findChildren searches at all depths, so the cells are found however they are nested in the
    // row.
    for (auto* child : paint->findChildren<QWidget*>()) {
        names << accessible_name(child);
    }
    // The accessible name joins the caption, the text shown and the state in words, since a visual
    // mark alone would not be read out.
    EXPECT_TRUE(names.contains(QStringLiteral("Operator Total, 133% (over 100%), over 100%")))
        << names.join(QLatin1Char('|')).toStdString();
    QStringList first;
    for (auto* child : w->rows()[0]->findChildren<QWidget*>()) {
        first << accessible_name(child);
    }
    EXPECT_TRUE(first.contains(QStringLiteral("Operator, Operator A")))
        << first.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("Operator Total, 100%")));
    // Moving Paint from D to E has to refresh rows that were not touched: D falls back to 83% on
    // Weld and Pack, and E starts at 50%.
    choose(*w, 3, QStringLiteral("Operator E"));
    EXPECT_EQ(totals(), (texts({"100%", "100%", "83%", "50%", "83%", "100%"})));
}

// The frame adds 8 by 28 to the 1200 by 760 window, giving 1208 by 788. In the first case x = 100
// + (1600 - 1208) / 2 = 296 and y = 50 + (900 - 788) / 2 = 106.
TEST(PlaybookWindowPlace, CentredOverTheWorkbookWindowAndInsideTheScreen) {
    const QRect screen(0, 0, 1920, 1050);
    const struct {
        QRect over;
        QRect expected;
    } cases[] = {
        {{100, 50, 1600, 900}, {296, 106, 1208, 788}},  // centred over it
        {{1500, 700, 400, 300}, {712, 262, 1208, 788}}, // near the edge: moved inside
        {{-500, -300, 800, 600}, {0, 0, 1208, 788}},    // partly off the screen
    };
    for (const auto& c : cases) {
        // In the second case centring gives x = 1096, but the window must end inside 1920, so x =
        // 1920 - 1208 = 712, and likewise y = 1050 - 788 = 262. In the third both come out
        // negative and are raised to 0.
        EXPECT_EQ(zal::centred_geometry({1200, 760}, {8, 28}, c.over, screen), c.expected)
            << c.over.x() << "," << c.over.y();
    }
    // A small screen: no larger than it.
    EXPECT_EQ(zal::centred_geometry({1200, 760}, {8, 28}, {0, 0, 800, 600}, {0, 0, 1024, 700}),
              QRect(0, 0, 1024, 700));
}

// Opened from a workbook window: inside the screen, however long a name it shows.
TEST_F(PlaybookWindow, OpensOverItsWorkbookWindowAndInsideTheScreen) {
    QWidget master;
    // The usable area of the real screen, without panels or docks. The expected values are worked
    // out from it, so the test does not depend on one resolution.
    const QRect screen = master.screen()->availableGeometry();
    master.setGeometry(screen.left() + 40, screen.top() + 40, 500, 400);
    master.show();
    QTRY_VERIFY(master.isVisible());
    // Three million characters would make the window far wider than a screen if the name's full
    // width counted in the layout.
    const std::string name = "Assemble " + std::string(3'000'000, 'x');
    write_text(book(), R"({"models": {"Long": {"operations": [{"op_num": 1, "op_name": ")" + name +
                           R"(", "equipment_available": 1}]}}})");
    // QPointer does not own the window and turns null if it is destroyed, which is why the wait
    // below tests the pointer first.
    QPointer<PlaybookReportWindow> w =
        zal::open_report(dialogs_, &master, QString::fromStdString(book()));
    QTRY_VERIFY(w && w->isVisible());
    EXPECT_TRUE(screen.contains(w->frameGeometry()))
        << w->frameGeometry().width() << "x" << w->frameGeometry().height() << " on "
        << screen.width() << "x" << screen.height();
    // The frame's size is taken from the master window, whose frame the window system draws the
    // same way. Centres are compared, so the sizes themselves are not pinned here.
    EXPECT_EQ(w->frameGeometry().center(),
              zal::centred_geometry(QSize(1200, 760), master.frameGeometry().size() - master.size(),
                                    master.frameGeometry(), screen)
                  .center());
    // The name is cut with "…" on one line; Save CSV stays in the window.
    ASSERT_EQ(w->rows().size(), 1u);
    const QString shown = w->rows()[0]->op_name_shown();
    // back() must not be called on an empty string, so this check has to stop the test.
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.back(), QChar(0x2026));
    // Without its last character, the ellipsis, the shown text must be an unchanged start of the
    // name. The failure text is cut to 40 characters.
    EXPECT_TRUE(QString::fromStdString(name).startsWith(shown.chopped(1)))
        << shown.left(40).toStdString();
    // The button's position is relative to its parent, so it is mapped to the window before the
    // two rectangles are compared.
    const QRect save(w->save_csv_button()->mapTo(w.data(), QPoint(0, 0)),
                     w->save_csv_button()->size());
    EXPECT_TRUE(w->rect().contains(save));
    // Removes the window while master and dialogs_, which it was given, still exist.
    delete w.data();
}

TEST_F(PlaybookWindow, ScreenReadersHearWhatEachValueIs) {
    auto w = open(BOOK_JSON);
    const PlaybookRow* pack = w->rows()[4];
    QStringList names;
    for (auto* child : pack->findChildren<QWidget*>()) {
        // Layout containers and other unnamed children are left out to keep the failure text
        // readable.
        if (!accessible_name(child).isEmpty()) {
            names << accessible_name(child);
        }
    }
    EXPECT_TRUE(names.contains(QStringLiteral("Operation Number, 30")))
        << names.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("Operation, Pack")));
    EXPECT_TRUE(names.contains(QStringLiteral("Operator Quantity, 0.33")));
    // On this desktop a drop-down's name is what it shows; what it is comes with it as its
    // description (the row's drop-down) or from its label (the model's).
    QComboBox* combo = pack->operator_combo();
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(combo);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(QAccessible::Value), QStringLiteral("Select..."));
    EXPECT_EQ(a->text(QAccessible::Description),
              QStringLiteral("Operator for operation 30 Pack, quantity 0.33"));
    choose(*w, 4, QStringLiteral("Operator E"));
    // The same interface is asked again after the choice. This holds only as long as choosing an
    // operator updates the row in place and does not rebuild its drop-down.
    EXPECT_EQ(a->text(QAccessible::Value), QStringLiteral("Operator E"));
    QAccessibleInterface* model = QAccessible::queryAccessibleInterface(w->model_combo());
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->text(QAccessible::Value), QStringLiteral("Line A"));
    const auto labels = model->relations(QAccessible::Label);
    // Exactly one label must be tied to the drop-down, and the check guards the index below.
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0].first->text(QAccessible::Name), QStringLiteral("Model:"));
}

} // namespace
