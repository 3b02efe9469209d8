#pragma once
// Helpers of the metadata tests: the ExifTool command line as an independent witness, stand-in
// ExifTool scripts, and a check whether a process still lives.
#include <QString>
#include <QStringList>

#include <map>
#include <string>
#include <sys/types.h>

namespace metadata_fixtures {

// The installed ExifTool script.
QString exiftool_script();

// Runs ExifTool once (not the bridge) and gives its standard output.
std::string exiftool_cli(const QStringList& arguments);
// One tag's printed value, as ExifTool's command line reads it ("" when the file has none).
std::string tag_of(const QString& path, const QString& tag);
// All tags as ExifTool's command line reads them (its JSON output), printed values as text.
std::map<std::string, std::string> tags_of(const QString& path);
// Sets tags with the command line, e.g. {"-Artist=Ann"}, in place.
void set_tags(const QString& path, const QStringList& assignments);

// A Perl script standing in for ExifTool; `body` runs with the bridge's arguments.
QString write_stand_in(const QString& path, const std::string& body);

// The process exists and is not a zombie.
bool process_alive(pid_t pid);
// Waits up to `ms` for the process to be gone.
bool wait_until_gone(pid_t pid, int ms);

}  // namespace metadata_fixtures
