/*
 * Keeps the list of recently used workbooks as a JSON array in a file, the latest pushed path
 * first. Nothing is held in memory between calls: loading and pushing read the file again, and
 * saving and pushing write the whole array. Paths are normalized when loaded or pushed, so
 * different spellings of one path can be matched. Written text passes through escape_non_ascii,
 * which turns non-ASCII characters into JSON escapes.
 */
#include "start/recent_files.h"

#include "engine/atomic_file.h"
#include "engine/json_writer.h"
#include "widgets/app_paths.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>

#include <boost/json.hpp>

#include <algorithm>
#include <cstdint>
#include <exception>

namespace zal {

namespace json = boost::json;

namespace {

// The text of a string member; empty when it is missing, not a string, or not valid UTF-8 (a
// path that cannot be read names no file).
QString string_member(const json::object& o, std::string_view key) {
    const auto* v = o.if_contains(key);
    if (!v || !v->is_string()) {
        return {};
    }
    const json::string& s = v->get_string();
    QStringDecoder decode(QStringDecoder::Utf8);
    QString text = decode(QByteArrayView(s.data(), static_cast<qsizetype>(s.size())));
    return decode.hasError() ? QString() : text;
}

// The stored array; anything else counts as empty. Read leniently, since other tools write
// this file too: a byte-order mark is skipped, and a stray byte that is not UTF-8 spoils only
// the string holding it (string_member), not the whole list.
json::array read_stored(const QString& file) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        return {};
    }
    QByteArray bytes = in.readAll();
    in.close();
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        bytes.remove(0, 3);
    }
    json::parse_options opts;
    opts.allow_invalid_utf8 = true;
    boost::system::error_code ec;
    json::value content =
        json::parse(json::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                    ec, json::storage_ptr(), opts);
    // A damaged file gives an empty list rather than an error, so the next push_recent_path writes
    // a list holding only its own path.
    if (ec || !content.is_array()) {
        return {};
    }
    return std::move(content.get_array());
}

// Failures thrown while building or writing the text become false, so callers learn of them from
// the return value alone.
bool write_stored(const QString& file, const json::array& items) {
    try {
        write_file_atomic(file.toStdString(), escape_non_ascii(write_json(items)));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

json::object path_object(const QString& path) {
    json::object o;
    const QByteArray utf8 = path.toUtf8();
    o.emplace("path_full", json::string(std::string_view(utf8.constData(), utf8.size())));
    return o;
}

void append_hex4(std::string& out, std::uint32_t unit) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) {
        out += DIGITS[(unit >> shift) & 0xF];
    }
}

} // namespace

// Prefers the resource folder when it can be written to, then the user's configuration folder.
// With no configuration folder known it still returns the path in the resource folder, where a
// later write may fail and give false.
QString get_recents_path() {
    const QString beside = resource_dir();
    if (QFileInfo(beside).isDir() && QFileInfo(beside).isWritable()) {
        return QDir(beside).filePath(QLatin1StringView(RECENT_FILE_NAME));
    }
    const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    return QDir(config.isEmpty() ? beside : config).filePath(QLatin1StringView(RECENT_FILE_NAME));
}

QString normalize_recent_path(const QString& path) {
    QString p = path;
    // Only the user's own "~" is expanded; mid(1) keeps the slash, so "~/a.json" becomes the home
    // folder plus "/a.json". A name such as "~x/a.json" is treated as a relative path.
    if (p == u'~' || p.startsWith(QLatin1StringView("~/"))) {
        p = QDir::homePath() + p.mid(1);
    }
    // Relative paths depend on the current folder at the time of the call. cleanPath works on the
    // text alone: it removes "." and ".." parts but does not resolve symbolic links.
    return QDir::cleanPath(QDir::current().absoluteFilePath(p));
}

// Returns at most `limit` entries in stored order. Whether the files still exist is not checked.
std::vector<RecentEntry> load_recent_files(const QString& file, int limit) {
    std::vector<RecentEntry> out;
    if (limit < 1) {
        return out;
    }
    for (const json::value& v : read_stored(file)) {
        if (!v.is_object()) {
            continue;
        }
        QString raw = string_member(v.get_object(), "path_full");
        if (raw.isEmpty()) {
            raw = string_member(v.get_object(), "path");
        }
        if (raw.isEmpty()) {
            continue;
        }
        const QString full = normalize_recent_path(raw);
        const QFileInfo info(full);
        if (info.fileName().isEmpty()) {
            continue; // "/" names a folder, not a workbook
        }
        // Compared after normalizing, so "/a/./b.json" and "/a/b.json" are one entry, and the
        // first one stored wins.
        const bool seen = std::any_of(
            out.begin(), out.end(), [&full](const RecentEntry& e) { return e.path_full == full; });
        if (seen) {
            continue;
        }
        out.push_back({info.fileName(), info.path(), full});
        // Counts the entries kept, not the records read, so skipped records do not use up the
        // limit.
        if (static_cast<int>(out.size()) >= limit) {
            break;
        }
    }
    return out;
}

// Replaces the whole stored list with records holding only "path_full"; other members in the file
// are lost. Entries without a full path are rebuilt from folder and name, and skipped when the
// name is empty too. Duplicates are written as given, since load_recent_files drops them.
bool save_recent_files(const QString& file, const std::vector<RecentEntry>& entries) {
    json::array items;
    for (const RecentEntry& e : entries) {
        QString full = e.path_full;
        if (full.isEmpty() && !e.name.isEmpty()) {
            full = QDir(e.path).filePath(e.name);
        }
        if (!full.isEmpty()) {
            items.push_back(path_object(full));
        }
    }
    return write_stored(file, items);
}

bool push_recent_path(const QString& file, const QString& full_path, int limit) {
    const QString fresh = normalize_recent_path(full_path);
    json::array items;
    items.push_back(path_object(fresh));
    for (const json::value& v : read_stored(file)) {
        if (!v.is_object()) {
            continue;
        }
        const QString stored = string_member(v.get_object(), "path_full");
        // Drops the earlier record of the same path, so pushing a path again moves it to the front
        // instead of repeating it.
        if (stored.isEmpty() || normalize_recent_path(stored) == fresh) {
            continue;
        }
        // Stored records are copied whole, which preserves members this code does not use.
        items.push_back(v);
    }
    // Keeps three times the limit, 30 records for a limit of 10, so loading can skip unusable or
    // repeated records and still fill its list. A limit below 1 keeps 3.
    const std::size_t keep = static_cast<std::size_t>(limit < 1 ? 3 : 3 * limit);
    if (items.size() > keep) {
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(keep), items.end());
    }
    return write_stored(file, items);
}

std::string escape_non_ascii(std::string_view text) {
    // Outside strings the writer emits ASCII only, so every non-ASCII byte sits in a string.
    // A byte that starts no valid sequence (a stored member another tool wrote badly) becomes
    // U+FFFD on its own, so it can never swallow the quote or comma after it.
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        const std::size_t len = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
        // Takes the payload bits of the first byte; each continuation byte then adds six more. "é"
        // is C3 A9: 0xC3 gives 3, and 3 * 64 + 0x29 is 0xE9.
        std::uint32_t cp = b & (len == 4 ? 0x07 : len == 3 ? 0x0F : 0x1F);
        // The length check keeps a sequence cut off at the end of the text from being read past
        // it.
        bool valid = len > 0 && i + len <= text.size();
        for (std::size_t k = 1; valid && k < len; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            valid = (c & 0xC0) == 0x80;
            cp = (cp << 6) | (c & 0x3F);
        }
        const std::uint32_t least = len == 4 ? 0x10000 : len == 3 ? 0x800 : 0x80;
        // Values below `least` were written with more bytes than they need, and surrogates are not
        // characters by themselves. E0 80 AF decodes to 0x2F, below 0x800, so it is refused, and
        // its three bytes become three separate U+FFFD.
        if (!valid || cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            append_hex4(out, 0xFFFD);
            ++i;
            continue;
        }
        i += len;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            append_hex4(out, 0xD800 + (cp >> 10));
            append_hex4(out, 0xDC00 + (cp & 0x3FF));
        } else {
            append_hex4(out, cp);
        }
    }
    return out;
}

} // namespace zal
