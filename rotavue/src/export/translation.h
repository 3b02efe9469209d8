#pragma once
// The export's texts are the main window's: translated in its context.
#include <QCoreApplication>
#include <QString>

namespace spin_export {

inline QString translated(const char* text) {
    return QCoreApplication::translate("MainWindow", text);
}

}  // namespace spin_export
