#pragma once

#include <string>

namespace zal::reports {

// A message a report command asks its window to show; the window only picks the dialog that
// matches `kind` and shows `title` and `text` as they are.
struct Message {
    enum class Kind { info, warning, error };
    Kind kind = Kind::info;
    std::string title;
    std::string text;

    bool operator==(const Message&) const = default;
};

} // namespace zal::reports
