#include "reports/csv.h"

#include "engine/atomic_file.h"
#include "engine/utf8.h"

namespace zal::reports {

namespace {

// A negative number as the reports write one (-4, -1,234.50, -.5, -2.5e-07): a spreadsheet
// takes it as a value, not as a formula.
bool negative_number(std::string_view t) {
    std::size_t i = 1;
    bool digit = false;
    while (i < t.size() && ((t[i] >= '0' && t[i] <= '9') || t[i] == ',')) {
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
        digit = i > first;
    }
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
    return runs_as_formula(rest) || (!rest.empty() && rest.front() == '\'');
}

} // namespace

std::string guard_csv_cell(std::string_view text) {
    std::string out;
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
            if (c == '"') {
                out += '"';
            }
            out += c;
        }
        out += '"';
    }
    out += "\r\n";
}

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
        record.push_back(guarded(field) ? field.substr(1) : std::move(field));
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

std::string read_csv_text(const std::string& path) {
    if (!file_exists(path)) {
        throw CsvError("The file '" + path + "' does not exist.");
    }
    auto text = read_file(path);
    if (!text) {
        throw CsvError("The file '" + path + "' cannot be read.");
    }
    return std::move(*text);
}

std::vector<CsvRecord> read_csv_file(const std::string& path, bool keep_empty_lines) {
    return parse_csv(read_csv_text(path), keep_empty_lines);
}

} // namespace zal::reports
