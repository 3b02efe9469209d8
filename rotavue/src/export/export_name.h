#pragma once
// The export's name: the folder of its images and the name of its viewer file, so always one
// path component.
#include <QString>

#include <optional>

namespace spin_export {

struct export_name_result {
    QString name;     // valid when `error` is empty
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// The "Name:" field with every "/" and "\" removed, "rotavue" when nothing is left; an output-name
// override replaces it, with the same characters removed. Names that can't be one folder name
// ("", ".", "..", control characters) are refused with a message.
export_name_result export_name(const QString& field, const std::optional<QString>& override_name);

}  // namespace spin_export
