#pragma once
// What saves cut short and checks leave beside a settings file, taken away once it is older than a
// bound by the file's server's clock: the files a write of the file makes under names of the
// program's own ("<file>.saving-…", with Qt's temporary file and lock named after it,
// settings_writer.h) and the files of checks whether it can be written (a whole-file writer's of the
// file itself, whole_file.h; never while the writer holds its lock). Nothing else is: a file of
// any other name there, however alike ("<file>.backup"), is the user's. A save or a check takes
// milliseconds: a program held up for longer than the bound inside its write, through another
// mount, has its lock taken for left behind too.
#include <QString>

#include <chrono>

namespace qv {

// Removes them beside the settings file `settings` (or the file a link there leads to, where it is
// written), aged against `server_now`, the server's time a moment ago.
void remove_settings_leftovers(const QString& settings, std::chrono::nanoseconds server_now,
                               std::chrono::nanoseconds bound);

}  // namespace qv
