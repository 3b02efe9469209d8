#pragma once
// How an export ended: the window shows the message or the list of failures, stores the output
// folder and file and the icon record, and tells a remote peer "ok" or "error".
#include "viewer/export_values.h"

#include <QString>
#include <QStringList>

#include <map>
#include <string>

namespace spin_export {

enum class export_status {
    finished,   // everything was written
    refused,    // a field, the name, the sizes or the first photograph stopped it; nothing written
    cancelled,  // the folder dialog was cancelled; nothing written, no message
    failed,     // it ran, but something could not be read or written (`failures`), or it stopped
};

struct export_outcome {
    export_status status = export_status::finished;
    QString message;          // why it was refused or stopped; empty otherwise
    QStringList failures;     // one line per file that could not be read or written
    QString advice;           // what the user can do about the failures; empty when nothing

    // Repairs the window makes to its fields (remote peer connected, starting image outside the grid).
    bool reset_start_column = false;
    bool reset_start_row = false;

    QString output_folder;    // the export folder, ending in "/", once chosen
    QString output_file;      // the viewer file, once it was due
    int images_written = 0;   // photographs written (a preview, and the full size when due)

    // The control-bar record of this export, once the bar step ran; the window keeps it between exports.
    bool icon_record_reset = false;
    std::map<std::string, viewer::icon_size> button_icon_sizes;
    int max_button_icon_height = 24;

    bool ok() const { return status == export_status::finished; }
    // The message, the failures and the advice as one text, for the log and a remote peer.
    QString summary() const;
};

}  // namespace spin_export
