#pragma once
// A settings file that Qt can't parse: Qt reads what it can of it and writes only that back, so
// the rest of the user's file would be lost at the first write. A copy of it as it was is kept
// beside it first.
#include <QByteArray>
#include <QString>

namespace qv {

// How Qt reads `contents` as a settings file. Parsed from a copy of their own: a settings object
// on the file itself may take a parse another object made earlier in the process, whose errors
// went to that object.
struct settings_parse {
    enum class outcome { well_formed, not_well_formed, unknown } result = outcome::unknown;
    QString why_unknown;  // no copy could be made to parse, in the system's words
};
settings_parse qt_parse_of_settings(const QByteArray& contents);

struct kept_copy {
    QString path;     // the copy, when one is kept
    QString why_not;  // else why not, in the system's words
};

// Keeps `contents`, the bytes of the settings file `path`, beside it as "<path>.unreadable", or
// "<path>.unreadable.2" and so on where that name is taken: a new file with the read and write
// bits of `permissions` (the settings file's mode), written whole, that never takes the place of
// anything. A copy of the very same
// bytes kept before (by an earlier run, or an earlier write of this one) is that copy.
kept_copy keep_unparsable_copy(const QString& path, const QByteArray& contents, unsigned int permissions);

}  // namespace qv
