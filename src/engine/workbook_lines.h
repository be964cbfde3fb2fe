#pragma once

#include "engine/line_computation.h"
#include "engine/workbook.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A workbook read straight into the computation's typed operations, for callers that only
// compute: no JSON tree is built, so a large line costs little more than its own records.

namespace zal {

class JsonSource;

struct ModelLine {
    // What would stop the computation on this model, as the tree reader would find it.
    enum class Shape { ok, not_object, operations_not_list, operation_not_object };

    std::string name;
    Shape shape = Shape::ok;
    std::vector<OperationInput> operations;
};

struct WorkbookLines {
    // In file order; a name given twice keeps its first place and its last record.
    std::vector<ModelLine> models;

    const ModelLine* find(std::string_view name) const;
};

// Parses workbook text with the limits and exact numbers of parse_json; throws
// std::system_error for text that is not JSON. Content that is not an object with an
// object-valued "models" gives no models.
// With `only`, the models of other names are skipped unread (the text must still be JSON), so
// the result holds that model alone, or nothing.
WorkbookLines read_workbook_lines(std::string_view text,
                                  std::optional<std::string_view> only = std::nullopt);
// The same from a source read in pieces; also throws FileReadError.
WorkbookLines read_workbook_lines(JsonSource& source);
WorkbookLines read_workbook_lines(JsonSource& source, std::optional<std::string_view> only);

struct WorkbookLinesRead {
    ReadStatus status = ReadStatus::missing;
    WorkbookLines lines; // when status is ok
    std::string error;   // why the file could not be read, as read_json_file says it
};

// read_workbook_lines on a whole file.
WorkbookLinesRead read_workbook_lines_file(const std::string& path,
                                           std::optional<std::string_view> only = std::nullopt);

// The computation on one read model; throws std::invalid_argument with the texts the tree
// version gives for a model that is not an object or operations that are not a list of objects.
LineResult compute_serial_line(const ModelLine& model, double days = 1.0);
// Throws what compute_serial_line throws for the model, without computing.
void require_computable(const ModelLine& model);

} // namespace zal
