#pragma once
// Where an export goes: the single-use override, the folder the user picks ("Ask"), a subfolder
// of the photographs or their own folder.
#include "export/export_host.h"
#include "export/export_request.h"

#include <QString>

#include <optional>

namespace spin_export {

struct folder_inputs {
    folder_choice location = folder_choice::ask;
    std::optional<QString> override_folder;
    std::optional<QString> path_save;   // the settings' last export location
    std::optional<QString> photo_path;  // the settings' last photograph folder
    QString first_photo;                // path of the first photograph of the list
    QString export_name;
};

struct chosen_folder {
    QString folder;                     // the export folder, always ending in "/"
    std::optional<QString> path_save;   // what the location rule stores as "path_save"
    bool override_used = false;         // the single-use override was taken
};

// The export folder; nothing when the user cancelled the dialog. It changes nothing (the host only
// shows the dialog): the export stores "path_save" and reports a used override once nothing
// refuses it any more.
std::optional<chosen_folder> choose_export_folder(const folder_inputs& inputs, export_host& host);

// The dialog's start: the last export location, else the last photograph folder, else the user's
// pictures folder; the pictures folder too when the one found does not exist.
QString dialog_start_folder(const std::optional<QString>& path_save, const std::optional<QString>& photo_path);

// Why a folder handed over from outside (a remote "SetPath" "ExportLocation", a marker file) can't
// take an export; empty when it can. It must be an absolute path without control characters and
// must not name something that is no folder; whether it can be created shows when it is made.
QString override_folder_error(const QString& folder);

// "/" appended unless the text ends in one (an empty text gets one).
QString with_trailing_slash(QString folder);

}  // namespace spin_export
