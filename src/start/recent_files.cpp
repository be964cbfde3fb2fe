#include "start/recent_files.h"

#include "engine/atomic_file.h"
#include "engine/json_writer.h"
#include "engine/workbook.h"
#include "widgets/app_paths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <boost/json.hpp>

#include <algorithm>
#include <cstdint>
#include <exception>

namespace zal {

namespace json = boost::json;

namespace {

QString string_member(const json::object& o, std::string_view key) {
    const auto* v = o.if_contains(key);
    if (!v || !v->is_string()) {
        return {};
    }
    const json::string& s = v->get_string();
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The stored array; anything else counts as empty.
json::array read_stored(const QString& file) {
    const WorkbookRead r = read_json_file(file.toStdString());
    if (r.status != ReadStatus::ok || !r.content.is_array()) {
        return {};
    }
    return r.content.get_array();
}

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
    static constexpr char digits[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) {
        out += digits[(unit >> shift) & 0xF];
    }
}

} // namespace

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
    if (p == u'~' || p.startsWith(QLatin1StringView("~/"))) {
        p = QDir::homePath() + p.mid(1);
    }
    return QDir::cleanPath(QDir::current().absoluteFilePath(p));
}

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
        const bool seen = std::any_of(
            out.begin(), out.end(), [&full](const RecentEntry& e) { return e.path_full == full; });
        if (seen) {
            continue;
        }
        const QFileInfo info(full);
        out.push_back({info.fileName(), info.path(), full});
        if (static_cast<int>(out.size()) >= limit) {
            break;
        }
    }
    return out;
}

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
        if (stored.isEmpty() || normalize_recent_path(stored) == fresh) {
            continue;
        }
        items.push_back(v);
    }
    const std::size_t keep = static_cast<std::size_t>(limit < 1 ? 3 : 3 * limit);
    if (items.size() > keep) {
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(keep), items.end());
    }
    return write_stored(file, items);
}

std::string escape_non_ascii(std::string_view text) {
    // Outside strings the writer emits ASCII only, so every non-ASCII byte sits in a string.
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        const int len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
        std::uint32_t cp = b & (len == 4 ? 0x07 : len == 3 ? 0x0F : 0x1F);
        for (int k = 1; k < len && i + k < text.size(); ++k) {
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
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
