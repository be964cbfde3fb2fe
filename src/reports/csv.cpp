/*
 * Writes and reads CSV text, with an apostrophe guard that keeps a spreadsheet from taking a cell
 * as a formula and that the reader takes off again. CsvReader pulls pieces from a callable, where
 * an empty piece means the end; fetch checks their UTF-8 and next feeds their bytes to a state
 * machine that returns one record per call. The half-built field, the parser state and an
 * unfinished UTF-8 sequence live in the reader, so a piece may end at any byte. Whole-text and
 * whole-file helpers collect the records in one go.
 */
#include "reports/csv.h"

#include "engine/atomic_file.h"
#include "engine/utf8.h"
#include "reports/text_format.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

namespace zal::reports {

namespace {

// Large enough that a file costs a few calls per megabyte, small enough to stay in cache.
constexpr std::size_t PIECE = std::size_t(1) << 20;

// A negative number as the reports write one (-4, -1,234.50, -.5, -2.5e-07): a spreadsheet
// takes it as a value, not as a formula.
bool negative_number(std::string_view t) {
    // Starts after the minus sign, which the caller has already seen.
    std::size_t i = 1;
    bool digit = false;
    while (i < t.size() && ((t[i] >= '0' && t[i] <= '9') || t[i] == ',')) {
        // Commas may group digits but do not count as one, so "-," is not a number.
        digit = digit || t[i] != ',';
        ++i;
    }
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
            digit = true;
            ++i;
        }
    }
    if (digit && i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
            ++i;
        }
        const std::size_t first = i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
            ++i;
        }
        // An exponent needs digits of its own: "-1e" fails here although its mantissa was fine.
        digit = i > first;
    }
    // The whole text must be used up. "-1+2" stops at the plus sign and is therefore treated as a
    // formula.
    return digit && i == t.size();
}

bool runs_as_formula(std::string_view t) {
    if (t.empty()) {
        return false;
    }
    switch (t.front()) {
    case '=':
    case '+':
    case '@':
    case '\t':
    case '\r':
        return true;
    case '-':
        // A lone "-" is harmless as text and is left alone.
        return t.size() > 1 && !negative_number(t);
    default:
        return false;
    }
}

// Whether the reader drops the leading apostrophe of `field`.
bool guarded(std::string_view field) {
    if (field.empty() || field.front() != '\'') {
        return false;
    }
    const std::string_view rest = field.substr(1);
    // The second condition covers text that already began with an apostrophe before writing. "'=1"
    // is written as "''=1", and the reader removes one apostrophe to restore it, while "'tis"
    // passes unchanged both ways.
    return runs_as_formula(rest) || (!rest.empty() && rest.front() == '\'');
}

} // namespace

std::string guard_csv_cell(std::string_view text) {
    std::string out;
    // Uses the same test as the reader, so whatever gets an apostrophe here loses exactly one on
    // reading.
    if (runs_as_formula(text) || guarded(text)) {
        out.reserve(text.size() + 1);
        out += '\'';
    }
    out.append(text);
    return out;
}

std::string unguard_csv_cell(std::string_view field) {
    return std::string(guarded(field) ? field.substr(1) : field);
}

void append_csv_record(std::string& out, const CsvRecord& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            out += ',';
        }
        // The guard goes on before quoting, so it ends up inside the quotes: =A1,B1 becomes
        // "'=A1,B1" with the double quotes around it.
        const std::string f = guard_csv_cell(fields[i]);
        // A lone empty field is quoted so that the record does not read back as a blank line.
        const bool quote =
            f.find_first_of(",\"\r\n") != std::string::npos || (fields.size() == 1 && f.empty());
        if (!quote) {
            out += f;
            continue;
        }
        out += '"';
        for (char c : f) {
            // A quote inside a quoted field is doubled, which next turns back into one.
            if (c == '"') {
                out += '"';
            }
            out += c;
        }
        out += '"';
    }
    out += "\r\n";
}

// Hands out the whole text once and then an empty piece. Only a view is held, so the caller's text
// must outlive the reader.
CsvPieces csv_text_pieces(std::string_view text) {
    return [text, given = false]() mutable -> std::string_view {
        if (given) {
            return {};
        }
        given = true;
        return text;
    };
}

CsvPieces csv_file_pieces(const std::string& path) {
    if (!file_exists(path)) {
        throw CsvError("The file '" + path + "' does not exist.");
    }
    std::error_code ec;
    const auto p = utf8_to_path(path);
    auto in = std::make_shared<std::ifstream>(p, std::ios::binary);
    // Opening a directory as a stream can succeed on some platforms, so it is ruled out
    // explicitly.
    if (std::filesystem::is_directory(p, ec) || !*in) {
        throw CsvError("The file '" + path + "' cannot be read.");
    }
    auto buffer = std::make_shared<std::vector<char>>(PIECE);
    // Each call overwrites the buffer, so a returned view is good only until the next call. The
    // stream and the buffer are shared, so copies of the callable continue from the same position.
    return [in, buffer, path]() -> std::string_view {
        in->read(buffer->data(), static_cast<std::streamsize>(buffer->size()));
        const auto n = static_cast<std::size_t>(in->gcount());
        // A short read is normal only at the end of the file. After that, further calls read 0
        // bytes with the end flag still set and return the empty piece that marks the end.
        if (in->bad() || (n < buffer->size() && !in->eof())) {
            throw CsvError("The file '" + path + "' cannot be read.");
        }
        return {buffer->data(), n};
    };
}

CsvReader::CsvReader(CsvPieces pieces, bool keep_empty_lines)
    : pieces_(std::move(pieces)), keep_empty_(keep_empty_lines) {}

void CsvReader::too_large(const std::string& what) const {
    // `records_` counts finished records, so the one being read is the next number.
    throw CsvError("The file is too large to read: record " +
                   format_grouped(static_cast<double>(records_ + 1), 0) + " " + what + ".");
}

// Checks a piece as the whole text would be checked: an unfinished sequence at its end waits
// for the next piece.
void CsvReader::check_utf8(std::string_view piece, bool last) {
    auto fail = [](std::size_t at) {
        throw CsvError("The file is not UTF-8 text (invalid byte at offset " + std::to_string(at) +
                       ").");
    };
    std::size_t at = offset_;
    // Completes the sequence held over from the previous piece. With E2 held, its length is 3, so
    // up to two bytes are taken; if the piece has only one, the sequence goes on waiting. At the
    // end of the input it is checked as it stands, and a truncated one fails.
    if (!carry_.empty()) {
        const auto lead = static_cast<unsigned char>(carry_.front());
        const std::size_t len = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        const std::size_t take = std::min(piece.size(), len - carry_.size());
        carry_.append(piece.substr(0, take));
        piece.remove_prefix(take);
        at += take;
        if (carry_.size() < len && !last) {
            return;
        }
        if (const auto bad = invalid_utf8_at(carry_); bad != std::string_view::npos) {
            fail(carry_at_ + bad);
        }
        carry_.clear();
    }
    if (!last) {
        // The last lead byte within reach of the end, when its sequence runs past it.
        for (std::size_t back = 1; back <= 3 && back <= piece.size(); ++back) {
            const auto c = static_cast<unsigned char>(piece[piece.size() - back]);
            // Continuation bytes are stepped over to find their lead. For an end of F0 9F 98 the
            // lead is three back and announces 4 bytes, so all three are carried.
            if ((c & 0xC0) == 0x80) {
                continue;
            }
            const std::size_t len = c >= 0xF0 && c <= 0xF4   ? 4
                                    : c >= 0xE0 && c <= 0xEF ? 3
                                    : c >= 0xC2 && c <= 0xDF ? 2
                                                             : 1;
            // An invalid lead has length 1 and is never carried; it stays in the piece for the
            // check below to report.
            if (len > back) {
                carry_at_ = at + piece.size() - back;
                carry_.assign(piece.substr(piece.size() - back));
                piece.remove_suffix(back);
            }
            break;
        }
    }
    if (const auto bad = invalid_utf8_at(piece); bad != std::string_view::npos) {
        fail(at + bad);
    }
}

// Moves to the next piece that has bytes, or returns false at the end. The check runs before next
// sees the piece, so a record ending in a broken sequence is not returned: going further throws
// first.
bool CsvReader::fetch() {
    while (!ended_) {
        offset_ += piece_.size();
        pos_ = 0;
        std::string_view got = source_done_ ? std::string_view() : pieces_();
        const bool last = got.empty();
        if (!started_) {
            started_ = true;
            // The mark is looked for in the first three bytes, however the pieces fall.
            if (!last && got.size() < 3) {
                // The bytes are copied because a source may reuse its buffer on the next call, as
                // csv_file_pieces does.
                head_.assign(got);
                while (head_.size() < 3) {
                    const std::string_view more = pieces_();
                    if (more.empty()) {
                        // Remembers that the end was seen, so the source is not called again after
                        // these few bytes are used.
                        source_done_ = true;
                        break;
                    }
                    head_.append(more);
                }
                got = head_;
            }
            if (got.substr(0, 3) == "\xEF\xBB\xBF") {
                got.remove_prefix(3);
            }
        }
        piece_ = got;
        check_utf8(piece_, last);
        if (last) {
            ended_ = true;
            return false;
        }
        // A first piece holding only the mark is empty by now but is not the end, so the loop
        // fetches another.
        if (!piece_.empty()) {
            return true;
        }
    }
    return false;
}

void CsvReader::end_field(CsvRecord& record) {
    if (!skipping_) {
        // Tested before adding, so a record may hold exactly the maximum.
        if (record.size() == MAX_CSV_FIELDS) {
            too_large("has more than " + format_grouped(double(MAX_CSV_FIELDS), 0) + " fields");
        }
        record.push_back(guarded(field_) ? field_.substr(1) : std::move(field_));
    }
    field_.clear();
    state_ = State::field_start;
}

// Fills `record` with the next one and returns false when none is left. All state is kept in
// members, since a record can span pieces and a line end can be split between two calls.
bool CsvReader::next(CsvRecord& record) {
    record.clear();
    for (;;) {
        if (pos_ == piece_.size() && !fetch()) {
            // Input that stops without a line end still yields its last record, even inside an
            // open quote.
            if (!in_record_) {
                return false;
            }
            end_field(record);
            in_record_ = false;
            record_bytes_ = 0;
            ++records_;
            return true;
        }
        while (pos_ < piece_.size()) {
            const char c = piece_[pos_++];
            // A CR has already ended its line, so an LF right behind it belongs to the same ending
            // and is dropped, even when it arrives in the next piece or call.
            if (after_cr_) {
                after_cr_ = false;
                if (c == '\n') {
                    continue;
                }
            }
            const bool line_end = c == '\r' || c == '\n';
            // Inside quotes a line end is ordinary text and falls through to the state machine.
            if (line_end && state_ != State::quoted) {
                after_cr_ = c == '\r';
                const bool had = in_record_;
                state_ = State::field_start;
                in_record_ = false;
                record_bytes_ = 0;
                // A line with any character on it is a record, so "a," gives two fields. An empty
                // line is skipped, or returned as a record with no fields when empty lines are
                // kept.
                if (had) {
                    end_field(record);
                } else if (!keep_empty_) {
                    continue;
                }
                ++records_;
                return true;
            }
            in_record_ = true;
            bool keep = false; // whether c is text of the field
            switch (state_) {
            case State::field_start:
                if (c == '"') {
                    state_ = State::quoted;
                } else if (c == ',') {
                    end_field(record);
                } else {
                    keep = true;
                    state_ = State::unquoted;
                }
                break;
            case State::unquoted:
                if (c == ',') {
                    end_field(record);
                } else {
                    keep = true;
                }
                break;
            case State::quoted:
                // A quote may close the field or be the first of a doubled pair; the next
                // character decides.
                if (c == '"') {
                    state_ = State::quote_in_quoted;
                } else {
                    keep = true;
                }
                break;
            case State::quote_in_quoted:
                if (c == '"') {
                    keep = true;
                    state_ = State::quoted;
                } else if (c == ',') {
                    end_field(record);
                } else {
                    // Text after a closing quote is kept as plain text instead of being refused,
                    // so "ab"c reads as abc.
                    keep = true;
                    state_ = State::unquoted;
                }
                break;
            }
            // Limits are checked per byte before it is stored, so an oversized field or record
            // stops while it is being read. They do not apply while skipping, as nothing is stored
            // then.
            if (keep && !skipping_) {
                if (field_.size() == MAX_CSV_FIELD_BYTES) {
                    too_large("has a field of more than " +
                              std::to_string(MAX_CSV_FIELD_BYTES >> 20) + " MiB");
                }
                if (++record_bytes_ > MAX_CSV_RECORD_BYTES) {
                    too_large("holds more than " + std::to_string(MAX_CSV_RECORD_BYTES >> 20) +
                              " MiB of text");
                }
                field_ += c;
            }
        }
    }
}

// Counts the records that remain without storing their text; their UTF-8 is still checked and can
// throw. It reads to the end of the input, so the reader has nothing left to return afterwards.
std::size_t CsvReader::skip_rest() {
    skipping_ = true;
    field_.clear();
    field_.shrink_to_fit();
    std::size_t n = 0;
    CsvRecord none;
    while (next(none)) {
        ++n;
    }
    return n;
}

std::vector<CsvRecord> parse_csv(std::string_view text, bool keep_empty_lines) {
    CsvReader reader(csv_text_pieces(text), keep_empty_lines);
    std::vector<CsvRecord> records;
    CsvRecord record;
    while (reader.next(record)) {
        // The moved-from record can be reused because next clears it first.
        records.push_back(std::move(record));
    }
    return records;
}

std::vector<CsvRecord> read_csv_file(const std::string& path, bool keep_empty_lines) {
    CsvReader reader(csv_file_pieces(path), keep_empty_lines);
    std::vector<CsvRecord> records;
    CsvRecord record;
    while (reader.next(record)) {
        records.push_back(std::move(record));
    }
    return records;
}

} // namespace zal::reports
