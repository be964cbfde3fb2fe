#include "widgets/qt_text.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace zal::test {
namespace {

// Model names and paths in messages are UTF-8 whatever the machine's locale: each text reads
// back as the same characters, and an exception's message shows as worded.
TEST(QtText, TextsAndExceptionMessagesCrossAsUtf8) {
    const char* const texts[] = {"Line A", "Linie Größe 2", "Naď — “Ø” ✖", "ライン 3", ""};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(to_utf8(to_qstring(text)), text);
        EXPECT_EQ(what_of(std::runtime_error(text)), QString::fromUtf8(text));
    }
    EXPECT_EQ(what_of(std::runtime_error("Die Datei „Größe.zal“ fehlt.")).size(), 28);
    EXPECT_EQ(to_qstring("Größe").size(), 5);
    EXPECT_EQ(to_utf8(QStringLiteral("\u00C4")), "\xC3\x84");
}

} // namespace
} // namespace zal::test
