/*
 * Guards an export against overwriting the open workbook, by returning either nothing or a ready
 * error message for the window.
 */
#include "reports/output_target.h"

#include "engine/atomic_file.h"

namespace zal::reports {

std::optional<Message> refuse_workbook_as_output(std::string_view title, const std::string& chosen,
                                                 const std::string& workbook) {
    // With no workbook open, the path comparison is skipped altogether.
    if (workbook.empty() || !same_file(chosen, workbook)) {
        return std::nullopt;
    }
    return Message{Message::Kind::error, std::string(title),
                   "The file '" + chosen +
                       "' is the open workbook itself; writing there would replace the "
                       "workbook.\n\nChoose another file."};
}

} // namespace zal::reports
