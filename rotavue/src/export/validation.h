#pragma once
// The checks before an export reads any option for real, in their fixed order: the first that
// fails gives its message, and nothing has been written then.
#include "export/export_request.h"

#include <QString>

namespace spin_export {

struct validation_result {
    QString message;                 // empty when the export may go on
    bool reset_start_column = false; // remote peer: the starting column was outside and becomes "1"
    bool reset_start_row = false;
    bool ok() const { return message.isEmpty(); }
};

// Checks the request; with a remote peer connected a starting image outside the grid is set to
// "1" in `request.panel` instead of failing, and the result says so.
validation_result validate(export_request& request);

}  // namespace spin_export
