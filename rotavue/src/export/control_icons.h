#pragma once
// The viewer's control icons: which files an export needs, where each comes from (a buttons
// folder of the user's, or the built-in image), whether it is copied beside the viewer or
// embedded as a data address, and its measured size.
#include "viewer/export_values.h"

#include <qv/image/whole_version.h>

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace spin_export {

// Where the built-in icons are.
inline const QString built_in_icons = QStringLiteral(":/images/");

// The built-in image of that name (":/images/" + name); the resources are registered first.
QString built_in_image(const QString& name);

// The groups of buttons the viewer shows.
struct icon_groups {
    bool fullscreen = false;
    bool left_right = false;
    bool up_down = false;
    bool play = false;
    bool zoom = false;
    bool drag_hint = false;
};

// The icon files of the groups that are on, in the order they are handled; "x.png" always.
std::vector<QString> icon_files(const icon_groups& groups);

// The folder icons are taken from: the settings' buttons folder with "/" added, the built-in
// icons when they are embedded, empty when neither.
QString buttons_folder(const QString& settings_buttons_path, bool embed_icons);

struct icon_step_inputs {
    bool export_icons = true;   // icons are written beside the viewer
    bool embed = false;         // icons are data addresses inside the viewer
    QString buttons_folder;     // see buttons_folder()
    QString target_folder;      // where icon files go, ends in "/"
    std::string icon_prefix;    // the viewer's address of the icons
    icon_groups groups;
    // What the export may still wait for files that are being written (an icon of the buttons
    // folder); shared with the export's other steps.
    std::shared_ptr<qv::wait_allowance> waits = std::make_shared<qv::wait_allowance>();
};

struct icon_step_result {
    std::map<std::string, std::string> urls;              // by file name
    std::map<std::string, viewer::icon_size> sizes;       // measured, by file name
    int max_height = 24;                                  // tallest bar icon, at least 24
    QStringList failures;
};

// Handles every icon of the groups that are on. An icon the buttons folder lacks, or holds as no
// image, is the built-in one; icons are never looked for anywhere else.
icon_step_result export_control_icons(const icon_step_inputs& inputs);

// The files the icon step writes in the target folder (none when icons are embedded or not
// exported). An icon of the buttons folder that already is the target stays as it is and is none
// of them. Nothing is removed: an earlier export's icons stay until they are replaced.
QStringList icon_targets(const icon_step_inputs& inputs);

// The icons of the buttons folder the icon step reads.
std::vector<QString> icon_sources(const icon_step_inputs& inputs);

// The size of the drag hint: the buttons folder's "drag_to_spin.png" when it is an image, else
// the built-in one.
viewer::icon_size drag_hint_size(const QString& settings_buttons_path);

// "data:image/png;base64," and the bytes in Base64.
std::string png_data_uri(const QByteArray& bytes);

}  // namespace spin_export
