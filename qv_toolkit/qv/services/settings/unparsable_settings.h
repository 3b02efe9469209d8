#pragma once
// A settings file that Qt can't parse: Qt reads what it can of it and writes only that back, so
// the rest of the user's file would be lost at the first write. A copy of it as it was is kept
// beside it first.
#include <QByteArray>
#include <QString>
#include <QVariantMap>

namespace qv {

// How Qt reads `contents` as a settings file. Parsed from a copy of their own: a settings object
// on the file itself may take a parse another object made earlier in the process, whose errors
// went to that object. The copy, a file of a name of its own that only the user may read (the
// bytes are the user's settings), goes to the first folder of the user's cache folder, runtime
// folder and temporary folder it can be written in, and is removed at once.
struct settings_parse {
    enum class outcome { well_formed, not_well_formed, unknown } result = outcome::unknown;
    // Where no copy could be made: each folder tried, and why not in the system's words
    // ("\"/home/u/.cache/Quorvane/Rotavue v2\": Permission denied").
    QString why_unknown;
    QVariantMap values;  // what Qt reads of them, key by key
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
