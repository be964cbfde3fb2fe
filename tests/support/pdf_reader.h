#pragma once

// Reads written PDFs back with an independent reader, so tests check what a viewer shows:
// page sizes, the words with their boxes, the text in reading order and rendered pixels.

#include "support/run_process.h"

#include <QFile>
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

// The characters a viewer copies for the glyphs of the file's fonts: every character of their
// ToUnicode maps, read from an uncompressed copy that qpdf writes to `scratch`. Glyph codes
// and the entry of the missing glyph, which every map lists, are left out.
inline std::vector<char32_t> copied_characters(const std::string& path,
                                               const std::string& scratch) {
    std::vector<char32_t> out;
    if (run_process("qpdf", {"--qdf", "--object-streams=disable", path, scratch}, scratch + ".err")
            .status != 0) {
        return out;
    }
    QFile f(QString::fromStdString(scratch));
    if (!f.open(QIODevice::ReadOnly)) {
        return out;
    }
    const QList<QByteArray> lines = f.readAll().split('\n');
    int first_target = 0; // bfchar: "<code> <char>"; bfrange: "<first> <last> <char>|[...]"
    for (const QByteArray& raw : lines) {
        const QByteArray line = raw.trimmed();
        if (line.endsWith("beginbfchar")) {
            first_target = 2;
            continue;
        }
        if (line.endsWith("beginbfrange")) {
            first_target = 3;
            continue;
        }
        if (line.startsWith("endbf")) {
            first_target = 0;
            continue;
        }
        if (first_target == 0) {
            continue;
        }
        // Every map lists the missing glyph (code 0) whether it is drawn or not.
        if (line.startsWith("<0000> ")) {
            continue;
        }
        int strings = 0;
        for (qsizetype i = line.indexOf('<'); i >= 0; i = line.indexOf('<', i + 1)) {
            const qsizetype end = line.indexOf('>', i);
            if (end < 0) {
                break;
            }
            if (++strings < first_target) {
                continue;
            }
            const QByteArray hex = line.mid(i + 1, end - i - 1);
            QString utf16;
            for (qsizetype k = 0; k + 4 <= hex.size(); k += 4) {
                utf16 += QChar(static_cast<char16_t>(hex.mid(k, 4).toUShort(nullptr, 16)));
            }
            for (const char32_t c : utf16.toUcs4()) {
                out.push_back(c);
            }
        }
    }
    return out;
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
