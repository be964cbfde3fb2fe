#include "pdf/pdf_writer.h"

#include "engine/atomic_file.h"

#include <QBuffer>
#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <QPdfWriter>
#include <QRawFont>
#include <QTextLayout>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <string>

namespace zal::pdf {

namespace {

// Slack for sums of point sizes, so that a table that fits exactly is not pushed on.
constexpr double EPS = 1e-6;
const QString ELLIPSIS = QStringLiteral("...");

// Qt rounds a font's pixel size to a whole number on every device, which would print 8.5 pt
// as 9 pt. Texts are therefore measured and drawn at TEXT_SCALE times their size and painted
// scaled down by as much, so sizes with up to two decimals print exactly.
constexpr double TEXT_SCALE = 100.0;

QFont make_font(Face face, double size) {
    QFont f;
    // A character the sans family lacks comes from the first fallback that has it, rather than
    // print as the empty box of a missing glyph.
    f.setFamilies(QStringList{sans_family()} + fallback_families());
    f.setPointSizeF(size * TEXT_SCALE);
    f.setBold(face == Face::bold || face == Face::bold_italic);
    f.setItalic(face == Face::italic || face == Face::bold_italic);
    // Unhinted outlines: advances at small sizes on a 72-dpi device must not snap to pixels.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// Characters that take no room of their own and never print: joiners, variation selectors,
// tags and the like. They stay as they are.
bool invisible(char32_t c) {
    return c == 0x00AD || c == 0x034F || (c >= 0x180B && c <= 0x180F) ||
           (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2060 && c <= 0x206F) || (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF ||
           (c >= 0xE0000 && c <= 0xE0FFF);
}

// Whether some font of the text families, or one the system falls back to, draws `c` with a
// glyph of its own. The basic Latin and Latin-1 characters are the sans family's own.
bool printable(char32_t c) {
    if (c < 0x100 || invisible(c)) {
        return true;
    }
    static QHash<char32_t, bool> known;
    if (const auto it = known.constFind(c); it != known.constEnd()) {
        return it.value();
    }
    QTextLayout probe(QString::fromUcs4(&c, 1), make_font(Face::regular, 10.0));
    probe.beginLayout();
    probe.createLine();
    probe.endLayout();
    bool drawn = false;
    bool missing = false;
    for (const auto& run : probe.glyphRuns()) {
        for (const quint32 g : run.glyphIndexes()) {
            drawn = true;
            missing = missing || g == 0; // the missing glyph, drawn as an empty box
        }
    }
    const bool ok = drawn && !missing;
    known.insert(c, ok);
    return ok;
}

// The text with every character that no font can draw replaced by U+FFFD, the replacement
// character, so that it prints as a visible mark (or "?" where even that has no glyph). Returns
// false, leaving `text` alone, when every character prints.
bool replace_unprintable(QString& text) {
    bool changed = false;
    QString out;
    const auto chars = text.toUcs4();
    for (const char32_t c : chars) {
        if (printable(c)) {
            out += QString::fromUcs4(&c, 1);
            continue;
        }
        changed = true;
        out += printable(0xFFFD) ? QChar(0xFFFD) : QLatin1Char('?');
    }
    if (changed) {
        text = out;
    }
    return changed;
}

// ---- Drawing operations, collected per page and painted as soon as the page is complete.

// A laid-out text, shared by the pieces and drawing operations that show it and freed with the
// last of them.
using LayoutPtr = std::shared_ptr<const QTextLayout>;

struct FillOp {
    QRectF rect;
    QColor color;
};

struct LineOp {
    QLineF line;
    double width;
    QColor color;
};

struct TextOp {
    LayoutPtr layout;
    int line;
    QPointF pos; // top-left of the line box
    QColor color;
};

struct PictureOp {
    QImage image;
    QRectF rect;
};

struct Page {
    std::vector<FillOp> fills;
    std::vector<LineOp> lines;
    std::vector<TextOp> texts;
    std::vector<PictureOp> pictures;
};

// ---- Measured content: a vertical list of pieces that can be split between any two.

struct Piece {
    enum Kind { GAP, LINE, PICTURE } kind = GAP;
    double height = 0.0;
    LayoutPtr layout;
    int line = 0;
    double x = 0.0;         // offset from the content's left edge
    double glyph_top = 0.0; // offset of the line box inside the piece
    QColor color;
    QImage image; // null draws nothing
    double width = 0.0;
};

struct Stack {
    std::vector<Piece> pieces;
    double height() const {
        double h = 0.0;
        for (const auto& p : pieces) {
            h += p.height;
        }
        return h;
    }
};

class Measurer {
public:
    explicit Measurer(const QPaintDevice* device) : device_(device) {}

    void paragraph(const Paragraph& in, double width, Stack& out) {
        // Line ends from files ("\r\n", "\r") break lines like "\n" does.
        Paragraph own;
        bool rewritten = std::any_of(in.runs.begin(), in.runs.end(), [](const Run& r) {
            return r.text.contains(QLatin1Char('\r'));
        });
        if (rewritten) {
            own = in;
            for (auto& r : own.runs) {
                r.text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
                r.text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
            }
        }
        // Characters no font draws are marked as such: never an empty box.
        const bool wide = std::any_of(in.runs.begin(), in.runs.end(), [](const Run& r) {
            return std::any_of(r.text.begin(), r.text.end(),
                               [](QChar c) { return c.unicode() >= 0x100; });
        });
        if (wide) {
            Paragraph checked = rewritten ? own : in;
            bool changed = false;
            for (auto& r : checked.runs) {
                changed = replace_unprintable(r.text) || changed;
            }
            if (changed) {
                own = std::move(checked);
                rewritten = true;
            }
        }
        const Paragraph& p = rewritten ? own : in;
        const auto& st = p.style;
        if (st.space_before > 0) {
            out.pieces.push_back(gap(st.space_before));
        }
        // Hard lines are laid out one by one, so that each can be cut on its own.
        const QString text = p.text();
        int start = 0;
        while (true) {
            int end = text.indexOf(QLatin1Char('\n'), start);
            const bool last = end < 0;
            if (last) {
                end = static_cast<int>(text.size());
            }
            hard_line(p, start, end, width, out);
            if (last) {
                break;
            }
            start = end + 1;
        }
        if (st.space_after > 0) {
            out.pieces.push_back(gap(st.space_after));
        }
    }

    void image(const Image& img, double width, Stack& out) {
        Piece pc;
        pc.kind = Piece::PICTURE;
        pc.height = img.height;
        pc.width = img.width;
        pc.image = img.image;
        pc.x = align_offset(img.align, width, img.width);
        out.pieces.push_back(pc);
    }

    // A cell's content: the space before its first block and after its last is dropped, so that
    // padding alone sets the distance to the cell's edges.
    Stack cell(const std::vector<CellBlock>& content, double width) {
        Stack s;
        for (const auto& b : content) {
            if (const auto* p = std::get_if<Paragraph>(&b)) {
                paragraph(*p, width, s);
            } else if (const auto* sp = std::get_if<Spacer>(&b)) {
                s.pieces.push_back(gap(sp->height));
            } else if (const auto* im = std::get_if<Image>(&b)) {
                image(*im, width, s);
            }
        }
        while (!s.pieces.empty() && s.pieces.front().kind == Piece::GAP) {
            s.pieces.erase(s.pieces.begin());
        }
        while (!s.pieces.empty() && s.pieces.back().kind == Piece::GAP) {
            s.pieces.pop_back();
        }
        return s;
    }

    static Piece gap(double h) {
        Piece p;
        p.kind = Piece::GAP;
        p.height = h;
        return p;
    }

private:
    static double align_offset(HAlign a, double avail, double used) {
        switch (a) {
        case HAlign::left:
            return 0.0;
        case HAlign::center:
            return (avail - used) / 2.0;
        case HAlign::right:
            return avail - used;
        }
        return 0.0;
    }

    QList<QTextLayout::FormatRange> formats(const Paragraph& p, int start, int end) const {
        QList<QTextLayout::FormatRange> out;
        int pos = 0;
        for (const auto& r : p.runs) {
            const int rs = pos;
            const int re = pos + static_cast<int>(r.text.size());
            pos = re;
            if (!r.face && !r.color) {
                continue;
            }
            const int a = std::max(rs, start);
            const int b = std::min(re, end);
            if (a >= b) {
                continue;
            }
            QTextLayout::FormatRange fr;
            fr.start = a - start;
            fr.length = b - a;
            if (r.face) {
                fr.format.setFont(QFont(make_font(*r.face, p.style.size), device_));
            }
            if (r.color) {
                fr.format.setForeground(*r.color);
            }
            out.push_back(fr);
        }
        return out;
    }

    LayoutPtr layout(const QString& text, const Paragraph& p,
                     const QList<QTextLayout::FormatRange>& fmts, double width) {
        // Table cells repeat the same few texts ("1.00", "0.00"); each is laid out once.
        QString key;
        if (fmts.isEmpty()) {
            key = QStringLiteral("%1|%2|%3|%4|")
                      .arg(static_cast<int>(p.style.face))
                      .arg(p.style.size, 0, 'g', 17)
                      .arg(static_cast<int>(p.style.wrap))
                      .arg(p.style.wrap == Wrap::none ? 0.0 : width, 0, 'g', 17) +
                  text;
            if (const auto it = cache_.constFind(key); it != cache_.constEnd()) {
                return it.value();
            }
        }
        auto owned =
            std::make_shared<QTextLayout>(text, make_font(p.style.face, p.style.size), device_);
        QTextOption opt;
        opt.setUseDesignMetrics(true);
        switch (p.style.wrap) {
        case Wrap::words:
            opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            break;
        case Wrap::anywhere:
            opt.setWrapMode(QTextOption::WrapAnywhere);
            break;
        case Wrap::none:
            opt.setWrapMode(QTextOption::NoWrap);
            break;
        }
        owned->setTextOption(opt);
        owned->setFormats(fmts);
        owned->beginLayout();
        while (true) {
            QTextLine line = owned->createLine();
            if (!line.isValid()) {
                break;
            }
            // Widths stay far below QFixed's range (about 3.3e7) at the text scale.
            line.setLineWidth(p.style.wrap == Wrap::none ? 1e6 : std::max(width, 1.0) * TEXT_SCALE);
            line.setPosition(QPointF(0, 0));
        }
        owned->endLayout();
        if (!key.isEmpty()) {
            // Long tables have a new text in nearly every cell: the cache starts afresh once it
            // is full, rather than keep them all. A text laid out again comes out the same.
            if (cache_.size() >= CACHE_LIMIT) {
                cache_.clear();
            }
            cache_.insert(key, owned);
        }
        return owned;
    }

    static double natural_width(const LayoutPtr& l) {
        double w = 0.0;
        for (int i = 0; i < l->lineCount(); ++i) {
            w = std::max(w, l->lineAt(i).naturalTextWidth());
        }
        return w / TEXT_SCALE;
    }

    void hard_line(const Paragraph& p, int start, int end, double width, Stack& out) {
        const QString full = p.text();
        QString text = full.mid(start, end - start);
        auto fmts = formats(p, start, end);
        LayoutPtr l = layout(text, p, fmts, width);
        if (p.style.wrap == Wrap::none && natural_width(l) > width + EPS) {
            l = cut_to_fit(p, text, fmts, width);
        }
        for (int i = 0; i < l->lineCount(); ++i) {
            const QTextLine line = l->lineAt(i);
            Piece pc;
            pc.kind = Piece::LINE;
            pc.height = p.style.leading;
            pc.layout = l;
            pc.line = i;
            pc.x = align_offset(p.style.align, width, line.naturalTextWidth() / TEXT_SCALE);
            // The glyph box sits centred in the leading.
            pc.glyph_top = (p.style.leading - line.height() / TEXT_SCALE) / 2.0;
            pc.color = p.style.color;
            out.pieces.push_back(pc);
        }
    }

    // The longest prefix that fits together with "...", found by bisection.
    LayoutPtr cut_to_fit(const Paragraph& p, const QString& text,
                         const QList<QTextLayout::FormatRange>& fmts, double width) {
        auto candidate = [&](int n) {
            QString t = text.left(n);
            while (!t.isEmpty() && t.back().isSpace()) {
                t.chop(1);
            }
            return t + ELLIPSIS;
        };
        auto clipped = [&](int len) {
            QList<QTextLayout::FormatRange> out;
            for (auto f : fmts) {
                if (f.start >= len) {
                    continue;
                }
                f.length = std::min(f.length, len - f.start);
                out.push_back(f);
            }
            return out;
        };
        int lo = 0;
        int hi = static_cast<int>(text.size()) - 1;
        LayoutPtr best;
        while (lo <= hi) {
            const int mid = (lo + hi) / 2;
            const QString t = mid == 0 ? QString() : candidate(mid);
            LayoutPtr l = layout(t, p, clipped(static_cast<int>(t.size())), width);
            if (natural_width(l) <= width + EPS) {
                best = l;
                lo = mid + 1;
            } else {
                hi = mid - 1;
            }
        }
        return best ? best : layout(QString(), p, {}, width);
    }

    static constexpr qsizetype CACHE_LIMIT = 4096;

    const QPaintDevice* device_;
    QHash<QString, LayoutPtr> cache_;
};

void place_pieces(Page& page, const std::vector<Piece>& pieces, std::size_t from, std::size_t to,
                  double left, double top) {
    double y = top;
    for (std::size_t i = from; i < to; ++i) {
        const Piece& pc = pieces[i];
        if (pc.kind == Piece::LINE) {
            page.texts.push_back(
                TextOp{pc.layout, pc.line, QPointF(left + pc.x, y + pc.glyph_top), pc.color});
        } else if (pc.kind == Piece::PICTURE && !pc.image.isNull()) {
            page.pictures.push_back(
                PictureOp{pc.image, QRectF(left + pc.x, y, pc.width, pc.height)});
        }
        y += pc.height;
    }
}

// ---- Pagination of the whole document.

// Receives each page once the layout has left it; false when it could not be written.
using PageSink = std::function<bool(Page&)>;

class Flow {
public:
    Flow(const Document& doc, Measurer& m, PageSink sink) : m_(m), sink_(std::move(sink)) {
        const QSizeF size = doc.page.page_size();
        const auto& mg = doc.page.margins;
        frame_ = QRectF(mg.left(), mg.top(), std::max(1.0, size.width() - mg.left() - mg.right()),
                        std::max(1.0, size.height() - mg.top() - mg.bottom()));
        y_ = frame_.top();
    }

    void add(const Block& b) {
        if (const auto* p = std::get_if<Paragraph>(&b)) {
            Stack s;
            m_.paragraph(*p, frame_.width(), s);
            flow_pieces(s);
        } else if (const auto* sp = std::get_if<Spacer>(&b)) {
            if (y_ + sp->height > bottom() + EPS) {
                new_page(); // a spacer never carries over to the next page
            } else {
                y_ += sp->height;
            }
        } else if (const auto* im = std::get_if<Image>(&b)) {
            add_image(*im);
        } else if (const auto* t = std::get_if<Table>(&b)) {
            add_table(*t);
        }
    }

    // Hands on the last page. Returns the number of pages, or -1 when one could not be written.
    int finish() {
        emit_page();
        return failed_ ? -1 : pages_;
    }

private:
    double bottom() const { return frame_.bottom(); }
    bool at_page_top() const { return y_ <= frame_.top() + EPS; }
    Page& page() { return page_; }

    void emit_page() {
        if (!failed_ && !sink_(page_)) {
            failed_ = true;
        }
        ++pages_;
        // The next page reuses the room of this one's lists.
        page_.fills.clear();
        page_.lines.clear();
        page_.texts.clear();
        page_.pictures.clear();
    }

    void new_page() {
        emit_page();
        y_ = frame_.top();
    }

    void flow_pieces(const Stack& s) {
        for (const auto& pc : s.pieces) {
            if (pc.kind == Piece::GAP) {
                if (!at_page_top()) {
                    y_ = std::min(y_ + pc.height, bottom());
                }
                continue;
            }
            if (y_ + pc.height > bottom() + EPS && !at_page_top()) {
                new_page();
            }
            place_pieces(page(), {pc}, 0, 1, frame_.left(), y_);
            y_ += pc.height;
        }
    }

    void add_image(const Image& im) {
        // An image larger than the frame is scaled down to fit it, keeping its proportions.
        const double sx = im.width > frame_.width() ? frame_.width() / im.width : 1.0;
        const double sy = im.height > frame_.height() ? frame_.height() / im.height : 1.0;
        Image fitted = im;
        fitted.width *= std::min(sx, sy);
        fitted.height *= std::min(sx, sy);
        Stack st;
        m_.image(fitted, frame_.width(), st);
        flow_pieces(st);
    }

    // ---- Tables.

    struct Owner {
        int row = -1;
        int col = -1;
        int cell = -1;
    };

    struct CellInfo {
        int row = 0;
        int col = 0;
        int rows = 1;
        int cols = 1;
        const Cell* cell = nullptr;
        Padding pad;
        Stack stack;
    };

    // The pieces of one cell that a part of a split row shows.
    struct CellRange {
        int cell = 0;
        std::size_t from = 0;
        std::size_t to = 0;
    };

    struct Slice {
        int row = 0;
        double height = 0.0;
        bool first_part = true; // the row's top edge lies in this slice
        bool last_part = true;  // the row's bottom edge lies in this slice
        // For a row split across pages: which pieces of each of its cells this part shows.
        std::vector<CellRange> ranges;
    };

    struct RowData {
        std::optional<Row> made; // a row of the table's source, held while it is in reach
        const Row* row = nullptr;
        std::vector<Owner> owner;
        std::vector<int> cells; // cells starting in the row
        double height = 0.0;
        double own_height = 0.0; // before the spans ending in the row made it taller
        std::vector<std::pair<int, double>> added; // what each of those spans added
    };

    // The rows of a table within reach of the layout: the header rows always, the body from the
    // start of the oldest group of rows still needed. Rows joined by a span form one group,
    // measured together; a group is let go once the pages it reaches are written.
    struct TableState {
        const Table* table = nullptr;
        int ncols = 0;
        int nrows = 0;
        std::vector<double> col_x;
        double x0 = 0.0;
        int header = 0; // rows repeated on every page
        double header_h = 0.0;
        int kept = 0; // rows held to the end: those of the header as the table gives it

        // Deques, so that what the cells point at stays where it is while rows come and go.
        std::deque<RowData> head;        // rows [0, kept)
        std::deque<RowData> body;        // rows [first, first + body.size())
        int first = 0;                   // the first body row held
        std::deque<CellInfo> head_cells; // cells [0, head_cells.size())
        std::deque<CellInfo> cells;      // cells of the body rows held, from `first_cell`
        int first_cell = 0;
        int measured = 0;            // rows [0, measured) have their cells and heights
        std::deque<int> groups;      // the starts of the groups of body rows held
        std::vector<int> long_spans; // spans that may break, until the rows they cover are gone
        int trimmed = 0;             // rows before it have let go of their content where they may
        std::vector<int> untrimmed;  // rows before `trimmed` whose cells reach further
        std::vector<int> new_cells;  // of the group being measured

        RowData& at(int r) {
            return r < kept ? head[static_cast<std::size_t>(r)]
                            : body[static_cast<std::size_t>(r - first)];
        }
        const Row& row(int r) { return *at(r).row; }
        double height(int r) { return at(r).height; }
        CellInfo& cell(int ci) {
            const auto in_head = static_cast<int>(head_cells.size());
            return ci < in_head ? head_cells[static_cast<std::size_t>(ci)]
                                : cells[static_cast<std::size_t>(ci - first_cell)];
        }
        int held_end() const {
            return static_cast<int>(head.size()) < kept ? static_cast<int>(head.size())
                                                        : first + static_cast<int>(body.size());
        }
    };

    void add_table(const Table& t) {
        TableState ts;
        if (!prepare(t, ts)) {
            return;
        }
        const int nrows = ts.nrows;
        const double fresh_capacity = frame_.height() - ts.header_h;

        // Never leave the header alone at the foot of a page.
        if (ts.header < nrows) {
            measure_to(ts, ts.header);
        }
        const double first_h = ts.header < nrows ? ts.height(ts.header) : 0.0;
        if (!at_page_top() && y_ + ts.header_h + first_h > bottom() + EPS) {
            new_page();
        }
        begin_chunk(ts);

        // Rows joined by a span, or kept with the next row, form one segment, kept on one page
        // when it fits on one.
        int r = ts.header;
        while (r < nrows) {
            release(ts, r);
            int end = r + 1;
            for (int k = r; k < end; ++k) {
                measure_to(ts, k);
                for (int ci : ts.at(k).cells) {
                    const CellInfo& info = ts.cell(ci);
                    if (!info.cell->span_may_break) {
                        end = std::max(end, info.row + info.rows);
                    }
                }
                if (ts.row(k).keep_with_next && k + 1 < nrows) {
                    end = std::max(end, k + 2);
                }
            }
            double seg_h = 0.0;
            for (int k = r; k < end; ++k) {
                seg_h += ts.height(k);
            }
            if (y_ + seg_h > bottom() + EPS && !chunk_fresh_ && seg_h <= fresh_capacity + EPS) {
                next_chunk(ts);
            }
            for (int k = r; k < end; ++k) {
                place_row(ts, k, fresh_capacity);
            }
            r = end;
        }
        end_chunk(ts);
    }

    bool prepare(const Table& t, TableState& ts) {
        ts.table = &t;
        ts.ncols = static_cast<int>(t.col_widths.size());
        ts.nrows = t.row_count();
        const int nrows = ts.nrows;
        if (ts.ncols == 0 || nrows == 0) {
            return false;
        }
        ts.col_x.assign(ts.ncols + 1, 0.0);
        for (int c = 0; c < ts.ncols; ++c) {
            ts.col_x[c + 1] = ts.col_x[c] + std::max(0.0, t.col_widths[c]);
        }
        const double w = ts.col_x.back();
        switch (t.align) {
        case HAlign::left:
            ts.x0 = frame_.left();
            break;
        case HAlign::center:
            ts.x0 = frame_.left() + (frame_.width() - w) / 2.0;
            break;
        case HAlign::right:
            ts.x0 = frame_.right() - w;
            break;
        }
        ts.header = std::clamp(t.header_rows, 0, nrows);
        ts.kept = ts.header;
        ts.first = ts.kept;
        ts.groups.push_back(ts.kept);
        if (ts.header > 0) {
            measure_to(ts, ts.header - 1);
        }
        ts.first_cell = static_cast<int>(ts.head_cells.size());
        ts.header_h = 0.0;
        for (int r = 0; r < ts.header; ++r) {
            ts.header_h += ts.height(r);
        }
        // A header that would leave little room for the body is not repeated.
        if (ts.header_h > frame_.height() / 2.0) {
            ts.header = 0;
            ts.header_h = 0.0;
        }
        return true;
    }

    // Makes the rows up to `r` reachable, each with a free owner for every column.
    void fetch_to(TableState& ts, int r) {
        const Table& t = *ts.table;
        const int given = static_cast<int>(t.rows.size());
        while (ts.held_end() <= r) {
            const int k = ts.held_end();
            auto& to = k < ts.kept ? ts.head : ts.body;
            to.emplace_back();
            RowData& added = to.back();
            if (k < given) {
                added.row = &t.rows[static_cast<std::size_t>(k)];
            } else {
                added.made = t.more.make ? t.more.make(k - given) : Row();
                added.row = &*added.made;
            }
            added.owner.assign(static_cast<std::size_t>(ts.ncols), Owner{});
            // Spans that may break reach rows not made when they start.
            for (int ci : ts.long_spans) {
                const CellInfo& info = ts.cell(ci);
                if (info.row < k && k < info.row + info.rows) {
                    for (int j = info.col; j < info.col + info.cols; ++j) {
                        added.owner[static_cast<std::size_t>(j)] = Owner{info.row, info.col, ci};
                    }
                }
            }
        }
    }

    // Measures whole groups of rows until row `r` is measured.
    void measure_to(TableState& ts, int r) {
        while (ts.measured <= r) {
            measure_group(ts);
        }
    }

    // The next rows that no span leaves, but one that may break: their cells and heights.
    void measure_group(TableState& ts) {
        const Table& t = *ts.table;
        const int nrows = ts.nrows;
        const int start = ts.measured;
        if (start >= ts.kept && ts.groups.back() != start) {
            ts.groups.push_back(start);
        }
        ts.new_cells.clear();
        int end = start + 1;
        for (int r = start; r < end; ++r) {
            fetch_to(ts, r);
            const Row& row = ts.row(r);
            // Spans stay inside the header or inside the body.
            const int span_end = r < ts.kept ? ts.kept : nrows;
            for (int c = 0; c < ts.ncols; ++c) {
                if (ts.at(r).owner[c].row >= 0) {
                    continue;
                }
                static const Cell EMPTY_CELL;
                const Cell& cell =
                    c < static_cast<int>(row.cells.size()) ? row.cells[c] : EMPTY_CELL;
                int cols = std::clamp(cell.col_span, 1, ts.ncols - c);
                for (int k = c + 1; k < c + cols; ++k) {
                    if (ts.at(r).owner[k].row >= 0) {
                        cols = k - c;
                        break;
                    }
                }
                int rows = std::clamp(cell.row_span, 1, span_end - r);
                if (!cell.span_may_break) {
                    fetch_to(ts, r + rows - 1); // the rows it covers are measured with it
                }
                // Rows not made yet have no owner but those of the spans that may break, and
                // these cover the rows before too: such a row is never taken.
                for (int k = r + 1; k < std::min(r + rows, ts.held_end()); ++k) {
                    bool taken = false;
                    for (int j = c; j < c + cols; ++j) {
                        taken = taken || ts.at(k).owner[j].row >= 0;
                    }
                    if (taken) {
                        rows = k - r;
                        break;
                    }
                }
                const bool in_head = r < ts.kept;
                const int ci = in_head ? static_cast<int>(ts.head_cells.size())
                                       : ts.first_cell + static_cast<int>(ts.cells.size());
                for (int k = r; k < std::min(r + rows, ts.held_end()); ++k) {
                    for (int j = c; j < c + cols; ++j) {
                        ts.at(k).owner[j] = Owner{r, c, ci};
                    }
                }
                CellInfo info;
                info.row = r;
                info.col = c;
                info.rows = rows;
                info.cols = cols;
                info.cell = &cell;
                info.pad = cell.padding.value_or(t.padding);
                const double inner = std::max(1.0, ts.col_x[c + cols] - ts.col_x[c] -
                                                       info.pad.left - info.pad.right);
                info.stack = m_.cell(cell.content, inner);
                ts.at(r).cells.push_back(ci);
                ts.new_cells.push_back(ci);
                (in_head ? ts.head_cells : ts.cells).push_back(std::move(info));
                if (rows > 1 && cell.span_may_break) {
                    ts.long_spans.push_back(ci);
                } else {
                    end = std::max(end, r + rows);
                }
            }
        }
        for (int r = start; r < end; ++r) {
            RowData& d = ts.at(r);
            d.height = std::max(0.0, d.row->min_height);
            for (int ci : d.cells) {
                const auto& info = ts.cell(ci);
                if (info.rows == 1) {
                    d.height = std::max(d.height, needed(info));
                }
            }
            d.own_height = d.height;
        }
        // A spanning cell taller than its rows makes its last row taller. The spans that end in
        // these rows are taken in the order of the cells, each over its rows' heights with what
        // the spans before it added, as if the whole table were measured at once.
        std::vector<int> ending;
        for (int ci : ts.new_cells) {
            const auto& info = ts.cell(ci);
            if (info.rows > 1 && info.row + info.rows <= end) {
                ending.push_back(ci);
            }
        }
        for (int ci : ts.long_spans) {
            const auto& info = ts.cell(ci);
            const int last = info.row + info.rows - 1;
            if (info.row < start && last >= start && last < end) {
                ending.push_back(ci);
            }
        }
        std::sort(ending.begin(), ending.end());
        ending.erase(std::unique(ending.begin(), ending.end()), ending.end());
        for (int ci : ending) {
            const auto& info = ts.cell(ci);
            double sum = 0.0;
            for (int k = info.row; k < info.row + info.rows; ++k) {
                const RowData& d = ts.at(k);
                sum += d.own_height;
                for (const auto& [by, amount] : d.added) {
                    if (by < ci) {
                        sum += amount;
                    }
                }
            }
            const double deficit = needed(info) - sum;
            if (deficit > 0) {
                RowData& last = ts.at(info.row + info.rows - 1);
                last.height += deficit;
                last.added.emplace_back(ci, deficit);
            }
        }
        ts.measured = end;
    }

    // Lets go of the groups of body rows before `r` that the page in progress does not show.
    void release(TableState& ts, int r) {
        int bound = r;
        for (const Slice& s : chunk_) {
            if (s.row >= ts.kept) {
                bound = std::min(bound, s.row);
                break;
            }
        }
        // A span that may break keeps the row it starts in, and those after it.
        std::erase_if(ts.long_spans, [&](int ci) {
            const CellInfo& info = ts.cell(ci);
            return info.row + info.rows <= bound;
        });
        int keep_from = bound;
        for (int ci : ts.long_spans) {
            keep_from = std::min(keep_from, ts.cell(ci).row);
        }
        while (ts.groups.size() >= 2 && ts.groups[1] <= keep_from) {
            const int until = ts.groups[1];
            while (ts.first < until) {
                ts.body.pop_front();
                ++ts.first;
            }
            while (!ts.cells.empty() && ts.cells.front().row < until) {
                ts.cells.pop_front();
                ++ts.first_cell;
            }
            ts.groups.pop_front();
        }
        // Inside the group still held (a span that may break joins all the rows it covers),
        // the rows already written keep only what is asked of them again: owners and heights.
        std::erase_if(ts.untrimmed, [&](int k) { return k < ts.first || trim(ts, k, bound); });
        for (int k = std::max(ts.trimmed, ts.first); k < bound; ++k) {
            if (!trim(ts, k, bound)) {
                ts.untrimmed.push_back(k);
            }
        }
        ts.trimmed = std::max(ts.trimmed, bound);
    }

    // Lets go of the content of row `k` and of its cells, unless one of them reaches row
    // `bound` or beyond.
    static bool trim(TableState& ts, int k, int bound) {
        RowData& d = ts.at(k);
        for (int ci : d.cells) {
            const CellInfo& info = ts.cell(ci);
            if (info.row + info.rows > bound) {
                return false;
            }
        }
        for (int ci : d.cells) {
            CellInfo& info = ts.cell(ci);
            info.stack.pieces = {};
            info.cell = nullptr;
        }
        if (d.made) {
            d.made->cells = {};
        }
        return true;
    }

    static double needed(const CellInfo& info) {
        return info.stack.height() + info.pad.top + info.pad.bottom;
    }

    void begin_chunk(TableState& ts) {
        chunk_.clear();
        chunk_y_ = y_;
        chunk_fresh_ = true;
        for (int r = 0; r < ts.header; ++r) {
            chunk_.push_back(Slice{r, ts.height(r), true, true, {}});
            y_ += ts.height(r);
        }
    }

    void end_chunk(TableState& ts) {
        // A chunk of header rows only is dropped: the header comes again on the next page.
        if (chunk_fresh_ && ts.header > 0 && ts.nrows > ts.header) {
            y_ = chunk_y_;
            return;
        }
        emit_chunk(ts);
    }

    void next_chunk(TableState& ts) {
        end_chunk(ts);
        new_page();
        begin_chunk(ts);
    }

    void place_row(TableState& ts, int r, double fresh_capacity) {
        const double h = ts.height(r);
        if (y_ + h > bottom() + EPS && (!chunk_fresh_ || !at_chunk_page_top())) {
            if (h <= fresh_capacity + EPS || !chunk_fresh_) {
                next_chunk(ts);
            }
        }
        if (y_ + h <= bottom() + EPS) {
            chunk_.push_back(Slice{r, h, true, true, {}});
            chunk_fresh_ = false;
            y_ += h;
            return;
        }
        split_row(ts, r);
    }

    bool at_chunk_page_top() const { return chunk_y_ <= frame_.top() + EPS; }

    // A row taller than a page: each cell shows the pieces that fit, the rest continues under
    // the repeated header on the next page.
    void split_row(TableState& ts, int r) {
        const std::vector<int> in_row = ts.at(r).cells;
        std::vector<std::size_t> cursor(in_row.size(), 0);
        bool first = true;
        while (true) {
            const double cap = bottom() - y_;
            Slice s;
            s.row = r;
            s.first_part = first;
            double used = 0.0;
            bool done = true;
            for (std::size_t n = 0; n < in_row.size(); ++n) {
                const int ci = in_row[n];
                const auto& info = ts.cell(ci);
                if (info.rows > 1) {
                    continue; // spanning cells show in every part of their span
                }
                const auto& pieces = info.stack.pieces;
                std::size_t k = cursor[n];
                const std::size_t from = k;
                double h = info.pad.top + info.pad.bottom;
                while (k < pieces.size() && (h + pieces[k].height <= cap + EPS || k == from)) {
                    h += pieces[k].height;
                    ++k;
                }
                s.ranges.push_back(CellRange{ci, from, k});
                cursor[n] = k;
                used = std::max(used, h);
                done = done && k >= pieces.size();
            }
            if (s.ranges.empty()) {
                // A part that shows no piece of its own still draws as a split part.
                s.ranges.push_back(CellRange{-1, 0, 0});
            }
            s.height = done ? std::max(used, ts.row(r).min_height) : std::max(used, cap);
            s.last_part = done;
            chunk_.push_back(std::move(s));
            chunk_fresh_ = false;
            y_ += chunk_.back().height;
            first = false;
            if (done) {
                return;
            }
            next_chunk(ts);
        }
    }

    void emit_chunk(TableState& ts) {
        if (chunk_.empty()) {
            return;
        }
        const Table& t = *ts.table;
        Page& pg = page();
        const int n = static_cast<int>(chunk_.size());
        std::vector<double> ys(n + 1, chunk_y_);
        for (int i = 0; i < n; ++i) {
            ys[i + 1] = ys[i] + chunk_[i].height;
        }
        // Where the row above ends with a line and this row starts with one, both are drawn
        // (the upper row's first), so the heavier of the two shows.
        auto rules_at_top = [&](int i) -> std::vector<Rule> {
            const Slice& s = chunk_[i];
            if (!s.first_part) {
                return {t.grid};
            }
            std::vector<Rule> rules;
            if (i > 0 && chunk_[i - 1].last_part &&
                ts.row(chunk_[i - 1].row).line_below.width > 0) {
                rules.push_back(ts.row(chunk_[i - 1].row).line_below);
            }
            if (ts.row(s.row).line_above.width > 0) {
                rules.push_back(ts.row(s.row).line_above);
            }
            if (rules.empty()) {
                rules.push_back(t.grid);
            }
            return rules;
        };
        auto rule_at_bottom = [&](int i) -> Rule {
            const Slice& s = chunk_[i];
            if (s.last_part && ts.row(s.row).line_below.width > 0) {
                return ts.row(s.row).line_below;
            }
            return t.grid;
        };
        auto stroke = [&](QLineF l, const Rule& rule) {
            if (rule.width > 0) {
                pg.lines.push_back(LineOp{l, rule.width, rule.color});
            }
        };

        for (int i = 0; i < n; ++i) {
            const int r = chunk_[i].row;
            for (int c = 0; c < ts.ncols; ++c) {
                const Owner o = ts.at(r).owner[c];
                // A cell shows where it starts, or at the first row of the chunk its span reaches.
                if (o.col != c || !(o.row == r || i == 0 || chunk_[i - 1].row < o.row)) {
                    continue;
                }
                const int ci = o.cell;
                const CellInfo& info = ts.cell(ci);
                int j = i;
                while (j + 1 < n && chunk_[j + 1].row < info.row + info.rows &&
                       chunk_[j + 1].row > chunk_[j].row) {
                    ++j;
                }
                const double x = ts.x0 + ts.col_x[c];
                const double w = ts.col_x[c + info.cols] - ts.col_x[c];
                const QRectF rect(x, ys[i], w, ys[j + 1] - ys[i]);

                const auto bg =
                    info.cell->background ? info.cell->background : ts.row(info.row).background;
                if (bg && bg->alpha() > 0) {
                    pg.fills.push_back(FillOp{rect, *bg});
                }

                // Edges: top and left always; bottom and right where the chunk or table ends,
                // the neighbour's top and left edge elsewhere.
                for (const Rule& rule : rules_at_top(i)) {
                    stroke(QLineF(rect.topLeft(), rect.topRight()), rule);
                }
                stroke(QLineF(rect.topLeft(), rect.bottomLeft()), t.grid);
                if (j == n - 1) {
                    stroke(QLineF(rect.bottomLeft(), rect.bottomRight()), rule_at_bottom(j));
                }
                if (c + info.cols == ts.ncols) {
                    stroke(QLineF(rect.topRight(), rect.bottomRight()), t.grid);
                }
                const Borders& own = info.cell->border;
                if (chunk_[i].first_part) {
                    stroke(QLineF(rect.topLeft(), rect.topRight()), own.top);
                }
                if (chunk_[j].last_part) {
                    stroke(QLineF(rect.bottomLeft(), rect.bottomRight()), own.bottom);
                }
                stroke(QLineF(rect.topLeft(), rect.bottomLeft()), own.left);
                stroke(QLineF(rect.topRight(), rect.bottomRight()), own.right);

                place_cell(pg, info, chunk_[i], rect, info.rows > 1 || chunk_[i].ranges.empty(),
                           ts.table->valign, ci);
            }
        }
        chunk_.clear();
    }

    void place_cell(Page& pg, const CellInfo& info, const Slice& s, const QRectF& rect, bool whole,
                    VAlign table_valign, int ci) {
        const auto& pieces = info.stack.pieces;
        const QRectF inner =
            rect.adjusted(info.pad.left, info.pad.top, -info.pad.right, -info.pad.bottom);
        if (!whole) {
            for (const CellRange& range : s.ranges) {
                if (range.cell == ci) {
                    place_pieces(pg, pieces, range.from, range.to, inner.left(), inner.top());
                }
            }
            return;
        }
        const double h = info.stack.height();
        const VAlign va = info.cell->valign.value_or(table_valign);
        double top = inner.top();
        if (h <= inner.height() + EPS) {
            if (va == VAlign::middle) {
                top += (inner.height() - h) / 2.0;
            } else if (va == VAlign::bottom) {
                top += inner.height() - h;
            }
        }
        // Part of a span on this page: show what fits whole, never a cut line.
        std::size_t to = 0;
        double used = 0.0;
        while (to < pieces.size() && top + used + pieces[to].height <= inner.bottom() + 0.5) {
            used += pieces[to].height;
            ++to;
        }
        place_pieces(pg, pieces, 0, to, inner.left(), top);
    }

    Measurer& m_;
    PageSink sink_;
    QRectF frame_;
    Page page_;
    int pages_ = 0;
    bool failed_ = false;
    double y_ = 0.0;

    std::vector<Slice> chunk_;
    double chunk_y_ = 0.0;
    bool chunk_fresh_ = true;
};

// `base` places the layout's points on the page. Runs of fills and lines of one look go out as
// one call each: long tables have tens of thousands of them.
void paint(QPainter& p, const Page& page, const QTransform& base) {
    p.setTransform(base);
    p.setPen(Qt::NoPen);
    std::vector<QRectF> rects;
    for (std::size_t i = 0; i < page.fills.size();) {
        const QColor colour = page.fills[i].color;
        rects.clear();
        for (; i < page.fills.size() && page.fills[i].color == colour; ++i) {
            rects.push_back(page.fills[i].rect);
        }
        p.setBrush(colour);
        p.drawRects(rects.data(), static_cast<int>(rects.size()));
    }
    p.setBrush(Qt::NoBrush);
    QPen pen;
    pen.setCapStyle(Qt::SquareCap);
    std::vector<QLineF> lines;
    for (std::size_t i = 0; i < page.lines.size();) {
        const LineOp& first = page.lines[i];
        lines.clear();
        for (; i < page.lines.size() && page.lines[i].width == first.width &&
               page.lines[i].color == first.color;
             ++i) {
            lines.push_back(page.lines[i].line);
        }
        pen.setWidthF(first.width);
        pen.setColor(first.color);
        p.setPen(pen);
        p.drawLines(lines.data(), static_cast<int>(lines.size()));
    }
    for (const auto& im : page.pictures) {
        p.drawImage(im.rect, im.image);
    }
    // Texts are laid out at TEXT_SCALE times their size: drawn in a frame scaled down by as much.
    p.setTransform(QTransform::fromScale(1.0 / TEXT_SCALE, 1.0 / TEXT_SCALE) * base);
    std::optional<QColor> ink;
    for (const auto& t : page.texts) {
        if (ink != t.color) {
            p.setPen(t.color);
            ink = t.color;
        }
        t.layout->lineAt(t.line).draw(&p, t.pos * TEXT_SCALE);
    }
    p.setTransform(base);
}

// Qt's PDF engine writes the page box in whole points (A4 becomes 842 x 595) and flips the
// y axis at the rounded height. The box is set to the exact size afterwards, in text of the
// same length so that no offset of the file moves, and the content is lifted by the rounding.
struct PageBoxFix {
    QByteArray written;
    QByteArray exact;
    double lift = 0.0;

    explicit PageBoxFix(QSizeF size) {
        const QSizeF rounded(std::round(size.width()), std::round(size.height()));
        auto box = [](QSizeF s) {
            char text[96];
            std::snprintf(text, sizeof text, "/MediaBox [0 0 %.6f %.6f]", s.width(), s.height());
            return QByteArray(text);
        };
        if (rounded == size) {
            return;
        }
        written = box(rounded);
        exact = box(size);
        if (written.size() != exact.size()) {
            written.clear();
            return;
        }
        lift = rounded.height() - size.height();
    }

    void apply(QByteArray& pdf) const {
        if (!written.isEmpty()) {
            pdf.replace(written, exact);
        }
    }
};

// Copying text from a PDF reads each glyph's character from its font's ToUnicode map. Qt
// builds that map by asking, from U+0000 up, which character gives each glyph; its font engine
// draws a tab with the space glyph, so every space would come back as a tab (U+0009). Tabs are
// never printed as such (the layout turns them into room), so a glyph mapped to U+0009 is the
// space. The maps are plain text inside the file; the fix keeps every byte offset.
void map_spaces_as_spaces(QByteArray& pdf) {
    static const QByteArray BEGIN("begincmap");
    static const QByteArray END("endcmap");
    static const QByteArray TAB("<0009>");
    qsizetype from = 0;
    while (true) {
        const qsizetype begin = pdf.indexOf(BEGIN, from);
        const qsizetype end = begin < 0 ? -1 : pdf.indexOf(END, begin);
        if (end < 0) {
            return;
        }
        // Entries of "beginbfchar" are "<code> <character>", those of "beginbfrange" are
        // "<first> <last> <character>" or "<first> <last> [<character> ...]": only characters
        // change, never a glyph's own code.
        int first_target = 0; // the position of an entry's first character among its strings
        for (qsizetype line = begin; line < end;) {
            qsizetype eol = pdf.indexOf('\n', line);
            if (eol < 0 || eol > end) {
                eol = end;
            }
            const QByteArray text = pdf.mid(line, eol - line);
            if (text.endsWith("beginbfchar")) {
                first_target = 2;
            } else if (text.endsWith("beginbfrange")) {
                first_target = 3;
            } else if (text.startsWith("end")) {
                first_target = 0;
            } else if (first_target > 0) {
                int strings = 0;
                for (qsizetype i = 0; i < text.size(); ++i) {
                    if (text[i] != '<') {
                        continue;
                    }
                    ++strings;
                    if (strings >= first_target && text.mid(i, TAB.size()) == TAB) {
                        pdf[line + i + 3] = '2';
                        pdf[line + i + 4] = '0';
                    }
                }
            }
            line = eol + 1;
        }
        from = end + END.size();
    }
}

// ---- Characters beyond U+FFFF (most emoji) in the ToUnicode maps.
//
// Qt's map covers only the characters up to U+FFFF, so a glyph drawn for 😀 would copy as
// nothing. The glyph codes of a font are given in the order its glyphs are first drawn, after
// the missing glyph (code 0); replaying the drawing order finds the code of every such glyph,
// and the entries are added to the font's map.

struct WideGlyph {
    int code = 0;
    char32_t ch = 0;
};

// The PostScript name a font is written under: "DejaVuSans", "LiberationSans-Bold".
QString base_font_name(const QRawFont& f) {
    QString family = f.familyName();
    family.remove(QLatin1Char(' '));
    QString style = f.styleName();
    style.remove(QLatin1Char(' '));
    static const QStringList PLAIN = {QStringLiteral("Regular"), QStringLiteral("Book"),
                                      QStringLiteral("Normal"), QStringLiteral("Roman"), QString()};
    return PLAIN.contains(style) ? family : family + QLatin1Char('-') + style;
}

// Whether a font maps characters beyond U+FFFF at all: only character maps of 32-bit codes
// (formats 8, 10, 12 and 13) reach them. True where the map cannot be read.
bool maps_wide_characters(const QRawFont& font) {
    const QByteArray cmap = font.fontTable("cmap");
    auto number = [&](qsizetype at, int bytes) -> qint64 {
        if (at < 0 || at + bytes > cmap.size()) {
            return -1;
        }
        qint64 n = 0;
        for (int i = 0; i < bytes; ++i) {
            n = n * 256 + static_cast<uchar>(cmap[at + i]);
        }
        return n;
    };
    const qint64 tables = number(2, 2);
    if (tables < 0) {
        return true;
    }
    for (qint64 i = 0; i < tables; ++i) {
        const qint64 format = number(number(4 + 8 * i + 4, 4), 2);
        if (format < 0 || format == 8 || format == 10 || format == 12 || format == 13) {
            return true;
        }
    }
    return false;
}

// The Latin-1 characters that print: neither control characters nor delete.
constexpr bool printed_latin1(char32_t c) {
    return (c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c <= 0xFF);
}

// Follows the glyphs of each font in the order they are drawn, page by page, and gives per
// font name the codes of its glyphs that draw characters beyond U+FFFF.
class WideGlyphs {
public:
    void add(const Page& page) {
        for (const auto& t : page.texts) {
            const QTextLine line = t.layout->lineAt(t.line);
            const QString text = t.layout->text().mid(line.textStart(), line.textLength());
            // Most lines are Latin-1 in one face, drawn by the face's own font; where that font
            // has no glyph beyond U+FFFF, the order of its glyphs makes no difference.
            const bool latin = std::all_of(text.begin(), text.end(), [](QChar c) {
                return printed_latin1(c.unicode()) || c == QLatin1Char('\t');
            });
            if (latin && t.layout->formats().isEmpty() && narrow_face(t.layout->font())) {
                continue;
            }
            const bool any_wide =
                std::any_of(text.begin(), text.end(), [](QChar c) { return c.isHighSurrogate(); });
            if (any_wide) {
                for (const char32_t c : text.toUcs4()) {
                    if (c > 0xFFFF && std::find(wide_.begin(), wide_.end(), c) == wide_.end()) {
                        wide_.push_back(c);
                    }
                }
            }
            for (const QGlyphRun& run : line.glyphRuns()) {
                const QRawFont font = run.rawFont();
                Font* f = font_of(font);
                for (const quint32 g : run.glyphIndexes()) {
                    if (!f->seen.contains(g)) {
                        f->seen.insert(g, static_cast<int>(f->seen.size()));
                    }
                }
            }
        }
    }

    QHash<QString, std::vector<WideGlyph>> result() const {
        QHash<QString, std::vector<WideGlyph>> out;
        if (wide_.empty()) {
            return out;
        }
        for (const auto& f : fonts_) {
            QHash<quint32, char32_t> glyphs; // the font's glyphs of the wide characters
            for (const char32_t c : wide_) {
                const auto found = f.font.glyphIndexesForString(QString::fromUcs4(&c, 1));
                if (found.size() == 1 && found[0] != 0) {
                    glyphs.insert(found[0], c);
                }
            }
            std::vector<WideGlyph> codes;
            for (auto it = glyphs.constBegin(); it != glyphs.constEnd(); ++it) {
                if (const auto code = f.seen.constFind(it.key()); code != f.seen.constEnd()) {
                    codes.push_back({code.value(), it.value()});
                }
            }
            if (codes.empty()) {
                continue;
            }
            std::sort(codes.begin(), codes.end(),
                      [](const WideGlyph& x, const WideGlyph& y) { return x.code < y.code; });
            out.insert(f.name, codes);
        }
        return out;
    }

private:
    // Whether the face's own font draws every Latin-1 character and none beyond U+FFFF.
    bool narrow_face(const QFont& f) {
        const int key = (f.bold() ? 2 : 0) + (f.italic() ? 1 : 0);
        if (narrow_[key] < 0) {
            const QRawFont raw = QRawFont::fromFont(f);
            bool narrow = raw.isValid() && !maps_wide_characters(raw);
            for (char32_t c = 0x20; narrow && c <= 0xFF; ++c) {
                narrow = !printed_latin1(c) || raw.supportsCharacter(c);
            }
            narrow_[key] = narrow ? 1 : 0;
        }
        return narrow_[key] == 1;
    }

    struct Font {
        QString name;
        QRawFont font;            // as first drawn
        QHash<quint32, int> seen; // glyph -> code, the missing glyph's code 0 first
    };

    Font* font_of(const QRawFont& raw) {
        // Runs of one text share their font: the last one found is tried first.
        if (last_ && last_->font == raw) {
            return last_;
        }
        const QString name = base_font_name(raw);
        for (auto& f : fonts_) {
            if (f.name == name) {
                last_ = &f;
                return last_;
            }
        }
        Font f;
        f.name = name;
        f.font = raw;
        f.seen.insert(0, 0);
        fonts_.push_back(std::move(f));
        last_ = &fonts_.back();
        return last_;
    }

    int narrow_[4] = {-1, -1, -1, -1}; // per bold and italic: unknown, no, yes
    std::vector<char32_t> wide_;
    std::deque<Font> fonts_;
    Font* last_ = nullptr;
};

// The number written after `key` at or after `from` ("/ToUnicode 29 0 R" gives 29), or -1.
qsizetype number_after(const QByteArray& pdf, const QByteArray& key, qsizetype from) {
    const qsizetype at = pdf.indexOf(key, from);
    if (at < 0) {
        return -1;
    }
    qsizetype i = at + key.size();
    qsizetype n = 0;
    bool digits = false;
    while (i < pdf.size() && pdf[i] >= '0' && pdf[i] <= '9') {
        n = n * 10 + (pdf[i] - '0');
        ++i;
        digits = true;
    }
    return digits ? n : -1;
}

// Replaces `length` bytes at `at` by `text`, moving the offsets of the cross-reference table
// and of its start that lie after them. `pdf` is the end of the file from offset `base` on.
// False, leaving the file alone, where its layout is not the one Qt writes.
bool splice(QByteArray& pdf, qint64 base, qsizetype at, qsizetype length, const QByteArray& text) {
    const qsizetype xref = pdf.lastIndexOf("\nxref\n0 ");
    const qsizetype start_key = pdf.lastIndexOf("\nstartxref\n");
    if (xref < 0 || start_key < xref || at + length > xref) {
        return false;
    }
    const qsizetype delta = text.size() - length;
    qsizetype entries = pdf.indexOf('\n', xref + 8) + 1; // after "xref\n0 N\n"
    const qsizetype count = number_after(pdf, "\nxref\n0 ", xref);
    if (entries <= 0 || count < 0 || entries + count * 20 > start_key) {
        return false;
    }
    for (qsizetype k = 0; k < count; ++k, entries += 20) {
        bool ok = false;
        const qint64 offset = pdf.mid(entries, 10).toLongLong(&ok);
        if (ok && pdf[entries + 17] == 'n' && offset > base + at) {
            char moved[24];
            std::snprintf(moved, sizeof moved, "%010lld", static_cast<long long>(offset + delta));
            pdf.replace(entries, 10, QByteArray(moved, 10));
        }
    }
    const qsizetype value = start_key + 11;
    qsizetype end = value;
    while (end < pdf.size() && pdf[end] >= '0' && pdf[end] <= '9') {
        ++end;
    }
    bool ok = false;
    const long long old_start = pdf.mid(value, end - value).toLongLong(&ok);
    if (!ok) {
        return false;
    }
    pdf.replace(value, end - value, QByteArray::number(old_start + delta));
    pdf.replace(at, length, text);
    return true;
}

void map_wide_characters(QByteArray& pdf, qint64 base,
                         const QHash<QString, std::vector<WideGlyph>>& wide) {
    for (auto it = wide.constBegin(); it != wide.constEnd(); ++it) {
        const QByteArray font = "/Subtype /Type0\n/BaseFont /" + it.key().toLatin1() + "\n";
        const qsizetype at = pdf.indexOf(font);
        const qsizetype object = at < 0 ? -1 : number_after(pdf, "/ToUnicode ", at);
        if (object < 0) {
            continue;
        }
        const QByteArray head = "\n" + QByteArray::number(object) + " 0 obj\n<< /Length ";
        const qsizetype begin = pdf.indexOf(head);
        const qsizetype length = begin < 0 ? -1 : number_after(pdf, head, begin);
        const qsizetype stream = begin < 0 ? -1 : pdf.indexOf(">>\nstream\n", begin);
        if (length < 0 || stream < 0) {
            continue;
        }
        const qsizetype data = stream + 10;
        QByteArray map = pdf.mid(data, length);
        const qsizetype end = map.indexOf("endcmap");
        if (end < 0 || static_cast<qsizetype>(map.size()) != length) {
            continue;
        }
        QByteArray entries =
            QByteArray::number(static_cast<qsizetype>(it.value().size())) + " beginbfchar\n";
        for (const auto& g : it.value()) {
            char line[40];
            const char32_t c = g.ch - 0x10000;
            std::snprintf(line, sizeof line, "<%04X> <%04X%04X>\n", g.code,
                          static_cast<unsigned>(0xD800 + (c >> 10)),
                          static_cast<unsigned>(0xDC00 + (c & 0x3FF)));
            entries += line;
        }
        entries += "endbfchar\n";
        map.insert(end, entries);
        const QByteArray rebuilt =
            head.mid(1) + QByteArray::number(map.size()) + " >>\nstream\n" + map;
        splice(pdf, base, begin + 1, data + length - (begin + 1), rebuilt);
    }
}

// Passes what Qt writes on to the target as it comes, the page boxes corrected on the way.
// What it writes as the document ends (the last page, the fonts with their ToUnicode maps, the
// cross-reference table) is held and corrected as a whole before it follows.
class FixingDevice : public QIODevice {
public:
    FixingDevice(QIODevice& target, const PageBoxFix& box) : target_(target), box_(box) {
        open(QIODevice::WriteOnly);
    }

    // From here on, everything is held until finish().
    void hold_rest() {
        pass_on(true);
        holding_ = true;
    }

    // Corrects the held end and writes it. False when the target refused some of the bytes.
    bool finish(const QHash<QString, std::vector<WideGlyph>>& wide) {
        box_.apply(held_);
        map_spaces_as_spaces(held_);
        map_wide_characters(held_, passed_, wide);
        send(held_.constData(), held_.size());
        held_.clear();
        return !failed_;
    }

    bool failed() const { return failed_; }
    bool isSequential() const override { return true; }

protected:
    qint64 writeData(const char* data, qint64 len) override {
        held_.append(data, static_cast<qsizetype>(len));
        if (!holding_ && held_.size() >= CHUNK) {
            pass_on(false);
        }
        return len;
    }
    qint64 readData(char*, qint64) override { return -1; }

private:
    static constexpr qsizetype CHUNK = 1 << 16;

    // Writes the held bytes, but for a tail that may be the start of a page box (unless `all`).
    void pass_on(bool all) {
        box_.apply(held_);
        const qsizetype keep = all ? 0 : std::min(held_.size(), box_.written.size());
        send(held_.constData(), held_.size() - keep);
        held_.remove(0, held_.size() - keep);
    }

    void send(const char* data, qsizetype n) {
        if (n <= 0) {
            return;
        }
        if (!failed_ && target_.write(data, n) != n) {
            failed_ = true;
        }
        passed_ += n;
    }

    QIODevice& target_;
    const PageBoxFix& box_;
    QByteArray held_;
    qint64 passed_ = 0; // bytes written before held_
    bool holding_ = false;
    bool failed_ = false;
};

// Lays the document out page by page, each page drawn and passed on to `target` as soon as the
// layout leaves it.
WriteResult stream_pdf(const Document& doc, QIODevice& target) {
    WriteResult result;
    const PageBoxFix box_fix(doc.page.page_size());
    FixingDevice device(target, box_fix);
    WideGlyphs wide;
    {
        QPdfWriter writer(&device);
        writer.setResolution(72);
        writer.setPageLayout(QPageLayout(doc.page.size, doc.page.orientation, QMarginsF(0, 0, 0, 0),
                                         QPageLayout::Point));
        writer.setTitle(doc.title);
        writer.setCreator(QStringLiteral("Zalvenn"));

        QPainter painter;
        if (!painter.begin(&writer)) {
            result.error = QStringLiteral("Cannot start the PDF document.");
            return result;
        }
        painter.setRenderHint(QPainter::Antialiasing);
        // Pictures go in as they are drawn (deflated), never re-encoded as JPEG: a chart's
        // lines and digits stay sharp, and a document is the same whether or not the machine
        // has an image plugin for JPEG (which Qt would otherwise load to write it).
        painter.setRenderHint(QPainter::LosslessImageRendering);
        const QTransform base = QTransform::fromTranslate(0.0, box_fix.lift);
        int painted = 0;
        auto sink = [&](Page& page) {
            if (painted > 0 && !writer.newPage()) {
                result.error = QStringLiteral("Cannot add a page to the PDF document.");
                return false;
            }
            wide.add(page);
            paint(painter, page, base);
            ++painted;
            return true;
        };
        Measurer measurer(&writer);
        Flow flow(doc, measurer, sink);
        for (const auto& b : doc.blocks) {
            flow.add(b);
        }
        const int pages = flow.finish();
        if (pages < 0) {
            painter.end();
            return result;
        }
        device.hold_rest();
        if (!painter.end()) {
            result.error = QStringLiteral("Cannot finish the PDF document.");
            return result;
        }
        result.pages = pages;
    }
    if (!device.finish(wide.result()) && result.ok()) {
        result.error = target.errorString();
        if (result.error.isEmpty() || result.error == QStringLiteral("Unknown error")) {
            result.error = QStringLiteral("Cannot write the PDF document.");
        }
    }
    return result;
}

// A device that hands every write to a file writer and keeps the first failure it reports.
class WriterDevice : public QIODevice {
public:
    explicit WriterDevice(const ContentWriter& write) : write_(write) {
        open(QIODevice::WriteOnly);
    }
    bool isSequential() const override { return true; }
    const std::exception_ptr& failure() const { return failure_; }

protected:
    qint64 writeData(const char* data, qint64 len) override {
        if (failure_) {
            return -1;
        }
        try {
            write_(std::string_view(data, static_cast<std::size_t>(len)));
        } catch (...) {
            failure_ = std::current_exception();
            return -1;
        }
        return len;
    }
    qint64 readData(char*, qint64) override { return -1; }

private:
    const ContentWriter& write_;
    std::exception_ptr failure_;
};

} // namespace

WriteResult render_pdf(const Document& doc, QByteArray& out) {
    out.clear();
    QBuffer buffer(&out);
    if (!buffer.open(QIODevice::WriteOnly)) {
        return WriteResult{QStringLiteral("Cannot prepare the PDF document in memory."), 0};
    }
    return stream_pdf(doc, buffer);
}

WriteResult write_pdf(const Document& doc, QIODevice& device) {
    if (!device.isOpen() || !device.isWritable()) {
        return WriteResult{QStringLiteral("The PDF target is not open for writing."), 0};
    }
    return stream_pdf(doc, device);
}

WriteResult write_pdf_file(const Document& doc, const QString& path) {
    // A layout failure is no file failure: it leaves the file alone through an exception of
    // its own, caught here.
    struct LayoutFailed {};
    WriteResult r;
    try {
        write_file_atomic(path.toStdString(), [&](const ContentWriter& write) {
            WriterDevice device(write);
            r = stream_pdf(doc, device);
            if (device.failure()) {
                std::rethrow_exception(device.failure());
            }
            if (!r.ok()) {
                throw LayoutFailed{};
            }
        });
    } catch (const LayoutFailed&) {
        return r;
    } catch (const std::exception& e) {
        r.error = QString::fromStdString(e.what());
    }
    return r;
}

} // namespace zal::pdf
