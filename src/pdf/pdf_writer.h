#pragma once

#include "pdf/document.h"

#include <QByteArray>
#include <QString>

class QIODevice;

namespace zal::pdf {

struct WriteResult {
    QString error; // empty on success
    int pages = 0;
    bool ok() const { return error.isEmpty(); }
};

// Lays out the document and returns the PDF bytes in `out`.
WriteResult render_pdf(const Document& doc, QByteArray& out);

// Writes the PDF to an open device, each page as soon as the layout leaves it: memory stays
// that of a few pages however long the document. After a failure the device may hold a part.
WriteResult write_pdf(const Document& doc, QIODevice& device);

// Writes to a temporary file beside `path` as the pages are laid out and puts it in place only
// when complete, so a failure leaves an existing file as it was.
WriteResult write_pdf_file(const Document& doc, const QString& path);

} // namespace zal::pdf
