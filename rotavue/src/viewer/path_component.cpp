/*
 * Checks on its UTF-8 bytes that a name from outside is exactly one path component. The QString
 * overload converts to UTF-8 and delegates, so both overloads apply the same rules.
 */
#include "viewer/path_component.h"

#include <QByteArray>

namespace viewer {

bool is_path_component(std::string_view name) {
    if (name.empty() || name == "." || name == "..")
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        // Compared as unsigned, so UTF-8 bytes of 0x80 and above are not taken for the control
        // characters below 0x20.
        const auto c = static_cast<unsigned char>(name[i]);
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F)
            return false;
        // U+0080 to U+009F, encoded C2 80 to C2 9F.
        if (c == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) <= 0x9F &&
            static_cast<unsigned char>(name[i + 1]) >= 0x80)
            return false;
    }
    return true;
}

bool is_path_component(const QString& name) {
    const QByteArray utf8 = name.toUtf8();
    return is_path_component(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

}  // namespace viewer
