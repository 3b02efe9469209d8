#pragma once
// Whether a settings file that Qt wrote holds every value it was given, whole, as Qt reads it back:
// a write that failed part way leaves a file empty or cut short, which Qt 5.15 may commit all the
// same (settings_writer.h). INI keeps numbers and booleans as text, and a list of one as its one
// text: a value counts as whole where what Qt reads, taken as the kind that was written, is that
// value.
#include <QByteArray>
#include <QString>
#include <QVariantMap>

namespace qv {

// Why `bytes`, a settings file's, do not hold every value of `values` whole, as a clause ("it
// holds 0 bytes, without \"rotavue_id\""); empty when they do. Parsed as Qt parses them, from a
// copy of their own (unparsable_settings.h).
QString why_not_whole(const QByteArray& bytes, const QVariantMap& values);

// The same for the file at `path`, read back as its server has it: sent there first where others
// see it only there (a share, a FUSE mount), so that a write the server could not keep shows.
QString why_file_not_whole(const QString& path, const QVariantMap& values);

}  // namespace qv
