#pragma once

#include <QString>

// Where the program finds its images and keeps its own files. Everything that needs one of
// these folders asks here, so tests can point them all at a temporary folder at once.

namespace zal {

inline constexpr char EXAMPLE_WORKBOOK_NAME[] = "example_workbook.zal";

// The folder that holds "assets/": the program's own folder unless a test set another, or, for
// an installed program without assets beside it, the program's data folder in its prefix
// (share/zalvenn).
QString resource_dir();
// Points resource_dir() at `dir`; an empty text goes back to the program's folder.
void set_resource_dir(const QString& dir);

// An image of the program: first in "assets" beside the program, then beside the program.
// Empty when neither exists.
QString find_asset(const QString& file_name);

// The program icon file "ZAL_icon.ico": beside the program first, then in "assets".
QString find_app_icon_file();

// The folder for files the program writes itself: the resource folder, or the user's
// application-data folder when the program's folder cannot be written to.
QString writable_data_dir();

// The example workbook shipped with the program, "examples/example_workbook.zal" in the
// resource folder; empty when it is not there.
QString example_workbook_path();

// The default workbook "models_db.json".
QString default_workbook_path();

} // namespace zal
