#pragma once
// Names from outside that become file or folder names (the export name, the output folder,
// hotspot image names) are one component of a path: joined to their folder, they name something
// inside it and nothing else.
#include <QString>

#include <string_view>

namespace viewer {

// Whether `name` (UTF-8) is one path component: not empty, not "." or "..", and without '/',
// '\\' or control characters (C0, DEL and C1, line breaks among them).
bool is_path_component(std::string_view name);
bool is_path_component(const QString& name);

}  // namespace viewer
