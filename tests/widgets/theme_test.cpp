#include "widgets/theme.h"

#include <gtest/gtest.h>

namespace zal::test {
namespace {

// A style sheet names its colours; placeholders after them stay for the caller's own arg(),
// and one colour may stand in several places.
TEST(Theme, StyleSheetsTakeTheirColoursByName) {
    struct Case {
        const char* sheet;
        std::initializer_list<const char*> colours;
        const char* expected;
    };
    const Case cases[] = {
        {"QLabel { color: %1; }", {palette::DARK_INK}, "QLabel { color: #111827; }"},
        {"a { background: %1; border: 1px solid %2; } b { color: %2; }",
         {palette::PANEL_WHITE, palette::NEUTRAL_FACE},
         "a { background: #FFFFFF; border: 1px solid #E5E7EB; } b { color: #E5E7EB; }"},
        {"#%2 { background: %1; border-radius: %3px; }",
         {palette::WINDOW_GREY},
         "#%2 { background: #EBEBEB; border-radius: %3px; }"},
        {"QFrame { border: none; }", {}, "QFrame { border: none; }"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sheet);
        EXPECT_EQ(css(c.sheet, c.colours), QString::fromLatin1(c.expected));
    }
    EXPECT_EQ(css("#%2 { background: %1; }", {palette::WINDOW_GREY}).arg(QStringLiteral("panel")),
              QStringLiteral("#panel { background: #EBEBEB; }"));
    EXPECT_EQ(hex(palette::MODEL_BLUE), QColor(0x1E, 0x73, 0xC9));
}

} // namespace
} // namespace zal::test
