#include "widgets/theme.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

namespace zal {

QFont point_font(int points, bool bold, const char* face) {
    QFont f(QString::fromLatin1(face));
    f.setPointSize(points);
    f.setBold(bold);
    return f;
}

void apply_program_look(QApplication& app) {
    if (auto* style = QStyleFactory::create(QStringLiteral("Fusion"))) {
        app.setStyle(style);
    }
    QPalette p;
    p.setColor(QPalette::Window, hex("#EBEBEB"));
    p.setColor(QPalette::WindowText, hex("#111111"));
    p.setColor(QPalette::Base, hex("#FFFFFF"));
    p.setColor(QPalette::AlternateBase, hex("#F5F7FA"));
    p.setColor(QPalette::ToolTipBase, hex("#FFFFFF"));
    p.setColor(QPalette::ToolTipText, hex("#1E293B"));
    p.setColor(QPalette::PlaceholderText, hex("#8A94A6"));
    p.setColor(QPalette::Text, hex("#111111"));
    p.setColor(QPalette::Button, hex("#E5E7EB"));
    p.setColor(QPalette::ButtonText, hex("#111111"));
    p.setColor(QPalette::BrightText, hex("#FFFFFF"));
    p.setColor(QPalette::Highlight, hex(ACCENT_BLUE));
    p.setColor(QPalette::HighlightedText, hex("#FFFFFF"));
    p.setColor(QPalette::Link, hex(ACCENT_BLUE));
    p.setColor(QPalette::Disabled, QPalette::WindowText, hex("#9CA3AF"));
    p.setColor(QPalette::Disabled, QPalette::Text, hex("#9CA3AF"));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, hex("#9CA3AF"));
    app.setPalette(p);
}

} // namespace zal
