#pragma once
// The application's settings: QSettings' default scope (on Linux
// $XDG_CONFIG_HOME/<organisation>/<application>.conf, INI) while its files may be used, else the
// settings of this run, kept in memory. Only a regular file, or none yet, is read or written,
// links followed (settings_files.h); anything else there (a link to a device, a FIFO, a folder)
// is never opened, and nothing is ever written there. A file Qt can't parse is kept beside it
// before it is written (unparsable_settings.h). Every change is written at once, after the file
// has been read again as its server has it (fresh_file.h): one that turns into something else
// while the program runs is found at the next write, and what another program wrote, on this
// machine or on another that shares the file, is what is written with this program's change. The
// values are answered from what the file held at its last read or write (what another program
// wrote since is read at the next write), then the organisation's and the system's files. Qt
// writes the file under a name of this program's own beside it, then it is renamed into place
// (settings_writer.h): no file of Qt's is made there whose name a user's file could have, and only
// once what was written was read back whole (a full disk cuts it short: that write is not made).
// Writes take a claim beside the file ("<file>.write-lock", exclusive_claim.h) that every run of
// the store takes for its writes, which a share's server decides for all its clients, so a value
// read and written back in one step (the export counter) counts what another program wrote; what
// a program that ended left of it is taken away within its bound, also by a running program.
// Settings whose folder was there, and is gone or answers nothing (a share that went away leaves
// its bare mount point), are not made anew in its place: the write is refused, naming the folder,
// also where the share stops answering under the lock. A share that does not answer is waited for
// as the lock is (smbnetfs answers nothing for 3 seconds while it connects again), under the lock
// too: where it answers again, what the write did under the lock is done again. Where it does
// not answer as the store opens, the settings are kept in memory, but its counters are the file's
// all the same: taken under the lock once the share answers, refused while it does not (a count
// from the defaults could be another program's), and written alone over the file's other values. A write that Qt
// could not commit although nothing stands in its way (an SMB server refuses to replace a file
// that anyone has open, a reader for a moment) is tried again for a moment, and else refused.
// A write holds the lock Qt takes for a save of its own too ("<file>.lock"): its name is looked at
// as the file's is (anything but a regular file there, and the settings are kept in memory); under
// the store's claim, one whose program is gone, or let go of it but could not remove it, is removed
// where Qt can't remove it (qt_settings_lock.h), and a live program's is found out without waiting.
// The claim is waited for while it changes hands among other programs (exclusive_claim.h). Where
// either stays held by another program (one stopped inside its write), or no claim can be made,
// the write is not made: what it changed is kept for the run, answered by value() and written
// with the next write that can be made; where the lock's own files could not be written (a full
// disk), the write fails as one whose file could not be written does. Each write is looked at
// afterwards: one that was not made is said once, and what it changed is kept for the run (each
// later write tries it again). A counter (update_counter) never goes back: what this run counted
// while its writes failed counts on from the file's count where that is higher once writes are made
// again. What the store finds is said once, as a warning in the log.
#include <qv/image/fresh_file.h>
#include <qv/image/whole_version.h>
#include <qv/services/settings/counted_wait.h>
#include <qv/services/settings/exclusive_claim.h>
#include <qv/services/settings/settings_writer.h>

#include <QElapsedTimer>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <set>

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
    // the answer says why, naming the lock, as a clause; so it does where the file did not keep
    // the value. Empty when done.
    [[nodiscard]] QString update_value(const QString& key,
                                       const std::function<QVariant(const QVariant& now)>& next);
    // The same for a counter (the export's number), which never goes back: where this run counted
    // while its writes failed, `now` is the higher of its own count and the file's as it is now,
    // and so is what a later write of other keys writes of it. A value that is no number counts
    // as the lowest.
    [[nodiscard]] QString update_counter(const QString& key,
                                         const std::function<QVariant(const QVariant& now)>& next);

    // Whether the settings are kept for this run only, in memory (its counters may still be the
    // file's: where its folder did not answer as the store opened).
    bool kept_in_memory() const { return !in_file_; }

private:
    enum class look {
        usable,            // none yet, or one Qt parses, or one whose copy is kept
        unreadable,        // not for Qt to read either
        kept_without_copy  // what Qt reads of it may be used, but it must not be written
    };
    // Takes what the settings file's bytes as its server has them now (`now`) hold where they
    // differ from those last read or written, and keeps a copy of them when Qt can't parse them;
    // says what is wrong.
    look look_at_the_file(const fresh_file& now, bool at_start);

    // What a write may do now.
    enum class access {
        memory,       // the settings are kept in memory
        file,         // the store's lock is held and Qt's is free: the file is written
        not_written,  // the file can't be written (said): kept for the run, and counted in it
        blocked       // a lock stands in the way (said): kept for the run, not counted in it
    };
    // Takes the store's claim into `claim`, then looks at Qt's lock and at the files;
    // `why_blocked` names the lock that stands in the way. Where the settings are kept in memory, for
    // a counter that is the file's all the same (`counter_from_file`) too.
    access access_for_writing(exclusive_claim& claim, QString& why_blocked, bool counter_from_file = false);
    // update_value, of a counter where `counter`.
    QString update(const QString& key, const std::function<QVariant(const QVariant& now)>& next, bool counter);
    // The store opened while the settings' folder did not answer (`why`): the settings are kept in
    // memory, but its counters are the file's, and said so.
    void start_without_the_file(const QString& why);
    // Looks whether the settings' folder is still the one the settings were read from (made where
    // there was none yet), waiting while `waited` counts `wait_ms` of its looks for one that does
    // not answer; what a write may do where it is not.
    std::optional<access> look_at_the_folder(int wait_ms, counted_wait& waited, QString& why_blocked);
    // The write where the settings' folder does not answer (`error`): refused, and said.
    access folder_does_not_answer(int error, QString& why_blocked);
    // The same, where the settings' folder does not answer now and keeps not answering for what is
    // left of the write's wait; none where it answers at once. Where it answers again after a
    // while, `blocked`, and silence_outlasted_ tells the caller to do again what it did under the
    // lock (a few times in one write at most).
    std::optional<access> silent_folder(QString& why_blocked);
    // What access_for_writing does once the folder was looked at: the store's lock taken, waiting
    // `wait_ms` of its looks where nothing changes hands, then Qt's lock and the files looked at.
    std::optional<access> access_under_the_lock(exclusive_claim& claim, int wait_ms, QString& why_blocked);
    // Takes the store's claim, waiting `wait_ms` of its looks for another run's write to end or for
    // the share to answer while nothing changes hands; what a write may do where it is not had.
    std::optional<access> take_store_lock(exclusive_claim& claim, int wait_ms, QString& why_blocked);
    // Looks at Qt's lock without waiting, and removes one whose program is gone (under `claim`,
    // this run's); what a write may do where one stands in the way.
    std::optional<access> look_at_qt_lock(const exclusive_claim& claim, QString& why_blocked);
    // Writes `values` as `found` allows: to memory, to the file, or kept for the run. Empty when
    // done or kept as `found` said; else why the write was not made (the claim was taken from
    // this run meanwhile, `claim` tells), naming the lock.
    QString write(access found, const QVariantMap& values, const exclusive_claim& claim);
    // Writes `values`, and what earlier writes kept, to the file; the claim is this run's and Qt's
    // lock free. Where the claim was taken from this run before Qt's write had ended (this run was
    // held up), the write does not count as made (what Qt wrote by then stands): the values are
    // kept for the run, and the answer says why. So where Qt did not replace the file, though
    // nothing in the file's place stands in the way, for a moment.
    QString write_file(const QVariantMap& values, const exclusive_claim& claim);
    // write_file once, up to where the share stopped answering and answered again.
    QString write_file_once(const QVariantMap& values, const exclusive_claim& claim);
    // Qt's write of `all` over the file as it is now; whether the file was replaced, as its server
    // has it after (`before`: as it had it at the look before).
    settings_write qt_write(const QVariantMap& all, const std::optional<file_state>& before);
    // What `key` holds where the file may be written: what this run changed and could not write
    // yet, else what the file holds, else the organisation's or the system's value; of a counter,
    // the higher of this run's and the file's.
    QVariant value_in_file(const QString& key) const;
    // What `values`, kept by this run, are to be written as over the file as it is now: each
    // counter the higher of this run's and the file's.
    QVariantMap counted_on(QVariantMap values) const;
    // Says once that Qt's lock is held by another program; the answer of a write it kept out.
    QString qt_lock_busy();
    // Removes what saves cut short and checks left beside the file once it is older than the
    // claim's bound by the server's clock (settings_leftovers.h), at most once a bound; the claim
    // is this run's, and dates the server's time.
    void remove_leftovers(const exclusive_claim& claim);
    // The store's lock beside the file, and the answer of a write whose claim was taken from it.
    QString store_lock() const;
    QString claim_taken() const;
    // Says once that the store's lock, this run's, could not be read (`error`) as it saved; the
    // answer of a write it kept out.
    QString claim_unread(int error);
    // Says once what is wrong with the store's lock (`what`: "can't be used (…)"); the answer of a
    // write it kept out.
    access lock_unusable(const QString& what, QString& why_blocked);
    // Whether the files may still be read and written, before a write (none: they may); where the
    // user's file may not, the store keeps its settings in memory from then on. Where the share
    // does not answer, the write is refused as such.
    std::optional<access> look_at_the_files(QString& why_blocked);
    // Reads no longer the organisation's and the system's files, for `path` (which is not a
    // regular file) and why.
    void drop_other_files(const QString& path, const QString& why);
    // From now on the settings are kept in memory, as they stand.
    void keep_in_memory();
    void say(const QString& text) const;
    // What is said once a run, each of its own.
    enum class once { not_written, not_whole, not_replaced, lock_busy, lock_in_line, guard_stands, lock_unusable,
                      lock_not_read_back, qt_lock_busy, qt_lock_empty, claim_lost, claim_unread, folder_gone,
                      folder_silent };
    void say_once(once what, const QString& text);
    void say_not_written(const QString& why);

    bool opened_ = false;
    QString path_;              // the user's settings file
    QStringList other_files_;   // read too while not empty (the organisation's, the system's)
    bool in_file_ = false;      // false: the settings are kept in memory
    // The settings are kept in memory because their folder did not answer as the store opened, but
    // its counters are the file's: taken under the lock once the folder answers, and refused while
    // it does not (a count from the defaults could be another program's).
    bool counters_from_file_ = false;
    QVariantMap memory_;
    // The file as it was last read or written, and what it holds; none while there is no file.
    std::optional<QByteArray> bytes_;
    std::optional<file_state> state_;
    QVariantMap on_disk_;
    QVariantMap others_;  // what the organisation's and the system's files hold, as first read
    QVariantMap unwritten_;  // changes of this run that could not be written yet
    std::set<QString> counters_;  // the keys of counters (update_counter), which never go back
    std::set<once> said_;
    // The last write's wait was in vain (the store's lock stayed held by another program, or the
    // share did not answer): later writes wait only briefly while the same stands in the way, until
    // the lock is had again.
    bool waited_in_vain_ = false;
    // A write's wait for a share that stopped answering under the store's lock (counted by its
    // looks), how often it answered again within it, and whether it just did: what was done under
    // the lock is done again then.
    counted_wait silence_waited_;
    int silences_outlasted_ = 0;
    bool silence_outlasted_ = false;
    // What the takes of the store's lock saw of its guard, and what they last gave up on, from one
    // write to the next.
    std::shared_ptr<exclusive_claim::sightings> lock_sightings_ = std::make_shared<exclusive_claim::sightings>();
    // When what saves cut short and checks left beside the file was last looked for.
    QElapsedTimer leftovers_looked_for_;
    // The device of the settings' folder as last seen with the settings in it, or made; none while
    // it was never there.
    std::optional<dev_t> folder_device_;
};

// One value of the store, read from the files as the store reads them but saying nothing and
// writing nothing: a look at one key before the store the application keeps open exists, or
// beside it. Read from their bytes: it waits for no lock, and neither takes nor removes one.
QVariant look_up_setting(const QString& key, const QVariant& fallback = QVariant());

}  // namespace qv
