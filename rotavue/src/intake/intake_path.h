#pragma once
// What a path handed to the window by a file-open event or a remote "LoadFiles" command stands
// for: a folder to scan, a photograph, or a marker file that starts an action.
#include <QString>

enum class intake_kind {
    folder,            // an existing folder: its photographs are added
    file,              // anything else that is no marker: added as it is
    export_marker,     // "export.qv-auto-exec" (base name in any case): export at once
    reset_marker,      // "reset.qv-auto-exec" (base name in lower case only): empty the list
    ignored_marker,    // another base name with the suffix "qv-auto-exec": nothing happens
    export_dir_marker, // "NAME.qv-export-dir": the next export goes to the marker's folder/NAME
    refused_export_dir // such a marker whose NAME is no single folder name
};

struct intake_path {
    intake_kind kind = intake_kind::file;
    // export_dir_marker: the folder of the next export, "<the marker's absolute folder>/NAME".
    QString export_folder;
};

// Tells what `path` is. Only the folder test reads the disk; markers are known by name alone and
// need not exist. Suffixes compare in any letter case. The base name is the file name's text
// before its first '.', the suffix the text after its last '.'.
intake_path classify_intake_path(const QString& path);
