#pragma once
// The checks before an export reads any option for real, in their fixed order: the first that
// fails gives its message, and nothing has been written then.
#include "export/export_request.h"

#include <QSize>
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

// The check of the sizes the pictures get (the entered boxes fitted to the first photograph)
// against what a picture of `suffix` holds, in the order of the size fields' checks: the message
// for the first field whose pictures could not be written, else empty.
QString check_picture_sizes(QSize preview, QSize full, const QString& suffix);

}  // namespace spin_export
