#pragma once
// The application's settings: QSettings' default scope (on Linux
// $XDG_CONFIG_HOME/<organisation>/<application>.conf, INI) while its files may be used, else the
// settings of this run, kept in memory. Only a regular file, or none yet, is read or written,
// links followed (settings_files.h); anything else there (a link to a device, a FIFO, a folder)
// is never opened, and nothing is ever written there. A file Qt can't parse is kept beside it
// before it is written (unparsable_settings.h). Every change is written at once, after the file
// has been looked at again: one that turns into something else while the program runs is found
// at the next write. Writes take a lock beside the file that every run of the store takes for its
// writes, so a value read and written back in one step (the export counter) counts what another
// program wrote. Qt takes a lock of its own for each write ("<file>.lock") and waits for it without
// bound: its name is looked at as the file's is (anything but a regular file there, and the
// settings are kept in memory), and whether a live program holds it is found out without waiting.
// Where either lock stays held by another program (one stopped inside its write), or the store's
// can't be used, the write is not made: what it changed is kept for the run, answered by value()
// and written with the next write that can be made; nothing is left pending inside Qt's settings
// object, whose destructor would write it under Qt's lock. Each write is looked at afterwards: one
// that was not made is said once, and what it changed is kept for the run (each later write tries
// it again). What the store finds is said once, as a warning in the log.
#include <qv/lock_file.h>

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <sys/types.h>

class QSettings;

namespace qv {

class settings_store {
public:
    // Opens the store.
    settings_store();
    // A store of nothing, in memory, until open(): for an owner whose log starts after the store
    // is made.
    struct opened_later {};
    explicit settings_store(opened_later);
    ~settings_store();
    settings_store(const settings_store&) = delete;
    settings_store& operator=(const settings_store&) = delete;

    // Reads the settings file (once: later calls do nothing).
    void open();

    QVariant value(const QString& key, const QVariant& fallback = QVariant()) const;
    bool contains(const QString& key) const;
    // Writes at once; several values in one write.
    void set_value(const QString& key, const QVariant& value);
    void set_values(const QVariantMap& values);
    // Reads `key` from the settings file as it is now (another program may have written it since
    // this one read it) and writes what `next` makes of it, in one step that no other run's write
    // comes between: for a value a write depends on. What this run changed and could not write
    // counts as it stands in this run, and so does everything where the settings are kept in
    // memory or the file can't be written. Where the step can't be had now (a lock another
    // program holds, or the store's lock can't be used), `next` is not called and nothing changes:
    // the answer says why, naming the lock, as a clause. Empty when done.
    [[nodiscard]] QString update_value(const QString& key,
                                       const std::function<QVariant(const QVariant& now)>& next);

    // Whether the settings are kept for this run only, in memory.
    bool kept_in_memory() const { return !file_; }

private:
    // The file as it stood when it was last read or written: another program's write shows.
    struct file_state {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        long long modified_ns = 0;
        mode_t mode = 0;
        bool operator==(const file_state& other) const;
    };
    static std::optional<file_state> state_of(const QString& path);

    enum class look {
        usable,            // none yet, or one Qt parses, or one whose copy is kept
        unreadable,        // not for Qt to read either
        kept_without_copy  // what Qt reads of it may be used, but it must not be written
    };
    // Reads the bytes of the settings file, unless it is as it was last read or written, and
    // keeps a copy of them when Qt can't parse them; says what is wrong.
    look look_at_the_file(bool at_start);

    // What a write may do now.
    enum class access {
        memory,       // the settings are kept in memory
        file,         // the store's lock is held and Qt's is free: the file is written
        not_written,  // the file can't be written (said): kept for the run, and counted in it
        blocked       // a lock stands in the way (said): kept for the run, not counted in it
    };
    // Takes the store's lock into `lock`, then looks at Qt's lock and at the files; `why_blocked`
    // names the lock that stands in the way.
    access access_for_writing(lock_file& lock, QString& why_blocked);
    // Takes the store's lock, waiting for another run's write to end; what a write may do where
    // it is not had.
    std::optional<access> take_store_lock(lock_file& lock, QString& why_blocked);
    // Looks at Qt's lock without waiting; what a write may do where it stands in the way.
    std::optional<access> look_at_qt_lock(QString& why_blocked);
    // Writes `values` as `found` allows: to memory, to the file, or kept for the run.
    void write(access found, const QVariantMap& values);
    // Writes `values`, and what earlier writes kept, to the file; both locks are this run's.
    void write_file(const QVariantMap& values);
    // Whether the files may still be read and written, before a write; when the user's file may
    // not, the store keeps its settings in memory from then on.
    bool files_still_usable();
    // Reads no longer the organisation's and the system's files, for `path` (which is not a
    // regular file) and why.
    void drop_other_files(const QString& path, const QString& why);
    // From now on the settings are kept in memory, as they stand.
    void keep_in_memory();
    void say(const QString& text) const;
    // What is said once a run, each of its own.
    enum class once { not_written, lock_busy, lock_unusable, qt_lock_busy };
    void say_once(once what, const QString& text);
    void say_not_written(const QString& why);

    bool opened_ = false;
    QString path_;              // the user's settings file
    QStringList other_files_;   // read too while not empty (the organisation's, the system's)
    std::unique_ptr<QSettings> file_;  // null: the settings are kept in memory
    QVariantMap memory_;
    std::optional<file_state> looked_at_;
    // What Qt read of the file just now, when it had changed since it was last read or written
    // (Qt's own values are those of its last read or write until its next write).
    std::optional<QVariantMap> read_now_;
    QVariantMap unwritten_;  // changes of this run that could not be written yet
    std::set<once> said_;
    // The store's lock stayed held by another program through the last wait: later writes wait
    // for it only briefly, until it is had again.
    bool lock_stayed_busy_ = false;
};

// One value of the store, read as the store reads it but saying nothing and writing nothing: a
// look at one key before the store the application keeps open exists, or beside it. Where Qt's
// lock beside the file is not a regular file, or another program holds it, `fallback`: the look
// does not wait for it.
QVariant look_up_setting(const QString& key, const QVariant& fallback = QVariant());

}  // namespace qv
