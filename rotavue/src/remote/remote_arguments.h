#pragma once
// The values of the remote-control commands, read from their argument maps, and the reply
// "ActionDone" made from an export's outcome. A value a command can't use is refused with the
// reason, so the window can log it and tell the controller.
#include "export/export_outcome.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace remote {

struct layers_result {
    int layers = 1;
    QString error;  // why the value can't be a number of rows; empty when it can
    bool ok() const { return error.isEmpty(); }
};

// "VLayers" of "DoAction" "Export": the number of rows. A missing key counts as 1; otherwise a
// whole number of at least 1, sent as a number or as its decimal text. Fractions, texts that are
// no number, booleans, 0 and negative numbers are refused.
layers_result export_layers(const QVariantMap& args);

// "Files" of "LoadFiles": a list of texts, one text (a list of one), or a list of variants each
// taken as its text. Nothing when the value is none of these (a number, a map, a list holding a
// list or a map).
std::optional<QStringList> file_list(const QVariant& files);

// The columns of an image list of `images` entries split into `layers` rows (truncated toward
// zero), and how many entries are left over.
struct grid_split {
    int columns = 0;
    int remainder = 0;
};
grid_split split_into_rows(int images, int layers);

// What the reply says when the photographs don't divide into the rows: the export goes on.
QString left_over_notice(int images, int layers, int remainder);

// "ActionDone" after an export: {"Name": "Export"} as every controller reads it, plus "Result"
// ("ok" or "error") and "Message": the reason of an error, then `notice` (a warning the export
// went on with); after a finished export just `notice`, an empty text when there is none, never
// a null one (a null text goes over the wire as no text at all).
QVariantMap action_done(const spin_export::export_outcome& outcome, const QString& notice = QString());
// The same for an export that could not start.
QVariantMap action_done_error(const QString& message);

}  // namespace remote
