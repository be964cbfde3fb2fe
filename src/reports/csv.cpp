#include "reports/csv.h"

#include "engine/atomic_file.h"

namespace zal::reports {

void append_csv_record(std::string& out, const CsvRecord& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            out += ',';
        }
        const std::string& f = fields[i];
        // A lone empty field is quoted so that the record does not read back as a blank line.
        const bool quote =
            f.find_first_of(",\"\r\n") != std::string::npos || (fields.size() == 1 && f.empty());
        if (!quote) {
            out += f;
            continue;
        }
        out += '"';
        for (char c : f) {
            if (c == '"') {
                out += '"';
            }
            out += c;
        }
        out += '"';
    }
    out += "\r\n";
}

namespace {

// Offset of the first byte that breaks UTF-8, or npos.
std::size_t invalid_utf8_at(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t len = 0;
        unsigned int cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return i;
        }
        if (i + len > s.size()) {
            return i;
        }
        for (std::size_t k = 1; k < len; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) {
                return i;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        const bool overlong = (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
        if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return i;
        }
        i += len;
    }
    return std::string_view::npos;
}

} // namespace

std::vector<CsvRecord> parse_csv(std::string_view text, bool keep_empty_lines) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }
    if (const auto bad = invalid_utf8_at(text); bad != std::string_view::npos) {
        throw CsvError("The file is not UTF-8 text (invalid byte at offset " + std::to_string(bad) +
                       ").");
    }
    enum class State { field_start, unquoted, quoted, quote_in_quoted };
    std::vector<CsvRecord> records;
    CsvRecord record;
    std::string field;
    State state = State::field_start;
    bool inRecord = false; // something of the current record has been read
    auto endField = [&] {
        record.push_back(std::move(field));
        field.clear();
        state = State::field_start;
    };
    auto endRecord = [&] {
        if (inRecord) {
            endField();
            records.push_back(std::move(record));
        } else if (keep_empty_lines) {
            records.emplace_back();
        }
        record.clear();
        state = State::field_start;
        inRecord = false;
    };
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char c = text[i];
        const bool lineEnd = c == '\r' || c == '\n';
        if (lineEnd && state != State::quoted) {
            endRecord();
            if (c == '\r' && i + 1 < n && text[i + 1] == '\n') {
                ++i;
            }
            continue;
        }
        inRecord = true;
        switch (state) {
        case State::field_start:
            if (c == '"') {
                state = State::quoted;
            } else if (c == ',') {
                endField();
            } else {
                field += c;
                state = State::unquoted;
            }
            break;
        case State::unquoted:
            if (c == ',') {
                endField();
            } else {
                field += c;
            }
            break;
        case State::quoted:
            if (c == '"') {
                state = State::quote_in_quoted;
            } else {
                field += c;
            }
            break;
        case State::quote_in_quoted:
            if (c == '"') {
                field += '"';
                state = State::quoted;
            } else if (c == ',') {
                endField();
            } else {
                field += c;
                state = State::unquoted;
            }
            break;
        }
    }
    if (inRecord) {
        endRecord();
    }
    return records;
}

std::vector<CsvRecord> read_csv_file(const std::string& path, bool keep_empty_lines) {
    if (!file_exists(path)) {
        throw CsvError("The file '" + path + "' does not exist.");
    }
    const auto text = read_file(path);
    if (!text) {
        throw CsvError("The file '" + path + "' cannot be read.");
    }
    return parse_csv(*text, keep_empty_lines);
}

} // namespace zal::reports
