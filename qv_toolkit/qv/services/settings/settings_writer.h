#pragma once
// The settings file written by Qt with no file of Qt's own beside it whose name a user's file could
// have. Qt's save of a file makes its temporary file "<file>.XXXXXX" (six letters), as a user's
// copy may be named ("Rotavue v2.conf.backup"): what a save cut short left could not be told from
// the user's files. Here Qt writes the values into a new file of a name of this program's own beside
// the file ("<file>.saving-<random>"; Qt names its temporary file and its lock after that one), which
// is then renamed over the file, with the file's permissions: a new file in its place, whole, as
// Qt's own save puts it. Only whole: Qt 5.15 commits a file whose last write failed (it writes a
// small file at its close, whose failure it does not look at), empty or cut short on a full disk,
// so the new file's bytes are read back (from the share's server, where they are sent first) and
// must hold every value as it was given (written_whole.h); else it is removed, and the file stays
// as it was. Qt's lock of the file itself ("<file>.lock") is held meanwhile, as Qt holds it for a
// save of its own: a program that saves the file through Qt alone keeps out, and the others judge a
// program held up inside the write by it (qt_settings_lock.h). Links at the file are followed as Qt
// follows them; the folders a link leads into are not made, and a file this program may not write
// is not replaced, as Qt's save refuses to.
#include <QString>
#include <QVariantMap>

namespace qv {

struct settings_write {
    enum class outcome {
        replaced,      // the file holds the values
        not_replaced,  // it stands as it was; what the write made is removed (else by a later save,
                       // settings_leftovers.h)
        qt_lock_held,  // Qt's lock of the file is held by another program: nothing was written
        not_written,   // the values could not be written whole, for what the folder meets (`why`: a
                       // full disk); the file stands as it was, and what the write made is removed
        not_whole,     // the same where the folder meets nothing that tells why (`why`: what was found)
    };
    outcome result = outcome::not_replaced;
    // Why not written, as a clause: what the folder meets now in the system's words, with the
    // place ("\"/home/u/.config/Quorvane\": No space left on device"), else what was found.
    QString why;
};

// Writes `values`, all that the settings file at `path` is to hold, in its place.
settings_write write_settings_file(const QString& path, const QVariantMap& values);

// Whether `name`, in the folder of the settings file named `file_name` (links followed), is one
// that a write of it makes: "<file_name>.saving-<16 hexadecimal digits>", and Qt's temporary file
// (a dot and six letters after that) and lock (".lock" after it). Any other name, however alike, is
// the user's.
bool made_by_a_settings_write(const QString& name, const QString& file_name);

}  // namespace qv
