#pragma once

// Reads written PDFs back with an independent reader, so tests check what a viewer shows:
// page sizes, the words with their boxes, the text in reading order and rendered pixels.

#include "support/run_process.h"

#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <poppler-qt6.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

// GoogleTest prints QString values as text.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace zal::test {

struct PdfWord {
    QString text;
    QRectF box; // points, origin at the page's top-left corner
};

struct PdfPage {
    QSizeF size; // points
    QString text;
    std::vector<PdfWord> words;

    // Words whose text is `w`, in the reader's order.
    std::vector<PdfWord> find(const QString& w) const {
        std::vector<PdfWord> out;
        for (const auto& x : words) {
            if (x.text == w) {
                out.push_back(x);
            }
        }
        return out;
    }
};

struct PdfContent {
    bool loaded = false;
    std::vector<PdfPage> pages;

    // The text of every page, one after the other.
    QString text() const {
        QString t;
        for (const auto& p : pages) {
            t += p.text + QLatin1Char('\n');
        }
        return t;
    }
};

inline PdfContent read_pdf(const QString& path) {
    PdfContent c;
    const auto doc = Poppler::Document::load(path);
    if (!doc || doc->isLocked()) {
        return c;
    }
    c.loaded = true;
    for (int i = 0; i < doc->numPages(); ++i) {
        const auto page = doc->page(i);
        PdfPage p;
        p.size = page->pageSizeF();
        p.text = page->text(QRectF());
        for (const auto& box : page->textList()) {
            p.words.push_back(PdfWord{box->text(), box->boundingBox()});
        }
        c.pages.push_back(std::move(p));
    }
    return c;
}

// One page rendered at `dpi`, antialiased, as a viewer draws it.
inline QImage render_pdf_page(const QString& path, int index, double dpi) {
    const auto doc = Poppler::Document::load(path);
    if (!doc || index >= doc->numPages()) {
        return {};
    }
    doc->setRenderHint(Poppler::Document::Antialiasing);
    doc->setRenderHint(Poppler::Document::TextAntialiasing);
    return doc->page(index)->renderToImage(dpi, dpi);
}

// Empty when `qpdf --check` finds the file sound, otherwise what it reported.
inline std::string qpdf_problems(const std::string& path, const std::string& scratch) {
    const auto r = run_process("qpdf", {"--check", path}, scratch);
    if (r.status == 0) {
        return {};
    }
    return "qpdf --check exit " + std::to_string(r.status) + ": " + r.out + r.err;
}

// The lines of a page's text that hold more than blanks, their blanks collapsed.
inline QStringList lines_of(const QString& text) {
    QStringList out;
    for (const auto& l : text.split(QLatin1Char('\n'))) {
        if (!l.trimmed().isEmpty()) {
            out << l.simplified();
        }
    }
    return out;
}

// Positions of `needles` in `haystack`, each searched after the previous one; -1 where the
// order breaks.
inline std::vector<qsizetype> positions_in_order(const QString& haystack,
                                                 const QStringList& needles) {
    std::vector<qsizetype> out;
    qsizetype from = 0;
    for (const auto& n : needles) {
        const qsizetype at = from < 0 ? -1 : haystack.indexOf(n, from);
        out.push_back(at);
        from = at < 0 ? -1 : at + n.size();
    }
    return out;
}

} // namespace zal::test
