/*
 * Turns the named palette colours into what Qt consumes: style sheets with their colours filled
 * in, fonts sized in points, and the application-wide style and palette.
 */
#include "widgets/theme.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

namespace zal {

QString css(const char* sheet, std::initializer_list<const char*> colours) {
    QString out = QString::fromLatin1(sheet);
    // Each arg() call fills the lowest-numbered placeholder still present, wherever it occurs, so
    // the order of `colours` matters: two colours fill %1 and %2, and a %3 stays.
    for (const char* colour : colours) {
        out = out.arg(QLatin1StringView(colour));
    }
    return out;
}

QFont point_font(int points, bool bold, const char* face) {
    QFont f(QString::fromLatin1(face));
    f.setPointSize(points);
    f.setBold(bold);
    return f;
}

void apply_program_look(QApplication& app) {
    // create() returns null for a style Qt does not have; the application then keeps its current
    // one.
    if (auto* style = QStyleFactory::create(QStringLiteral("Fusion"))) {
        app.setStyle(style);
    }
    QPalette p;
    p.setColor(QPalette::Window, hex(palette::WINDOW_GREY));
    p.setColor(QPalette::WindowText, hex(palette::INK));
    p.setColor(QPalette::Base, hex(palette::PANEL_WHITE));
    p.setColor(QPalette::AlternateBase, hex(palette::ALTERNATE_ROW));
    p.setColor(QPalette::ToolTipBase, hex(palette::PANEL_WHITE));
    p.setColor(QPalette::ToolTipText, hex(palette::TIP_INK));
    p.setColor(QPalette::PlaceholderText, hex(palette::PLACEHOLDER_GREY));
    p.setColor(QPalette::Text, hex(palette::INK));
    p.setColor(QPalette::Button, hex(palette::NEUTRAL_FACE));
    p.setColor(QPalette::ButtonText, hex(palette::INK));
    p.setColor(QPalette::BrightText, hex(palette::PANEL_WHITE));
    p.setColor(QPalette::Highlight, hex(palette::ACCENT_BLUE));
    p.setColor(QPalette::HighlightedText, hex(palette::PANEL_WHITE));
    p.setColor(QPalette::Link, hex(palette::ACCENT_BLUE));
    // The calls above set a role for all colour groups at once, so these disabled colours must
    // come after them or they would be overwritten.
    p.setColor(QPalette::Disabled, QPalette::WindowText, hex(palette::DISABLED_GREY));
    p.setColor(QPalette::Disabled, QPalette::Text, hex(palette::DISABLED_GREY));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, hex(palette::DISABLED_GREY));
    app.setPalette(p);
}

} // namespace zal
