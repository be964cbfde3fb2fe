// Tables whose rows are made as the layout reaches them, and pages written as the table flows.
#include "pdf/pdf_writer.h"

#include "support/pdf_reader.h"
#include "support/temp_dir.h"

#include <QIODevice>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace zal::pdf;
using zal::test::TempDir;

ParagraphStyle small(double size = 7.0) {
    ParagraphStyle s;
    s.size = size;
    s.leading = size * 1.2;
    return s;
}

Document letter() {
    Document d;
    d.page.size = QPageSize(QPageSize::Letter);
    d.page.margins = QMarginsF(24, 24, 24, 24);
    return d;
}

// Row `i` of a table that holds every kind of row the layout treats apart: spans over three
// rows, a span that may break over twenty, rows kept with the next, a row taller than a page.
Row varied_row(int i) {
    Row r;
    r.cells.push_back(Cell(QStringLiteral("n%1").arg(i), small()));
    r.cells.push_back(Cell(QStringLiteral("text%1 of row").arg(i), small()));
    r.cells.push_back(Cell(QStringLiteral("v%1").arg(i * 7 % 13), small()));
    if (i % 40 == 5) {
        r.cells[0] = Cell(QStringLiteral("span%1").arg(i), small()).span(3, 1);
    }
    if (i % 97 == 50) {
        Cell c(QStringLiteral("long%1").arg(i), small());
        c.span(20, 1);
        c.span_may_break = true;
        r.cells[2] = c;
    }
    if (i % 31 == 7) {
        r.keep_with_next = true;
        r.line_below = Rule{1.0, Qt::red};
    }
    if (i == 123) {
        QStringList words;
        for (int w = 0; w < 900; ++w) {
            words << QStringLiteral("tall%1").arg(w);
        }
        r.cells[1] = Cell(words.join(QLatin1Char(' ')), small());
    }
    r.background = i % 2 == 0 ? QColor(Qt::white) : QColor(0xEE, 0xEE, 0xEE);
    return r;
}

Table varied_table_head() {
    Table t;
    t.col_widths = {90, 300, 90};
    t.header_rows = 1;
    t.grid = Rule{0.3, Qt::gray};
    t.padding = Padding{2, 2, 2, 2};
    Row head;
    head.cells = {Cell(QStringLiteral("HeadA"), small()), Cell(QStringLiteral("HeadB"), small()),
                  Cell(QStringLiteral("HeadC"), small())};
    t.rows.push_back(head);
    return t;
}

// Words and their places on every page.
std::vector<std::vector<std::pair<QString, QRectF>>> placed_words(const std::string& path) {
    const auto c = zal::test::read_pdf(QString::fromStdString(path));
    std::vector<std::vector<std::pair<QString, QRectF>>> out;
    for (const auto& p : c.pages) {
        out.emplace_back();
        for (const auto& w : p.words) {
            out.back().emplace_back(w.text, w.box);
        }
    }
    return out;
}

TEST(TableRowSource, PrintsTheRowsAsTheSameTableGivenWhole) {
    TempDir dir;
    constexpr int N = 600;
    Document whole = letter();
    Table given = varied_table_head();
    for (int i = 0; i < N; ++i) {
        given.rows.push_back(varied_row(i));
    }
    whole.blocks.push_back(Paragraph(QStringLiteral("Before the table"), small(12)));
    whole.blocks.push_back(given);
    whole.blocks.push_back(Paragraph(QStringLiteral("After the table"), small(12)));

    Document pulled = letter();
    Table sourced = varied_table_head();
    // The first rows given, the rest made.
    for (int i = 0; i < 10; ++i) {
        sourced.rows.push_back(varied_row(i));
    }
    sourced.more.count = N - 10;
    sourced.more.make = [](int i) {
        return varied_row(i + 10);
    };
    pulled.blocks.push_back(Paragraph(QStringLiteral("Before the table"), small(12)));
    pulled.blocks.push_back(sourced);
    pulled.blocks.push_back(Paragraph(QStringLiteral("After the table"), small(12)));

    const auto a = write_pdf_file(whole, QString::fromStdString(dir.file("whole.pdf")));
    const auto b = write_pdf_file(pulled, QString::fromStdString(dir.file("pulled.pdf")));
    ASSERT_TRUE(a.ok()) << a.error.toStdString();
    ASSERT_TRUE(b.ok()) << b.error.toStdString();
    EXPECT_GT(a.pages, 10);
    EXPECT_EQ(a.pages, b.pages);
    const auto wa = placed_words(dir.file("whole.pdf"));
    const auto wb = placed_words(dir.file("pulled.pdf"));
    ASSERT_EQ(wa.size(), wb.size());
    for (std::size_t p = 0; p < wa.size(); ++p) {
        EXPECT_EQ(wa[p], wb[p]) << "page " << p + 1;
    }
    EXPECT_EQ(zal::test::qpdf_problems(dir.file("pulled.pdf"), dir.file("qpdf.txt")), "");
}

// Counts what reaches it.
class CountingDevice : public QIODevice {
public:
    CountingDevice() { open(QIODevice::WriteOnly); }
    qint64 received = 0;

protected:
    qint64 writeData(const char*, qint64 len) override {
        received += len;
        return len;
    }
    qint64 readData(char*, qint64) override { return -1; }
};

int live_rows = 0;

void row_gone(void* pixels) {
    --live_rows;
    delete[] static_cast<uchar*>(pixels);
}

// With `one_group`, a label spans the whole table and may break: its rows form one group.
void expect_rows_let_go(bool one_group) {
    constexpr int N = 20000;
    Document d = letter();
    Table t = varied_table_head();
    CountingDevice device;
    int most_live = 0;
    qint64 received_at_last_row = -1;
    t.more.count = N;
    t.more.make = [&](int i) {
        most_live = std::max(most_live, live_rows);
        if (i == N - 1) {
            received_at_last_row = device.received;
        }
        Row r = varied_row(i);
        if (one_group) {
            // No other span: the label's is the only one.
            r.cells[0] = Cell(QStringLiteral("n%1").arg(i), small());
            r.cells[2] = Cell(QStringLiteral("v%1").arg(i), small());
            if (i == 0) {
                r.cells[0] = Cell(QStringLiteral("Everything"), small()).span(N, 1);
                r.cells[0].span_may_break = true;
            }
        }
        // A one-pixel picture that tells when the last copy of the row's cells is gone.
        auto* pixels = new uchar[4]{0, 0, 0, 0xFF};
        ++live_rows;
        r.cells[2].content.push_back(
            Image{QImage(pixels, 1, 1, 4, QImage::Format_ARGB32, row_gone, pixels), 1, 1});
        return r;
    };
    d.blocks.push_back(t);
    const auto r = write_pdf(d, device);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_GT(r.pages, 150);
    EXPECT_EQ(live_rows, 0);
    // A page holds about sixty rows: the table never holds more than a few pages of them.
    EXPECT_LT(most_live, 400);
    // Everything but the end of the document (the fonts, the list of pages and objects) was
    // written before the last row was made.
    EXPECT_GT(received_at_last_row, device.received * 8 / 10);
}

TEST(TableRowSource, PagesAreWrittenAndRowsLetGoAsTheTableFlows) {
    expect_rows_let_go(false);
}

TEST(TableRowSource, RowsUnderASpanThatMayBreakAreLetGoOnceWritten) {
    expect_rows_let_go(true);
}

} // namespace
