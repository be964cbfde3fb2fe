/*
 * Turns playbook lines into CSV text and back, looks for a path that can be written, and wraps
 * saving, opening and model loading so that caught exceptions come back as messages to show. Text
 * and file input share one reading routine: it checks the header, builds the lines, then makes a
 * second pass for the operator choices, because those depend on the quantities of all lines
 * together. Saving settles the path first and writes second, and its messages follow that order.
 * Nothing is remembered between calls.
 */
#include "reports/playbook/playbook_csv.h"

#include "engine/atomic_file.h"
#include "engine/coerce.h"
#include "reports/csv.h"
#include "reports/text_format.h"

#include <boost/json/string.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace zal::playbook {

using reports::Message;

std::string _fmt_qty(double qty) {
    // Infinite and NaN quantities fail the comparison below and go on to the two-decimal text.
    const double nearest = std::round(qty);
    if (std::fabs(qty - nearest) <= 1e-9) {
        return reports::format_fixed(nearest + 0.0, 0); // + 0.0 turns -0 into 0
    }
    std::string s = reports::format_fixed(qty, 2);
    // Zeros are stripped only when there is a decimal point: "0.50" becomes "0.5", while a text
    // without a point keeps all its characters.
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') {
            s.pop_back();
        }
        if (!s.empty() && s.back() == '.') {
            s.pop_back();
        }
    }
    return s;
}

// The "-" of a full line is dropped again on reading, since a full line keeps no operator.
std::vector<std::string> get_csv_row(const PlaybookLine& line) {
    return {line.op_num, line.op_name, _fmt_qty(line.qty),
            is_full_line(line) ? std::string("-") : line.operator_name};
}

std::string playbook_to_csv(const std::vector<PlaybookLine>& lines) {
    std::string out;
    reports::append_csv_record(
        out, reports::CsvRecord(std::begin(PLAYBOOK_CSV_HEADER), std::end(PLAYBOOK_CSV_HEADER)));
    for (const auto& l : lines) {
        reports::append_csv_record(out, get_csv_row(l));
    }
    return out;
}

void write_playbook_csv(const std::string& path, const std::vector<PlaybookLine>& lines) {
    write_file_atomic(path, playbook_to_csv(lines));
}

namespace {

bool is_blank(char c) {
    // The range covers tab, line feed, vertical tab, form feed and carriage return, without
    // depending on the locale.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Counts each change from blank to non-blank, so leading blanks and runs of blanks add nothing.
std::size_t word_count(std::string_view s) {
    std::size_t n = 0;
    bool in_word = false;
    for (char c : s) {
        if (is_blank(c)) {
            in_word = false;
        } else if (!in_word) {
            in_word = true;
            ++n;
        }
    }
    return n;
}

// Changes ASCII letters only. The bytes of accented UTF-8 letters pass through as they are, which
// is enough for comparing with the English column titles.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

// Reads the field as quantities are read, so a number inside a text counts: "Op 10" has one,
// "Operation" has none.
bool has_number(std::string_view field) {
    return _safe_float(boost::json::value(boost::json::string(field)), std::nullopt).has_value();
}

// A first record of column titles other than the playbook's: neither its operation number nor
// its quantity holds a number, and there is a quantity text. A playbook's own records always
// carry a number in one of the two.
bool looks_like_other_header(const reports::CsvRecord& first) {
    // A record of fewer than three fields has no quantity text and is never refused here.
    // "Part,Name,Qty" is refused; "10,Name,Qty" is not, because of its 10.
    const std::string_view qty = first.size() > 2 ? trim(first[2]) : std::string_view();
    return !qty.empty() && !has_number(qty) && !has_number(first[0]);
}

std::string quoted_list(const reports::CsvRecord& fields, std::size_t most) {
    std::string out;
    // The limits on count and length keep the message short however wide the file's first record
    // is.
    for (std::size_t k = 0; k < fields.size() && k < most; ++k) {
        out += (k == 0 ? "\"" : ", \"") + _activity_cell_text(fields[k], 40) + "\"";
    }
    if (fields.size() > most) {
        out += ", ...";
    }
    return out;
}

} // namespace

std::string wrong_columns_text(const std::vector<std::string>& first) {
    return "El archivo no es un playbook: sus columnas son " + quoted_list(first, 6) +
           ". Un playbook tiene las columnas " +
           quoted_list(
               reports::CsvRecord(std::begin(PLAYBOOK_CSV_HEADER), std::end(PLAYBOOK_CSV_HEADER)),
               4) +
           ".";
}

std::string operator_from_csv(std::string_view value, const LetterSets& sets) {
    const std::string_view t = trim(value);
    // With B and C as the fractional letters, " Operator C " gives "Operator C", while "Operator
    // A", the letter of a full line, gives an empty text.
    if (t.rfind("Operator ", 0) != 0 || word_count(t) != 2 || !sets.offers(t)) {
        return {};
    }
    return std::string(t);
}

void apply_operator_choices(std::vector<PlaybookLine>& lines) {
    // The sets depend on quantities alone, so they stay right while the loop clears operators.
    const auto sets = _operator_letter_sets(lines);
    for (auto& l : lines) {
        if (is_full_line(l) || !sets.offers(l.operator_name)) {
            l.operator_name.clear();
        }
    }
}

namespace {

std::vector<PlaybookLine> read_playbook(reports::CsvReader& reader) {
    reports::CsvRecord rec;
    bool have = reader.next(rec);
    bool header = have && rec.size() >= 4;
    // Stops at the first title that differs. Columns after the fourth are not compared, so extra
    // ones do not spoil the header.
    for (std::size_t k = 0; header && k < 4; ++k) {
        header = lower(trim(rec[k])) == lower(PLAYBOOK_CSV_HEADER[k]);
    }
    if (header) {
        // The loop below starts with the record already in `rec`, so the header must be replaced
        // here or it would become a line.
        have = reader.next(rec);
    } else if (have && looks_like_other_header(rec)) {
        throw reports::CsvError(wrong_columns_text(rec));
    }
    std::vector<PlaybookLine> lines;
    std::vector<std::string> operators;
    for (; have; have = reader.next(rec)) {
        // Tested before a record becomes a line, so exactly MAX_PLAYBOOK_LINES records still pass.
        // The total is the lines kept, the record in hand and those left in the reader; the header
        // is not in it.
        if (lines.size() == MAX_PLAYBOOK_LINES) {
            const std::size_t total = lines.size() + 1 + reader.skip_rest();
            throw PlaybookTooLarge(
                "El archivo tiene " + reports::format_grouped(static_cast<double>(total), 0) +
                " registros; un playbook admite como máximo " +
                reports::format_grouped(static_cast<double>(MAX_PLAYBOOK_LINES), 0) + " líneas.");
        }
        // Fills short records with empty fields, so that the four indexes used below exist.
        rec.resize(4);
        PlaybookLine l;
        l.op_num = std::string(trim(rec[0]));
        l.op_name = std::string(trim(rec[1]));
        l.qty = _safe_float(boost::json::value(boost::json::string(rec[2])), 0.0);
        std::string op(trim(rec[3]));
        if (is_full_line(l)) {
            op.clear();
        }
        // Kept at the same index as its line until the letters are known; the second pass relies
        // on that pairing.
        operators.push_back(std::move(op));
        lines.push_back(std::move(l));
    }
    // For quantities 1, 0.5 and 0.5 the headcount is 2 and the letters are A and B. A goes to the
    // full line, so the fractional lines may keep "Operator B" but not "Operator A".
    const auto sets = _operator_letter_sets(lines);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!is_full_line(lines[i])) {
            lines[i].operator_name = operator_from_csv(operators[i], sets);
        }
    }
    return lines;
}

} // namespace

std::vector<PlaybookLine> parse_playbook_csv(std::string_view text) {
    reports::CsvReader reader(reports::csv_text_pieces(text), true);
    return read_playbook(reader);
}

std::vector<PlaybookLine> read_playbook_csv(const std::string& path) {
    reports::CsvReader reader(reports::csv_file_pieces(path), true);
    return read_playbook(reader);
}

namespace {

// Whether a file can be written at `p` without touching what is there now.
bool writable(const fs::path& p) {
    std::error_code ec;
    // A bare file name has no parent folder; making it absolute gives the folder steps below
    // something to work on. Errors arrive in `ec` and become a false result.
    const fs::path target = fs::absolute(p, ec);
    if (ec || target.filename().empty()) {
        return false;
    }
    const fs::path folder = target.parent_path();
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder, ec)) {
        return false;
    }
    if (fs::exists(target, ec)) {
        if (fs::is_directory(target, ec)) {
            return false;
        }
        // A pipe or a device is written into as it is; opening one here could wait for a
        // reader, so the write that follows tells whether it works.
        if (!fs::is_regular_file(target, ec)) {
            return true;
        }
        // Append mode asks for write access while keeping the contents. It can fail, for instance,
        // while another program holds the file locked.
        std::ofstream existing(target, std::ios::binary | std::ios::app);
        if (!existing) {
            return false;
        }
    }
    const fs::path probe = unique_sibling(target, ".", ".probe");
    bool ok = false;
    {
        // The inner block closes the stream before the removal below, because Windows normally
        // does not remove a file that is still open.
        std::ofstream out(probe, std::ios::binary | std::ios::trunc);
        ok = static_cast<bool>(out);
    }
    fs::remove(probe, ec);
    return ok;
}

std::string stamp(std::time_t now) {
    std::tm tm{};
#if defined(_WIN32)
    // The two platforms take these arguments in opposite order. Both fill the local `tm` rather
    // than the shared one of std::localtime.
    localtime_s(&tm, &now);
#else
    localtime_r(&now, &tm);
#endif
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d_%H%M%S", &tm);
    return buf;
}

} // namespace

std::string with_default_extension(const std::string& path, std::string_view default_ext) {
    // Any existing extension counts: "plan.v2" already has ".v2" and gets nothing added, while
    // "plan" becomes "plan.csv" for the default ".csv".
    return utf8_to_path(path).extension().empty() ? path + std::string(default_ext) : path;
}

// Returns the first candidate that passes the test. A test may create folders, so asking for a
// path already touches the disk.
std::string _ensure_writable_path(const std::string& path, std::string_view default_ext,
                                  std::time_t now) {
    std::string first = with_default_extension(path, default_ext);
    const fs::path p = utf8_to_path(first);
    if (writable(p)) {
        return first;
    }
    const std::string ext = path_to_utf8(p.extension());
    // Cuts the extension off by its length in bytes, keeping the folder part: "out/plan.csv"
    // leaves "out/plan", from which the later candidates such as "out/plan (1).csv" are built.
    const std::string base = first.substr(0, first.size() - ext.size());
    std::string stamped = base + "_" + stamp(now) + ext;
    if (writable(utf8_to_path(stamped))) {
        return stamped;
    }
    for (int i = 1; i <= 99; ++i) {
        std::string numbered = base + " (" + std::to_string(i) + ")" + ext;
        if (writable(utf8_to_path(numbered))) {
            return numbered;
        }
    }
    return first;
}

std::string _ensure_writable_path(const std::string& path, std::string_view default_ext) {
    return _ensure_writable_path(path, default_ext, std::time(nullptr));
}

Message path_changed_message(std::string_view title, const std::string& final_path) {
    return {Message::Kind::info, std::string(title),
            "El archivo estaba en uso o no se podía escribir.\nSe guardará como:\n\n" + final_path};
}

std::vector<Message> save_csv(const std::string& chosen, const std::vector<PlaybookLine>& lines,
                              std::string* written_path) {
    std::vector<Message> out;
    const std::string final_path = _ensure_writable_path(chosen, ".csv");
    // Set before the write, so the caller learns the path even when saving fails.
    if (written_path) {
        *written_path = final_path;
    }
    if (final_path != with_default_extension(chosen, ".csv")) {
        out.push_back(path_changed_message("Save CSV", final_path));
    }
    // A path that passed the test can still fail here, for instance when the disk fills up, so the
    // write reports its own result.
    try {
        write_playbook_csv(final_path, lines);
        out.push_back({Message::Kind::info, "Save CSV", "CSV guardado correctamente."});
    } catch (const std::exception& e) {
        out.push_back({Message::Kind::error, "Save CSV",
                       std::string("No se pudo guardar el CSV.\n\n") + e.what()});
    }
    return out;
}

OpenCsvResult open_csv(const std::string& path) {
    OpenCsvResult r;
    try {
        // Assigned only once the whole file has been read, so an error leaves `lines` empty rather
        // than half filled.
        r.lines = read_playbook_csv(path);
    } catch (const std::exception& e) {
        r.error = Message{Message::Kind::error, "Open CSV",
                          std::string("No se pudo abrir el CSV.\n\n") + e.what()};
    }
    return r;
}

LoadModelsResult _reload_models(const std::string& db_path) {
    LoadModelsResult r;
    if (db_path.empty() || !file_exists(db_path)) {
        return r;
    }
    try {
        r.models = _extract_models(_read_json(db_path));
    } catch (const std::exception& e) {
        r.error = Message{Message::Kind::error, "Playbook Report",
                          std::string("No se pudo leer el JSON.\n\n") + e.what()};
        return r;
    }
    r.names = sorted_model_names(r.models);
    return r;
}

std::optional<Message> playbook_pdf_precheck(const std::vector<PlaybookLine>& lines) {
    if (lines.empty()) {
        return Message{Message::Kind::warning, "Generate Playbook",
                       "No hay datos para generar el reporte."};
    }
    // No message means the command may go on.
    return std::nullopt;
}

Message playbook_pdf_success() {
    return {Message::Kind::info, "Generate Playbook", "PDF generado correctamente."};
}

Message playbook_pdf_failure(std::string_view diagnostic) {
    return {Message::Kind::error, "Generate Playbook",
            "No se pudo generar el PDF.\n\n" + std::string(diagnostic)};
}

} // namespace zal::playbook
