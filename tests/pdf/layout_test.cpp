/*
 * Checks the PDF writer from the outside: each test builds a Document of paragraphs, tables,
 * images or spacers, writes it to a temporary folder and examines the resulting file. Text and its
 * position come from reading the file back as words with boxes, while lines, fills and pictures
 * are checked by rendering the first page and sampling pixels. Positions are in points from the
 * page's top left corner, so expected values are sums of margin, column widths, leading and
 * padding. The fixture's write() also runs a structural check on the file; tests that need the raw
 * file or its fonts call write_pdf_file themselves.
 */
#include "pdf/pdf_writer.h"

#include "support/pdf_reader.h"
#include "support/temp_dir.h"

#include <QBuffer>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

using namespace zal::pdf;
using zal::test::PdfContent;
using zal::test::PdfPage;
using zal::test::TempDir;

// Each test gets its own folder, so fixed names such as out.pdf cannot clash between tests. Within
// one test a second write under the same name replaces the first file.
class Layout : public ::testing::Test {
protected:
    TempDir dir_;

    // Landscape Letter is 792 by 612 points. With the default margin of 24 the content runs from
    // 24 to 768 across and from 24 to 588 down, which leaves a height of 564.
    static Document letter_landscape(double margin = 24.0) {
        Document d;
        d.page.size = QPageSize(QPageSize::Letter);
        d.page.orientation = QPageLayout::Landscape;
        d.page.margins = QMarginsF(margin, margin, margin, margin);
        return d;
    }

    // Writes the document, checks the file with qpdf and reads it back.
    PdfContent write(const Document& d, const std::string& name = "out.pdf") {
        const std::string path = dir_.file(name);
        const auto r = write_pdf_file(d, QString::fromStdString(path));
        // These are EXPECTs because a fatal ASSERT returns without a value, which does not compile
        // in a function that returns PdfContent. A caller that indexes pages must therefore check
        // their number itself where it can vary.
        EXPECT_TRUE(r.ok()) << r.error.toStdString();
        EXPECT_EQ(zal::test::qpdf_problems(path, dir_.file("qpdf.txt")), "");
        auto c = zal::test::read_pdf(QString::fromStdString(path));
        EXPECT_TRUE(c.loaded);
        // The page count the writer reports has to agree with the pages really in the file.
        EXPECT_EQ(static_cast<int>(c.pages.size()), r.pages);
        return c;
    }

    QString path(const std::string& name) const { return QString::fromStdString(dir_.file(name)); }
};

// Leading is the distance from one line to the next, so a cell of n lines is n times the leading
// high, plus its padding.
ParagraphStyle style(double size, double leading, HAlign a = HAlign::left, Wrap w = Wrap::words) {
    ParagraphStyle s;
    s.size = size;
    s.leading = leading;
    s.align = a;
    s.wrap = w;
    return s;
}

// Every word carries its own number, so a word that is lost, doubled or out of order shows up in a
// plain comparison.
QString numbered_words(int n, const QString& stem = QStringLiteral("word")) {
    QStringList w;
    for (int i = 0; i < n; ++i) {
        w << stem + QString::number(i);
    }
    return w.join(QLatin1Char(' '));
}

// Joins the pages in order, which lets a test compare text that flows over a page break as one
// sequence.
QStringList all_words(const PdfContent& c) {
    QStringList out;
    for (const auto& p : c.pages) {
        for (const auto& w : p.words) {
            out << w.text;
        }
    }
    return out;
}

TEST_F(Layout, PageSizeMarginsAndLiteralText) {
    Document d = letter_landscape(24.0);
    d.title = QStringLiteral("Sizes & <names>");
    // Markup and entities are ordinary text here: the tags must be printed, and "&amp;" must stay
    // five characters instead of becoming "&".
    d.blocks.push_back(
        Paragraph(QStringLiteral("Tom & Jerry <b>bold</b> > 5 &amp;"), body_style(10)));
    // A CR LF pair and a lone CR each count as one line break, so "one" and "two" have no empty
    // line between them.
    d.blocks.push_back(Paragraph(QStringLiteral("one\r\ntwo\rthree"), body_style(10)));
    const auto c = write(d);
    ASSERT_EQ(c.pages.size(), 1u);
    EXPECT_DOUBLE_EQ(c.pages[0].size.width(), 792.0);
    EXPECT_DOUBLE_EQ(c.pages[0].size.height(), 612.0);
    EXPECT_EQ(c.pages[0].text.trimmed(),
              QStringLiteral("Tom & Jerry <b>bold</b> > 5 &amp;\none\ntwo\nthree"));
    const auto tom = c.pages[0].find(QStringLiteral("Tom"));
    ASSERT_EQ(tom.size(), 1u);
    EXPECT_NEAR(tom[0].box.left(), 24.0, 1.0);
    EXPECT_GE(tom[0].box.top(), 23.5);
    // The bottom of the first line may lie at most 12.5 points below the margin, so the text
    // really starts at the page top.
    EXPECT_LT(tom[0].box.bottom(), 24.0 + 12.0 + 0.5);
}

TEST_F(Layout, RunsChangeFaceWithinOneLine) {
    Document d = letter_landscape();
    d.blocks.push_back(Paragraph({zal::pdf::Run{QStringLiteral("SIMULATION:"), Face::bold, {}},
                                  zal::pdf::Run{QStringLiteral(" Line A"), {}, {}}},
                                 body_style(9)));
    const std::string file = dir_.file("runs.pdf");
    ASSERT_TRUE(write_pdf_file(d, QString::fromStdString(file)).ok());
    const auto doc = Poppler::Document::load(QString::fromStdString(file));
    ASSERT_TRUE(doc);
    QStringList fonts;
    for (const auto& f : doc->fonts()) {
        fonts << f.name();
        EXPECT_TRUE(f.isEmbedded()) << f.name().toStdString();
    }
    // Where both names begin alike, sorting puts the shorter one first, which makes fonts[0] the
    // regular face and fonts[1] the bold one.
    fonts.sort();
    // Helvetica's metric twin, embedded, in both faces the paragraph uses.
    ASSERT_EQ(fonts.size(), 2) << fonts.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(fonts[0].endsWith(QStringLiteral("Sans"))) << fonts[0].toStdString();
    EXPECT_TRUE(fonts[1].endsWith(QStringLiteral("Sans-Bold"))) << fonts[1].toStdString();
    const auto c = zal::test::read_pdf(QString::fromStdString(file));
    EXPECT_EQ(c.pages[0].text.trimmed(), QStringLiteral("SIMULATION: Line A"));
}

// What a viewer copies is what the fonts' ToUnicode maps say: a space must come back as a space
// in every face and wherever it is drawn (paragraph, run, cell, cut text, no-break blank).
TEST_F(Layout, CopiedTextHasSpacesWhereSpacesArePrinted) {
    Document d = letter_landscape();
    d.blocks.push_back(Paragraph({zal::pdf::Run{QStringLiteral("SIMULATION:"), Face::bold, {}},
                                  zal::pdf::Run{QStringLiteral(" Line A"), {}, {}}},
                                 body_style(9)));
    // Two ordinary spaces surround two no-break ones. The expected line further down has a single
    // blank there, so the whole run must read back as one gap between words.
    d.blocks.push_back(Paragraph(QStringLiteral("Baseline Model: A \u00A0\u00A0 Improved"),
                                 style(8, 10, HAlign::left, Wrap::none)));
    Table t;
    t.col_widths = {60, 200};
    Row row;
    row.cells = {
        Cell(QStringLiteral("OP A"), style(7.5, 9)),
        Cell(QStringLiteral("Pack and ship the doors"), style(7.5, 9, HAlign::left, Wrap::none))};
    t.rows.push_back(row);
    d.blocks.push_back(t);
    const auto c = write(d, "spaces.pdf");
    const auto copied = zal::test::copied_characters(dir_.file("spaces.pdf"), dir_.file("qdf.pdf"));
    // The loop below would pass on an empty list, so there must be characters to check.
    ASSERT_FALSE(copied.empty());
    EXPECT_NE(std::find(copied.begin(), copied.end(), U' '), copied.end());
    for (const char32_t ch : copied) {
        EXPECT_GE(ch, U' ') << "a glyph copies as control character " << static_cast<int>(ch);
    }
    EXPECT_EQ(zal::test::lines_of(c.pages[0].text),
              (QStringList{QStringLiteral("SIMULATION: Line A"),
                           QStringLiteral("Baseline Model: A Improved"),
                           QStringLiteral("OP A Pack and ship the doors")}));
}

// Symbols and emoji the sans family lacks come from the fallback fonts, embedded, and copy back
// as themselves; a character no font has prints as the replacement mark, never an empty box.
TEST_F(Layout, CharactersTheSansFamilyLacksComeFromFallbackFonts) {
    // Checked first, so that a missing fallback font is named here and not discovered later as a
    // puzzling glyph or text mismatch.
    ASSERT_TRUE(fallback_families().contains(QStringLiteral("DejaVu Sans")));
    ASSERT_TRUE(fallback_families().contains(QStringLiteral("Symbola")));
    Document d = letter_landscape();
    const QString name = QStringLiteral("Weld \u2713 \u2605 \u2705 \u2B50 \u274C \u26BD end");
    d.blocks.push_back(Paragraph(name, body_style(12)));
    // Emoji beyond U+FFFF, from both fallbacks, on two pages.
    const QString faces = QString::fromUtf8("Team \xF0\x9F\x98\x80 tools \xF0\x9F\x9B\xA0 truck "
                                            "\xF0\x9F\x9A\x9A done");
    d.blocks.push_back(Paragraph(faces, body_style(12)));
    d.blocks.push_back(Paragraph({zal::pdf::Run{QStringLiteral("Bold \u2705"), Face::bold, {}},
                                  zal::pdf::Run{QStringLiteral(" unknown \u0378 mark"), {}, {}}},
                                 body_style(12)));
    // Taller than the 564 points between the margins, so the paragraph after it has to start on
    // the second page.
    d.blocks.push_back(Spacer{600});
    d.blocks.push_back(Paragraph(QString::fromUtf8("Next \xF0\x9F\x9B\xA0 \xF0\x9F\x98\x83 page"),
                                 Paragraph(name, body_style(12)).style));
    const auto c = write(d, "symbols.pdf");
    ASSERT_EQ(c.pages.size(), 2u);
    EXPECT_EQ(zal::test::lines_of(c.pages[0].text),
              (QStringList{name, faces, QStringLiteral("Bold \u2705 unknown \uFFFD mark")}));
    EXPECT_EQ(zal::test::lines_of(c.pages[1].text),
              QStringList(QString::fromUtf8("Next \xF0\x9F\x9B\xA0 \xF0\x9F\x98\x83 page")));

    const auto copied =
        zal::test::copied_characters(dir_.file("symbols.pdf"), dir_.file("qdf.pdf"));
    // U+1F603 is used only on the second page, so the list also proves that characters first met
    // on a later page get their copy mapping.
    for (const char32_t ch :
         {U'\u2713', U'\u2605', U'\u2705', U'\u2B50', U'\u274C', U'\u26BD', U'\uFFFD',
          U'\U0001F600', U'\U0001F6E0', U'\U0001F69A', U'\U0001F603'}) {
        EXPECT_NE(std::find(copied.begin(), copied.end(), ch), copied.end())
            << "no glyph copies as U+" << std::hex << static_cast<int>(ch);
    }
    const auto doc = Poppler::Document::load(path("symbols.pdf"));
    ASSERT_TRUE(doc);
    QStringList fonts;
    for (const auto& f : doc->fonts()) {
        fonts << f.name();
        EXPECT_TRUE(f.isEmbedded()) << f.name().toStdString();
    }
    EXPECT_TRUE(fonts.filter(QStringLiteral("DejaVuSans")).size() >= 1)
        << fonts.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(fonts.filter(QStringLiteral("Symbola")).size() >= 1)
        << fonts.join(QLatin1Char(',')).toStdString();

    // Each symbol is drawn: ink inside its word box.
    const QImage page = zal::test::render_pdf_page(path("symbols.pdf"), 0, 288.0);
    for (const QString& w : {QStringLiteral("\u2705"), QStringLiteral("\u2B50")}) {
        const auto found = c.pages[0].find(w);
        ASSERT_FALSE(found.empty()) << w.toStdString();
        const QRectF box = found[0].box;
        int dark = 0;
        for (int y = static_cast<int>(box.top() * 4); y < static_cast<int>(box.bottom() * 4); ++y) {
            for (int x = static_cast<int>(box.left() * 4); x < static_cast<int>(box.right() * 4);
                 ++x) {
                dark += qGray(page.pixel(x, y)) < 128 ? 1 : 0;
            }
        }
        // A square point holds 16 pixels, so 40 dark ones are 2.5 square points of ink: more than
        // a stray edge, and impossible for a glyph that was left blank.
        EXPECT_GT(dark, 40) << w.toStdString();
    }
}

TEST_F(Layout, VerticalSpacing) {
    // Baselines step by leading, space after, spacer and space before; a page top swallows the
    // space before of its first paragraph.
    Document d = letter_landscape(30.0);
    auto s = style(10, 14);
    s.space_before = 20;
    s.space_after = 5;
    d.blocks.push_back(Paragraph(QStringLiteral("alpha"), s));
    d.blocks.push_back(Paragraph(QStringLiteral("beta"), s));
    d.blocks.push_back(Spacer{40});
    d.blocks.push_back(Paragraph(QStringLiteral("gamma"), s));
    const auto c = write(d);
    // The three words share font and size, so the bottoms of their boxes keep the same distance
    // from the baseline and can stand in for it.
    const double a = c.pages[0].find(QStringLiteral("alpha"))[0].box.bottom();
    const double b = c.pages[0].find(QStringLiteral("beta"))[0].box.bottom();
    const double g = c.pages[0].find(QStringLiteral("gamma"))[0].box.bottom();
    // One line step of 14, then 5 after alpha and 20 before beta: 39 points. The two spaces add
    // up; the larger one does not absorb the smaller.
    EXPECT_NEAR(b - a, 14 + 5 + 20, 0.2);
    // The spacer's 40 comes on top of the same 39, so gamma lies 79 points below beta.
    EXPECT_NEAR(g - b, 14 + 5 + 40 + 20, 0.2);
    // Had the 20 points of space before been kept at the page top, the line would start at 50,
    // beyond this limit of 44.
    EXPECT_LT(c.pages[0].find(QStringLiteral("alpha"))[0].box.top(), 30.0 + 14);
}

TEST_F(Layout, WrapModes) {
    const QString words = numbered_words(60);
    const QString letters =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    // Sixty capital W at 9 points are far wider than the 200 point column, and without a space
    // there is nowhere to wrap.
    const QString wide = QString(60, QLatin1Char('W'));
    const struct {
        const char* name;
        Wrap wrap;
        QString text;
        bool several_lines;
    } cases[] = {
        {"words", Wrap::words, words, true},
        {"anywhere", Wrap::anywhere, letters, true},
        {"none cut", Wrap::none, wide, false},
        {"none fits", Wrap::none, QStringLiteral("short & sweet"), false},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        Document d = letter_landscape(36.0);
        Table t;
        t.col_widths = {200.0};
        t.align = HAlign::left;
        t.rows.push_back(Row{{Cell(tc.text, style(9, 11, HAlign::left, tc.wrap))}, {}, {}, {}, 0});
        d.blocks.push_back(t);
        const auto c = write(d);
        ASSERT_EQ(c.pages.size(), 1u);
        double top = 1e9;
        double bottom = 0;
        for (const auto& w : c.pages[0].words) {
            // The column runs from the margin at 36 to 236, and half a point is allowed for glyphs
            // that reach slightly past their advance.
            EXPECT_GE(w.box.left(), 36.0 - 0.5) << w.text.toStdString();
            EXPECT_LE(w.box.right(), 236.0 + 0.5) << w.text.toStdString();
            top = std::min(top, w.box.top());
            bottom = std::max(bottom, w.box.bottom());
        }
        // One line fits within its leading of 11 points, so a larger extent from the highest box
        // top to the lowest box bottom means that the text wrapped.
        EXPECT_EQ(bottom - top > 11.0, tc.several_lines) << bottom - top;
        QString text = c.pages[0].text;
        // A break inside the unspaced letters reads back as a newline. Without it the pieces must
        // join to the original string again.
        text.remove(QLatin1Char('\n'));
        if (tc.wrap == Wrap::words) {
            // No word is broken and every one comes in order.
            EXPECT_EQ(all_words(c).join(QLatin1Char(' ')), words);
        } else if (tc.wrap == Wrap::anywhere) {
            EXPECT_EQ(text.trimmed(), letters);
        } else if (tc.text == wide) {
            // Text that may not wrap is cut at a character and ends in three dots, and the result
            // is shorter than the 60 characters put in.
            EXPECT_TRUE(text.trimmed().endsWith(QStringLiteral("W..."))) << text.toStdString();
            EXPECT_LT(text.trimmed().size(), wide.size());
        } else {
            EXPECT_EQ(text.trimmed(), tc.text);
        }
    }
}

TEST_F(Layout, HorizontalAlignmentInCells) {
    Document d = letter_landscape(36.0);
    Table t;
    t.col_widths = {200.0, 200.0, 200.0};
    t.align = HAlign::left;
    // The first two values are the sides and the last two top and bottom: text starts 4 points
    // inside its column, and a row is 6 points higher than its lines.
    t.padding = Padding{4, 4, 3, 3};
    t.rows.push_back(Row{{Cell(QStringLiteral("left"), style(9, 11, HAlign::left)),
                          Cell(QStringLiteral("middle"), style(9, 11, HAlign::center)),
                          Cell(QStringLiteral("right"), style(9, 11, HAlign::right))},
                         {},
                         {},
                         {},
                         0});
    d.blocks.push_back(t);
    const auto c = write(d);
    const auto& p = c.pages[0];
    EXPECT_NEAR(p.find(QStringLiteral("left"))[0].box.left(), 36 + 4, 0.6);
    // The second column runs from 236 to 436, so its centre is 336. The equal side paddings cancel
    // out and do not move it.
    EXPECT_NEAR(p.find(QStringLiteral("middle"))[0].box.center().x(), 36 + 300, 0.6);
    // The three columns end at 636; the right padding brings the text's edge to 632.
    EXPECT_NEAR(p.find(QStringLiteral("right"))[0].box.right(), 36 + 600 - 4, 0.6);
}

// Builds a grid table whose cells can all be told apart: HEADA0 and HEADB0 in the first header
// row, then row0 and text0, row1 and text1. The header rows come first, so with one of them body
// row i is t.rows[i + 1]. A header row is 16 points high (10 + 6) and a body row 15.6 (9.6 + 6),
// which the tests use to fill pages.
Table numbered_table(int rows, int header_rows = 1) {
    Table t;
    t.col_widths = {100.0, 300.0};
    t.header_rows = header_rows;
    t.padding = Padding{4, 4, 3, 3};
    t.grid = Rule{0.6, Qt::black};
    t.valign = VAlign::middle;
    auto bold = style(8.5, 10);
    bold.face = Face::bold;
    for (int h = 0; h < header_rows; ++h) {
        t.rows.push_back(Row{{Cell(QStringLiteral("HEADA%1").arg(h), bold),
                              Cell(QStringLiteral("HEADB%1").arg(h), bold)},
                             QColor(0xD9, 0xD9, 0xD9),
                             {},
                             {},
                             0});
    }
    for (int i = 0; i < rows; ++i) {
        t.rows.push_back(Row{{Cell(QStringLiteral("row%1").arg(i), style(8, 9.6)),
                              Cell(QStringLiteral("text%1 & more").arg(i), style(8, 9.6))},
                             {},
                             {},
                             {},
                             0});
    }
    return t;
}

TEST_F(Layout, TableSplitsBetweenRowsAndRepeatsItsHeader) {
    int previous_pages = 0;
    // About 35 body rows fit on a page below the header, so the three sizes need one page, then
    // two, then several, and the page count must rise each time.
    for (int rows : {10, 60, 150}) {
        SCOPED_TRACE(rows);
        Document d = letter_landscape(24.0);
        d.blocks.push_back(Paragraph(QStringLiteral("Before the table"), body_style(10)));
        d.blocks.push_back(numbered_table(rows));
        const auto c = write(d, "split" + std::to_string(rows) + ".pdf");
        EXPECT_GT(static_cast<int>(c.pages.size()), previous_pages);
        previous_pages = static_cast<int>(c.pages.size());
        QStringList seen;
        for (std::size_t p = 0; p < c.pages.size(); ++p) {
            const auto& page = c.pages[p];
            const auto head = page.find(QStringLiteral("HEADA0"));
            // Exactly one copy of the header on each page: none missing after a break, none
            // doubled.
            ASSERT_EQ(head.size(), 1u) << "page " << p;
            for (const auto& w : page.words) {
                if (p > 0) {
                    // Nothing may stand above the repeated header on a later page, neither a
                    // leftover row nor a piece of the paragraph.
                    EXPECT_GE(w.box.top(), head[0].box.top() - 0.01) << w.text.toStdString();
                }
                EXPECT_LE(w.box.bottom(), 612.0 - 24.0) << w.text.toStdString();
                if (w.text.startsWith(QStringLiteral("row"))) {
                    seen << w.text;
                }
            }
            if (p > 0) {
                // On the first page the paragraph pushes the header down by about 12 points. Later
                // pages have no paragraph, so the header sits that much higher, directly at the
                // margin.
                EXPECT_NEAR(head[0].box.top(),
                            c.pages[0].find(QStringLiteral("HEADA0"))[0].box.top() - 12.0, 1.0)
                    << "the header starts the later pages";
            }
        }
        QStringList expected;
        for (int i = 0; i < rows; ++i) {
            expected << QStringLiteral("row%1").arg(i);
        }
        // Comparing the full sequence catches a row that is dropped, repeated or moved at a page
        // break.
        EXPECT_EQ(seen, expected);
    }
}

TEST_F(Layout, HeaderIsNotLeftAloneAtThePageFoot) {
    Document d = letter_landscape(24.0);
    // Fill the page so that only the header would fit under the paragraphs.
    for (int i = 0; i < 45; ++i) {
        d.blocks.push_back(Paragraph(QStringLiteral("filler%1").arg(i), style(10, 12.4)));
    }
    d.blocks.push_back(numbered_table(3));
    const auto c = write(d);
    ASSERT_EQ(c.pages.size(), 2u);
    // The header has to wait for its first body row: both appear on the second page and no trace
    // of the header stays on the first.
    EXPECT_TRUE(c.pages[0].find(QStringLiteral("HEADA0")).empty());
    EXPECT_EQ(c.pages[1].find(QStringLiteral("HEADA0")).size(), 1u);
    EXPECT_EQ(c.pages[1].find(QStringLiteral("row0")).size(), 1u);
}

TEST_F(Layout, SpannedCellsAreCentredOverWhatTheyCover) {
    Document d = letter_landscape(36.0);
    Table t;
    t.col_widths = {80, 100, 100, 100, 100};
    t.align = HAlign::left;
    t.padding = Padding{4, 4, 3, 3};
    t.grid = Rule{0.6, Qt::black};
    t.valign = VAlign::middle;
    const auto s = style(8, 9.6, HAlign::center);
    for (int i = 0; i < 3; ++i) {
        Row r;
        r.cells.resize(5);
        if (i == 0) {
            // span takes rows first, then columns: the label covers column 0 of all three rows,
            // while "Merged" covers columns 2 to 4 of the first row.
            r.cells[0] = Cell(QStringLiteral("Label"), s).span(3, 1);
            r.cells[2] = Cell(QStringLiteral("Merged"), s).span(1, 3);
            r.cells[3] = Cell(QStringLiteral("Hidden"), s); // covered by the span: not shown
        }
        // Three lines in a column that no span touches give every row the same known height,
        // whatever the spanning cells need.
        r.cells[1] = Cell(QStringLiteral("one\ntwo\nthree"), s);
        t.rows.push_back(r);
    }
    d.blocks.push_back(t);
    const auto c = write(d);
    const auto& p = c.pages[0];
    EXPECT_TRUE(p.find(QStringLiteral("Hidden")).empty());
    const auto label = p.find(QStringLiteral("Label"));
    ASSERT_EQ(label.size(), 1u);
    // Three lines of 9.6 plus 3 points of padding above and below: 34.8 for each row.
    const double row_h = 3 * 9.6 + 6;
    // Centred over all three rows, so 1.5 row heights below the margin: 36 + 52.2 = 88.2. Centred
    // in its first row only, the label would be at 53.4.
    EXPECT_NEAR(label[0].box.center().y(), 36 + 1.5 * row_h, 0.8);
    EXPECT_NEAR(label[0].box.center().x(), 36 + 40, 0.6);
    const auto merged = p.find(QStringLiteral("Merged"));
    ASSERT_EQ(merged.size(), 1u);
    // Columns 2 to 4 start at 36 + 80 + 100 = 216 and are 300 wide together, so the middle is at
    // 366.
    EXPECT_NEAR(merged[0].box.center().x(), 36 + 180 + 150, 0.6);
    EXPECT_NEAR(merged[0].box.center().y(), 36 + 0.5 * row_h, 0.8);
}

TEST_F(Layout, SpanLongerThanAPageShowsItsLabelOnEveryPage) {
    Document d = letter_landscape(24.0);
    Table t = numbered_table(120);
    // Row 0 is the header, so the span starts at the first body row and covers all 120 of them. At
    // 15.6 points each they need 1872 points, more than three pages of 564.
    t.rows[1].cells[0] = Cell(QStringLiteral("Unassigned"), style(8.5, 10)).span(120, 1);
    d.blocks.push_back(t);
    const auto c = write(d);
    ASSERT_GE(c.pages.size(), 3u);
    QStringList seen;
    for (const auto& page : c.pages) {
        // The span is cut at each page break and its label is set again in every part, so a reader
        // of any page sees which group the rows belong to.
        EXPECT_EQ(page.find(QStringLiteral("Unassigned")).size(), 1u);
        for (const auto& w : page.words) {
            if (w.text.startsWith(QStringLiteral("text"))) {
                seen << w.text;
            }
        }
    }
    // The first column is hidden by the span, so the rows are counted by their second column; the
    // first and last entries confirm that neither end was lost.
    EXPECT_EQ(seen.size(), 120);
    EXPECT_EQ(seen.front(), QStringLiteral("text0"));
    EXPECT_EQ(seen.back(), QStringLiteral("text119"));
}

TEST_F(Layout, RowTallerThanAPageContinuesOnTheNext) {
    Document d = letter_landscape(24.0);
    Table t = numbered_table(2);
    const QString words = numbered_words(1500, QStringLiteral("w"));
    // Replaces the second cell of the first body row. 1500 words in a 300 point column cannot fit
    // on one page, so the row itself has to be split between its lines.
    t.rows[1].cells[1] = Cell(words, style(8, 9.6));
    d.blocks.push_back(t);
    const auto c = write(d);
    ASSERT_GE(c.pages.size(), 2u);
    for (const auto& page : c.pages) {
        // The header repeats even where the break falls inside a row and not between two rows.
        EXPECT_EQ(page.find(QStringLiteral("HEADB0")).size(), 1u);
        for (const auto& w : page.words) {
            EXPECT_LE(w.box.bottom(), 612.0 - 24.0 + 0.01);
        }
    }
    QStringList got;
    for (const auto& w : all_words(c)) {
        // No header or other body word starts with a small w, so this filter keeps exactly the
        // words of the tall cell.
        if (w.startsWith(QLatin1Char('w'))) {
            got << w;
        }
    }
    EXPECT_EQ(got.join(QLatin1Char(' ')), words);
    // The next row follows where the tall one ends, so it must be found once on the last page.
    EXPECT_EQ(c.pages.back().find(QStringLiteral("row1")).size(), 1u);
}

// Pixels of a rendered page at 4 px per point.
class Pixels {
public:
    // Renders page 0 only; 288 dpi divided by 72 points per inch gives the factor 4 used in at().
    explicit Pixels(const QString& file) : img_(zal::test::render_pdf_page(file, 0, 288)) {}
    // Truncates to the pixel that contains the point: y = 55.25 reads pixel row 221.
    QColor at(double x, double y) const { return img_.pixelColor(int(x * 4), int(y * 4)); }
    bool valid() const { return !img_.isNull(); }

private:
    QImage img_;
};

// Tells black lines from the other rules in use: the red B91C1C has a lightness of (185 + 28) / 2
// = 106 and the grey D6D6D6 has 214, so neither counts as dark. The green 15803D, at 74, would, so
// fills need an exact colour check.
bool dark(const QColor& c) {
    return c.lightness() < 90;
}

// Images may be stored with lossy compression; a channel may be off by a few levels.
bool near(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) <= 4 && std::abs(a.green() - b.green()) <= 4 &&
           std::abs(a.blue() - b.blue()) <= 4;
}

TEST_F(Layout, BackgroundsGridAndRules) {
    Document d = letter_landscape(36.0);
    Table t;
    t.col_widths = {100, 100};
    t.align = HAlign::left;
    t.padding = Padding{4, 4, 3, 3};
    t.grid = Rule{0.6, Qt::black};
    for (int i = 0; i < 4; ++i) {
        Row r;
        // The cells are empty on purpose: they still take one line of 14 points, and no glyph can
        // get in the way of a sampled pixel.
        r.cells = {Cell(QString(), style(8, 14)), Cell(QString(), style(8, 14))};
        t.rows.push_back(r);
    }
    t.rows[0].background = QColor(0xD9, 0xD9, 0xD9);
    t.rows[1].cells[1].background = QColor(0x15, 0x80, 0x3D);
    t.rows[2].line_above = Rule{0.35 * 4, QColor(0xD6, 0xD6, 0xD6)}; // wide enough to sample
    t.rows[3].line_below = Rule{2.0, QColor(0xB9, 0x1C, 0x1C)};
    d.blocks.push_back(t);
    ASSERT_TRUE(write_pdf_file(d, path("grid.pdf")).ok());
    Pixels px(path("grid.pdf"));
    ASSERT_TRUE(px.valid());
    const double row = 20; // 14 leading + 6 padding
    // Row i starts at 36 + 20 i, so adding 10 samples the middle of a row, well away from its
    // lines. This one shows that the row's background reaches the cell.
    EXPECT_EQ(px.at(36 + 50, 36 + 10), QColor(0xD9, 0xD9, 0xD9));
    EXPECT_EQ(px.at(36 + 150, 36 + row + 10), QColor(0x15, 0x80, 0x3D));
    // The left cell beside the green one stays white, so a cell's background does not spread to
    // its row.
    EXPECT_EQ(px.at(36 + 50, 36 + row + 10), QColor(Qt::white));
    // Grid: outer frame and the line between the columns.
    EXPECT_TRUE(dark(px.at(36, 36 + 10)));
    // The vertical lines stand at x = 36, 136 and 236, the sums of the column widths from the
    // margin.
    EXPECT_TRUE(dark(px.at(36 + 100, 36 + 10)));
    EXPECT_TRUE(dark(px.at(36 + 200, 36 + 3 * row + 10)));
    EXPECT_TRUE(dark(px.at(36 + 50, 36 + row)));
    // A rule takes the grid's place on its edge.
    EXPECT_EQ(px.at(36 + 50, 36 + 2 * row), QColor(0xD6, 0xD6, 0xD6));
    EXPECT_EQ(px.at(36 + 150, 36 + 4 * row), QColor(0xB9, 0x1C, 0x1C));
    // Three points under the bottom edge at 116 the page is white again: the 2 point rule ends at
    // 117 and nothing is drawn below the table.
    EXPECT_EQ(px.at(36 + 50, 36 + 4 * row + 3), QColor(Qt::white));
}

// The phase report's RESULTS row has a heavy line below and the OVERALL row under it a lighter
// line above: the shared edge shows both, so the heavy one is not lost.
TEST_F(Layout, RulesMeetingOnOneEdgeAreBothDrawn) {
    Document d = letter_landscape(36.0);
    Table t;
    t.col_widths = {100};
    t.align = HAlign::left;
    t.padding = Padding{4, 4, 3, 3};
    t.grid = Rule{0.6, Qt::black};
    for (int i = 0; i < 2; ++i) {
        Row r;
        r.cells = {Cell(QString(), style(8, 14))};
        t.rows.push_back(r);
    }
    t.rows[0].line_below = Rule{2.0, QColor(0xB9, 0x1C, 0x1C)};
    t.rows[1].line_above = Rule{0.6, Qt::black};
    d.blocks.push_back(t);
    ASSERT_TRUE(write_pdf_file(d, path("edge.pdf")).ok());
    Pixels px(path("edge.pdf"));
    ASSERT_TRUE(px.valid());
    const double edge = 36 + 20; // one row of 14 leading + 6 padding
    // The black rule is drawn over the red one. dark() is false for this red, so the check fails
    // if only the heavy line is there.
    EXPECT_TRUE(dark(px.at(36 + 50, edge)));
    // The red rule covers 55 to 57 and the black one only 55.7 to 56.3, so samples at 55.25 and
    // 56.75 see red on both sides of the black.
    EXPECT_EQ(px.at(36 + 50, edge - 0.75), QColor(0xB9, 0x1C, 0x1C));
    EXPECT_EQ(px.at(36 + 50, edge + 0.75), QColor(0xB9, 0x1C, 0x1C));
}

TEST_F(Layout, ImagesAtTheirGivenSize) {
    Document d = letter_landscape(24.0);
    QImage red(10, 20, QImage::Format_RGB32);
    red.fill(QColor(255, 0, 0));
    d.blocks.push_back(Image{red, 36, 36, HAlign::right});
    d.blocks.push_back(Image{QImage(), 50, 50, HAlign::left}); // keeps its space
    d.blocks.push_back(Paragraph(QStringLiteral("below"), body_style(10)));
    ASSERT_TRUE(write_pdf_file(d, path("image.pdf")).ok());
    Pixels px(path("image.pdf"));
    // The right edge is at 792 - 24 = 768, so an image 36 wide covers 732 to 768 and has its
    // middle at 750. The 10 by 20 pixel source is stretched to the given square, not fitted by its
    // proportions.
    EXPECT_TRUE(near(px.at(792 - 24 - 18, 24 + 18), QColor(255, 0, 0)));
    // One point to the left of the image and, in the next check, one point below it: both white,
    // so it is no larger than asked.
    EXPECT_EQ(px.at(792 - 24 - 37, 24 + 18), QColor(Qt::white));
    EXPECT_EQ(px.at(792 - 24 - 18, 24 + 37), QColor(Qt::white));
    const auto c = zal::test::read_pdf(path("image.pdf"));
    // The red image takes 36 points and the null one still takes its 50, so the text begins near
    // 24 + 86 = 110. Without the reserved space it would be near 60.
    EXPECT_NEAR(c.pages[0].find(QStringLiteral("below"))[0].box.top(), 24 + 36 + 50 + 1, 1.5);
}

// A picture goes in deflated, as drawn: never as JPEG, whose blur would soften a chart's lines
// and digits, and whose encoder is a plugin that one machine has and another has not.
TEST_F(Layout, PicturesAreStoredWithoutLoss) {
    Document d = letter_landscape();
    QImage checks(16, 16, QImage::Format_RGB32);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            // Squares of 4 pixels, alternating red and blue: x = 3 and x = 4 in the first row
            // differ, which gives the picture many hard edges.
            checks.setPixelColor(x, y,
                                 ((x / 4 + y / 4) % 2) ? QColor(255, 0, 0) : QColor(0, 0, 255));
        }
    }
    d.blocks.push_back(Image{checks, 64, 64, HAlign::left});
    ASSERT_TRUE(write_pdf_file(d, path("checks.pdf")).ok());
    const std::string bytes = zal::test::read_text(dir_.file("checks.pdf"));
    // Makes sure that an image is in the file at all; otherwise the missing JPEG filter name,
    // DCTDecode, would prove nothing.
    EXPECT_NE(bytes.find("/Subtype /Image"), std::string::npos);
    EXPECT_EQ(bytes.find("/DCTDecode"), std::string::npos);
}

// Sizes with decimals print at their size, not rounded to whole points.
TEST_F(Layout, FractionalSizesPrintAtTheirSize) {
    Document d = letter_landscape();
    // The first size has to stay 10.0, because the widths of all the others are measured against
    // it.
    const std::vector<double> sizes = {10.0, 8.5, 7.5, 5.8, 5.5};
    for (double size : sizes) {
        d.blocks.push_back(
            Paragraph(QStringLiteral("Throughput"), paragraph_style(Face::bold, size, 12)));
    }
    const auto c = write(d);
    const auto words = c.pages[0].find(QStringLiteral("Throughput"));
    ASSERT_EQ(words.size(), sizes.size());
    for (std::size_t i = 1; i < sizes.size(); ++i) {
        SCOPED_TRACE(sizes[i]);
        // At 8.5 points the word must be 0.85 times as wide as at 10. Rounded to 9 points it would
        // be 0.9, far outside the tolerance.
        EXPECT_NEAR(words[i].box.width() / words[0].box.width(), sizes[i] / 10.0, 0.005);
    }
}

// A4 keeps its exact box (Qt writes whole points), with the content where the layout put it.
TEST_F(Layout, A4PageBoxIsExact) {
    Document d;
    d.page.size = QPageSize(QPageSize::A4);
    d.page.orientation = QPageLayout::Landscape;
    d.page.margins = QMarginsF(27.36, 27.36, 27.36, 27.36);
    Table t;
    // The page width less both margins, 841.89 - 2 * 27.36, so the cell's fill ends exactly at the
    // right margin.
    t.col_widths = {787.17};
    Row row;
    row.cells.push_back(Cell(QStringLiteral("top"), body_style(10)));
    row.cells[0].background = QColor(0, 0, 255);
    row.cells[0].border.bottom = Rule{2.0, QColor(255, 0, 0)};
    // Higher than the single line of text needs, which puts the bottom edge at a known place:
    // 27.36 + 40 = 67.36.
    row.min_height = 40;
    t.rows.push_back(row);
    d.blocks.push_back(t);
    const auto c = write(d);
    // A box rounded to whole points would be 842 wide, 0.11 off, and fail here.
    EXPECT_NEAR(c.pages[0].size.width(), 841.89, 0.005);
    EXPECT_NEAR(c.pages[0].size.height(), 595.28, 0.005);
    Pixels px(path("out.pdf"));
    // Samples half a point on each side of an edge show that the content is not shifted by the
    // fraction of a point in the page size. The right edge, at 814.53, is checked the same way.
    EXPECT_EQ(px.at(100, 27.36 - 0.5), QColor(Qt::white));
    EXPECT_TRUE(near(px.at(100, 27.36 + 0.5), QColor(0, 0, 255)));
    EXPECT_TRUE(near(px.at(100, 27.36 + 40), QColor(255, 0, 0))); // the cell's own line
    EXPECT_TRUE(near(px.at(841.89 - 27.36 - 0.5, 50), QColor(0, 0, 255)));
    EXPECT_EQ(px.at(841.89 - 27.36 + 0.5, 50), QColor(Qt::white));
}

TEST_F(Layout, FileIsReplacedWholeOrLeftAlone) {
    Document d = letter_landscape();
    d.blocks.push_back(Paragraph(QStringLiteral("fresh"), body_style(10)));
    const std::string target = dir_.file("report.pdf");
    // A long old file of one repeated letter: if the writer left any stretch of it in place, the
    // search for "xxxx" below would find it.
    zal::test::write_text(target, std::string(100000, 'x'));
    ASSERT_TRUE(write_pdf_file(d, QString::fromStdString(target)).ok());
    const std::string written = zal::test::read_text(target);
    // rfind with position 0 can only match at the very start, so this is a prefix test.
    EXPECT_EQ(written.rfind("%PDF-", 0), 0u);
    EXPECT_EQ(written.find("xxxx"), std::string::npos);
    EXPECT_EQ(zal::test::read_pdf(QString::fromStdString(target)).pages[0].text.trimmed(),
              QStringLiteral("fresh"));

    // A target that cannot be replaced: the failure is reported and nothing is left behind.
    const std::string blocked = dir_.file("blocked.pdf");
    // A folder with a file in it stands where the PDF should go, and a file cannot take its place.
    std::filesystem::create_directory(blocked);
    zal::test::write_text(blocked + "/inside.txt", "kept");
    const auto r = write_pdf_file(d, QString::fromStdString(blocked));
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.error.contains(QStringLiteral("blocked.pdf"))) << r.error.toStdString();
    EXPECT_EQ(zal::test::read_text(blocked + "/inside.txt"), "kept");
    std::vector<std::string> names;
    // Lists the folder to catch temporary files left by either write. The order of a directory
    // listing is not specified, hence the sort. The exact list works only because this test avoids
    // write(), which passes qpdf.txt in the same folder to its check.
    for (const auto& e : std::filesystem::directory_iterator(dir_.path())) {
        names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"blocked.pdf", "report.pdf"}));

    // The buffer was never opened, so writing to a device directly must also report failure
    // through its result.
    QBuffer closed;
    EXPECT_FALSE(write_pdf(d, closed).ok());
}

} // namespace
