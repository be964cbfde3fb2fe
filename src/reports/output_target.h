#pragma once

#include "reports/message.h"

#include <optional>
#include <string>
#include <string_view>

namespace zal::reports {

// The error a window shows, titled `title`, instead of writing an export onto the workbook it
// works on: `chosen` names the same file as `workbook` (engine same_file: also through a link
// or a second name). Nothing when it names another file, or when there is no workbook.
std::optional<Message> refuse_workbook_as_output(std::string_view title, const std::string& chosen,
                                                 const std::string& workbook);

} // namespace zal::reports
