/*
 * Has the compare command write its table as a PDF, then checks the file three ways: qpdf reports
 * no problems, the text read back holds the expected figures, and changes are drawn in the right
 * colours. For the colours, the reader finds the word's box and word_has_colour() draws the page
 * again and looks at the pixels inside that box.
 */
#include "cli/cli_fixture.h"
#include "support/pdf_reader.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <string>

namespace {

const char* const WORKBOOK_JSON = R"({"models": {
  "Today": {"operations": [{"op_num": 10, "op_name": "Press", "cycle_time_sec": 60}]},
  "+1 press": {"operations": [
      {"op_num": 10, "op_name": "Press", "cycle_time_sec": 60, "equipment_available": 2}]},
  "broken": {"operations": "x"}
}})";

class ComparePdfCli : public zal::test::CliTest {
protected:
    ComparePdfCli() : CliTest(WORKBOOK_JSON) {}
};

// Whether any pixel inside the word's box, on the page drawn at 144 dpi, has the colour.
bool word_has_colour(const std::string& pdf, const zal::test::PdfWord& word, QColor colour) {
    const QImage page = zal::test::render_pdf_page(QString::fromStdString(pdf), 0, 144.0);
    // A point is 1/72 inch, so at 144 dpi it covers 2 pixels, hence the factor of 2.
    // toAlignedRect() rounds outwards, which keeps the glyph edges inside.
    const QRect box = QRectF(word.box.topLeft() * 2.0, word.box.size() * 2.0).toAlignedRect();
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor c = page.pixelColor(x, y);
            // Smoothed glyph edges blend with the background, so each channel may be up to 23 off.
            // Green and red still cannot be confused: their red channels are 21 and 185.
            if (std::abs(c.red() - colour.red()) < 24 &&
                std::abs(c.green() - colour.green()) < 24 &&
                std::abs(c.blue() - colour.blue()) < 24) {
                return true;
            }
        }
    }
    return false;
}

TEST_F(ComparePdfCli, TheTableWithEachChangeInItsColour) {
    const std::string pdf = dir_.file("compare.pdf");
    const auto r = cli({"compare", book_, "--base", "Today", "--demand", "600", "--pdf", pdf});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(zal::test::qpdf_problems(pdf, dir_.file("qpdf.txt")), "");
    const auto c = zal::test::read_pdf(QString::fromStdString(pdf));
    ASSERT_TRUE(c.loaded);
    // word_has_colour() draws page 0 only, so the table must fit on one page.
    ASSERT_EQ(c.pages.size(), 1U);
    const QString text = c.text();
    // Today makes 480 a day against a demand of 600, hence 120 short.
    for (const char* expected :
         {"Compare Models", "Base: Today", "Horizon: 1 day", "Demand: 600 pcs/day", "960 pcs",
          "120 pcs short", "Operation # 10 Press",
          "This model cannot be computed: the model's operations are not a list."}) {
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n"
                                                                << text.toStdString();
    }
    const auto& page = c.pages[0];
    // +1 press: twice the throughput (better, green), twice the operators (worse, red).
    const auto up = page.find(QStringLiteral("+100.0%"));
    ASSERT_EQ(up.size(), 3U) << text.toStdString(); // throughput, per hour, operators
    EXPECT_TRUE(word_has_colour(pdf, up[0], QColor(0x15, 0x80, 0x3D)));
    EXPECT_FALSE(word_has_colour(pdf, up[0], QColor(0xB9, 0x1C, 0x1C)));
    EXPECT_TRUE(word_has_colour(pdf, up[2], QColor(0xB9, 0x1C, 0x1C)));
    const auto same = page.find(QStringLiteral("0.0%"));
    ASSERT_FALSE(same.empty());
    // A change of zero is neither better nor worse and gets the neutral grey.
    EXPECT_TRUE(word_has_colour(pdf, same[0], QColor(0x4B, 0x55, 0x63)));
}

} // namespace
