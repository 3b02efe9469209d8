#pragma once
// The application information box: an application-wide shortcut, Ctrl+Shift+G, that shows the
// operating system, the processor ABI, the compiler and the build version table, for support.
#include <QString>

class QWidget;

namespace qv::application_information_box {

// Creates the shortcut on `widget` (it fires while any window of the application is active and
// goes with the widget); each call adds one more.
void install(QWidget* widget);

// The box's text, read afresh: "OS: ...", "ABI: ...", the compiler line, an empty line, then
// git_version::versions_formatted().
QString text();

}  // namespace qv::application_information_box
