#pragma once
// What saves cut short and checks leave beside a settings file, taken away once it is older than a
// bound by the file's server's clock: Qt's temporary files of saves of the file ("<file>.XXXXXX",
// as QSaveFile names them: its own name, a dot and six letters) and the files of checks whether
// it can be written (a whole-file writer's of the file itself, whole_file.h; never while the
// writer holds its lock). A save or a check takes milliseconds: a program held up for longer than
// the bound inside Qt's write, through another mount, has its lock taken for left behind too.
#include <QString>

#include <chrono>

namespace qv {

// Removes them beside the settings file `settings` (or the file a link there leads to, where Qt
// writes), aged against `server_now`, the server's time a moment ago.
void remove_settings_leftovers(const QString& settings, std::chrono::nanoseconds server_now,
                               std::chrono::nanoseconds bound);

}  // namespace qv
