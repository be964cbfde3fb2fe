#pragma once

#include <QString>

#include <vector>

// The start page's list of recently opened workbook files, kept in "recent_files.json": a JSON
// array of objects, newest first, each carrying the file's full path as "path_full".

namespace zal {

inline constexpr int RECENT_SHOWN = 8;
inline constexpr char RECENT_FILE_NAME[] = "recent_files.json";

// One listed file.
struct RecentEntry {
    QString name;      // the file name
    QString path;      // the folder holding the file
    QString path_full; // the normalised full path
};

// "recent_files.json" beside the program when that folder can be written to (a build tree, a
// portable copy); otherwise the same name in the user's configuration folder, since an
// installed program's folder is read-only and the list would never be kept.
QString get_recents_path();

// A leading "~" becomes the home folder; the result is absolute and clean. Two paths are the
// same entry when these texts are equal.
QString normalize_recent_path(const QString& path);

// At most `limit` distinct entries, in stored order. A missing or malformed file is an empty
// list. Whether the files still exist is not checked.
std::vector<RecentEntry> load_recent_files(const QString& file, int limit = RECENT_SHOWN);

// Writes the entries as objects holding only "path_full"; false when the file could not be
// written (the old file is then left as it was).
bool save_recent_files(const QString& file, const std::vector<RecentEntry>& entries);

// Puts `full_path` at the top of the stored list: stored objects with another "path_full" follow
// unchanged, objects without one are dropped, and at most 3 x `limit` objects are kept.
// False when the file could not be written.
bool push_recent_path(const QString& file, const QString& full_path, int limit = RECENT_SHOWN);

// JSON text with every character outside ASCII written as a \uXXXX escape.
std::string escape_non_ascii(std::string_view json);

} // namespace zal
