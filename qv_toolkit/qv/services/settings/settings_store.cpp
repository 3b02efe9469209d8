#include <qv/services/settings/settings_store.h>

#include <qv/image/fresh_file.h>
#include <qv/services/settings/qt_settings_lock.h>
#include <qv/services/settings/settings_files.h>
#include <qv/services/settings/settings_leftovers.h>
#include <qv/services/settings/settings_writer.h>
#include <qv/services/settings/unparsable_settings.h>

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSettings>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace qv {

namespace {

// How long a write, or the store as it opens, waits for a share that does not answer (smbnetfs
// answers nothing for 3 seconds while it connects again), counted by its looks (a busy machine's
// slower looks take more time, not fewer looks) ...
constexpr int share_wait_ms = 5000;
// ... and for another run's write to end while the lock does not change hands: a write takes
// milliseconds, but on a busy machine a share's server may take seconds for it. Less than the bound
// after which a guard or claim that stood the same all along is taken for left behind, so that a
// holder stopped inside its write is refused rather than taken for gone by the first wait ...
constexpr int lock_wait_ms = 8000;
static_assert(lock_wait_ms < std::chrono::milliseconds(exclusive_claim::unanswered_bound).count(),
              "a wait that stands still ends before what it waits for counts as left behind");
// ... and, once a wait was in vain, how long each later write waits, until one is made or something
// else is seen in the way: a program stopped inside its write, or a server that stopped, must not
// freeze this one's window at every write.
constexpr int lock_wait_while_held_ms = 250;
// How long a write that Qt could not commit, though nothing stands in the file's place, is tried
// again: an SMB server refuses to replace a file that anyone has open, as a program starting up
// does for a moment.
constexpr int replace_tries_ms = 2000;
constexpr int replace_pause_ms = 50;
// How often a share that does not answer is asked again.
constexpr int silence_pause_ms = 50;
// How often one write does again what it did under the store's lock, each time the share stopped
// answering there and answered again: a share that keeps faltering refuses the write.
constexpr int silences_outlasted_at_most = 3;

QString text(const char* source) {
    return QCoreApplication::translate("qv::settings_store", source);
}

// How long `claim` has been held, in seconds, as the log says it.
QString seconds_held(const exclusive_claim& claim) {
    return QString::number(std::chrono::duration<double>(claim.held_for()).count(), 'f', 1);
}

// What Qt reads of the settings file at `path`, read in place (by a settings object that writes
// nothing): where no copy of it can be parsed.
QVariantMap qt_values_in_place(const QString& path) {
    QVariantMap values;
    const QSettings in_place(path, QSettings::IniFormat);
    for (const QString& key : in_place.allKeys())
        values.insert(key, in_place.value(key));
    return values;
}

// The values of the settings files `files` as QSettings' default scope reads them, in their
// order: the first file that holds a key gives its value.
QVariantMap values_of_files(const QStringList& files) {
    QVariantMap values;
    for (const QString& file : files) {
        const fresh_file now = read_fresh_file(file);
        if (!now.contents)
            continue;
        const settings_parse parse = qt_parse_of_settings(*now.contents);
        const QVariantMap of_file =
            parse.result == settings_parse::outcome::unknown ? qt_values_in_place(file) : parse.values;
        for (auto it = of_file.cbegin(); it != of_file.cend(); ++it)
            if (!values.contains(it.key()))
                values.insert(it.key(), it.value());
    }
    return values;
}

// Whether the folder at `folder` keeps failing to answer while `waited` counts `wait_ms` of its
// looks, each for the pause before it (a busy machine, whose looks take longer, looks as often);
// `error` is what it answered last. Where it answers, or fails for what stands there, it does not.
bool keeps_not_answering(const QString& folder, int& error, int wait_ms, counted_wait& waited) {
    while (waited.counted() < std::chrono::milliseconds(wait_ms)) {
        QThread::msleep(silence_pause_ms);
        waited.step(std::chrono::milliseconds(silence_pause_ms));
        if (file_state_of(folder) || !share_does_not_answer(errno))
            return false;
        error = errno;
    }
    return true;
}

// The higher of two values of a counter, the file's and this run's own; a value that is no number
// counts as the lowest.
QVariant higher_count(const QVariant& stored, const QVariant& own) {
    bool stored_is_number = false;
    bool own_is_number = false;
    const qlonglong stored_count = stored.toLongLong(&stored_is_number);
    const qlonglong own_count = own.toLongLong(&own_is_number);
    return stored_is_number && (!own_is_number || stored_count > own_count) ? stored : own;
}

// Whether every file of `files` may be read as a settings file.
bool all_usable(const QStringList& files) {
    for (const QString& file : files)
        if (!why_not_a_settings_file(file).isEmpty())
            return false;
    return true;
}

}  // namespace

settings_store::settings_store() {
    open();
}

settings_store::settings_store(opened_later) {}

settings_store::~settings_store() = default;

void settings_store::open() {
    if (opened_)
        return;
    opened_ = true;
    const QStringList files = default_scope_files();
    path_ = files.front();
    // A share that does not answer for a moment as the program starts (smbnetfs answers nothing
    // for 3 seconds while it connects again) is waited for as a write waits for it, rather than
    // the user's settings left unused for the whole run.
    counted_wait share_wait;
    const QString folder = QFileInfo(path_).absolutePath();
    int error = 0;
    QString unusable = why_not_a_settings_file(path_, &error);
    if (share_does_not_answer(error) && !keeps_not_answering(folder, error, share_wait_ms, share_wait))
        unusable = why_not_a_settings_file(path_, &error);
    if (share_does_not_answer(error)) {
        start_without_the_file(unusable);
        return;
    }
    if (!unusable.isEmpty()) {
        say(text("The settings file \"%1\" is not used (%2): the program starts on its defaults and keeps its "
                 "settings for this run only; nothing is written there.")
                .arg(path_, unusable));
        return;
    }
    if (const std::optional<file_state> folder_state = file_state_of(folder))
        folder_device_ = folder_state->device;
    other_files_ = files.mid(1);
    for (const QString& other : files.mid(1)) {
        const QString why = why_not_a_settings_file(other);
        if (!why.isEmpty())
            drop_other_files(other, why);
    }
    fresh_file now = read_fresh_file(path_);
    if (!now.contents && share_does_not_answer(now.error) &&
        !keeps_not_answering(folder, error, share_wait_ms, share_wait))
        now = read_fresh_file(path_);
    if (!now.contents && share_does_not_answer(now.error)) {
        start_without_the_file(now.why);
        return;
    }
    const look found = look_at_the_file(now, true);
    if (found == look::unreadable)
        return;
    in_file_ = true;
    others_ = values_of_files(other_files_);
    if (found == look::kept_without_copy)
        keep_in_memory();
}

void settings_store::start_without_the_file(const QString& why) {
    counters_from_file_ = true;
    say(text("The settings file \"%1\" is not used (%2): its folder does not answer. The program starts on its "
             "defaults and keeps its settings for this run only; of the file it takes only its counters (the "
             "export's number), once its folder answers, and refuses to count while it does not.")
            .arg(path_, why));
}

QVariant settings_store::value(const QString& key, const QVariant& fallback) const {
    if (!in_file_)
        return memory_.value(key, fallback);
    return contains(key) ? value_in_file(key) : fallback;
}

QVariant settings_store::value_in_file(const QString& key) const {
    const auto kept = unwritten_.constFind(key);
    const auto stored = on_disk_.constFind(key);
    if (kept != unwritten_.cend())
        return stored != on_disk_.cend() && counters_.count(key) ? higher_count(stored.value(), kept.value())
                                                                 : kept.value();
    return stored != on_disk_.cend() ? stored.value() : others_.value(key);
}

QVariantMap settings_store::counted_on(QVariantMap values) const {
    for (const QString& counter : counters_) {
        const auto kept = values.find(counter);
        if (kept != values.end() && on_disk_.contains(counter))
            kept.value() = higher_count(on_disk_.value(counter), kept.value());
    }
    return values;
}

bool settings_store::contains(const QString& key) const {
    return in_file_ ? unwritten_.contains(key) || on_disk_.contains(key) || others_.contains(key) : memory_.contains(key);
}

void settings_store::set_value(const QString& key, const QVariant& value) {
    set_values({{key, value}});
}

void settings_store::set_values(const QVariantMap& values) {
    if (values.isEmpty())
        return;
    exclusive_claim claim;
    QString why_blocked;
    const access found = access_for_writing(claim, why_blocked);
    write(found, values, claim);
}

QString settings_store::update_value(const QString& key, const std::function<QVariant(const QVariant& now)>& next) {
    return update(key, next, false);
}

QString settings_store::update(const QString& key, const std::function<QVariant(const QVariant& now)>& next,
                               bool counter) {
    exclusive_claim claim;
    QString why_blocked;
    const access found = access_for_writing(claim, why_blocked, counter && counters_from_file_);
    if (found == access::blocked)
        return why_blocked;
    // The file as it holds it now, where it was read again under the lock.
    const QVariant now = found == access::memory ? memory_.value(key) : value_in_file(key);
    // Where the step is refused, its value is no change of this run's to be written later: it
    // would take the place of the values other programs write meanwhile.
    const std::optional<QVariant> kept = unwritten_.contains(key) ? std::optional<QVariant>(unwritten_.value(key)) : std::nullopt;
    const QString refused = write(found, {{key, next(now)}}, claim);
    if (!refused.isEmpty()) {
        unwritten_.remove(key);
        if (kept)
            unwritten_.insert(key, *kept);
    }
    return refused;
}

QString settings_store::update_counter(const QString& key, const std::function<QVariant(const QVariant& now)>& next) {
    counters_.insert(key);
    return update(key, next, true);
}

settings_store::access settings_store::access_for_writing(exclusive_claim& claim, QString& why_blocked,
                                                          bool counter_from_file) {
    if (!in_file_ && !counter_from_file)
        return access::memory;
    // One wait for all that is waited for, the folder's answer and the store's lock, counted by
    // its looks: a program held up before it looked (stopped as its write begins) has waited for
    // nothing yet.
    const int wait_ms = waited_in_vain_ ? lock_wait_while_held_ms : lock_wait_ms;
    counted_wait waited;
    silence_waited_ = counted_wait();
    silences_outlasted_ = 0;
    if (const std::optional<access> stopped = look_at_the_folder(std::min(wait_ms, share_wait_ms), waited, why_blocked))
        return *stopped;
    const qint64 waited_ms = std::chrono::duration_cast<std::chrono::milliseconds>(waited.counted()).count();
    const int left_ms = int(std::max<qint64>(0, wait_ms - waited_ms));
    for (;;) {
        silence_outlasted_ = false;
        const std::optional<access> stopped = access_under_the_lock(claim, left_ms, why_blocked);
        if (!silence_outlasted_)
            return stopped.value_or(access::file);
        // The share stopped answering under the lock and answers again: the lock is let go of and
        // taken anew (a take beside this run's own claim would wait for it).
        claim = exclusive_claim();
    }
}

std::optional<settings_store::access> settings_store::access_under_the_lock(exclusive_claim& claim, int wait_ms,
                                                                            QString& why_blocked) {
    if (const std::optional<access> stopped = take_store_lock(claim, wait_ms, why_blocked)) {
        // Counted in the run on from the file as it is now, where it can still be read: another
        // program may have counted on since this one read it last.
        if (*stopped == access::not_written && !silence_outlasted_)
            if (const std::optional<access> unusable = look_at_the_files(why_blocked))
                return *unusable;
        return *stopped;
    }
    if (const std::optional<access> stopped = look_at_qt_lock(claim, why_blocked))
        return *stopped;
    return look_at_the_files(why_blocked);
}

std::optional<settings_store::access> settings_store::look_at_the_folder(int wait_ms, counted_wait& waited,
                                                                         QString& why_blocked) {
    const QString folder = QFileInfo(path_).absolutePath();
    std::optional<file_state> now = file_state_of(folder);
    int error = now ? 0 : errno;
    if (!now && !folder_device_ && !counters_from_file_ && (error == ENOENT || error == ENOTDIR)) {
        // None yet: made, as Qt makes it for the file anyway, so that the first writes of two runs
        // are locked too.
        QDir().mkpath(folder);
        now = file_state_of(folder);
        error = now ? 0 : errno;
    }
    if (now) {
        // Another file system in its place, without the settings that were read there: the bare
        // mount point of a share that went away.
        const bool file_there = file_state_of(path_) || errno != ENOENT;
        if (!folder_device_ || *folder_device_ == now->device || file_there || !bytes_) {
            folder_device_ = now->device;
            return std::nullopt;
        }
    } else if (share_does_not_answer(error)) {
        if (keeps_not_answering(folder, error, wait_ms, waited))
            return folder_does_not_answer(error, why_blocked);
        return std::nullopt;
    } else if ((!folder_device_ && !counters_from_file_) || (error != ENOENT && error != ENOTDIR)) {
        return std::nullopt;  // the write meets it, and says so
    }
    why_blocked = text("the settings' folder \"%1\" is gone since the settings were read, and nothing is made in its "
                       "place (a share that went away leaves its mount point bare)")
                      .arg(folder);
    say_once(once::folder_gone,
             text("The settings file \"%1\" is not written now: its folder is gone since the settings were read "
                  "(a share that went away leaves its mount point bare), and nothing is made in its place. What "
                  "was changed is kept for this run, and each later change tries again.")
                 .arg(path_));
    return access::blocked;
}

std::optional<settings_store::access> settings_store::silent_folder(QString& why_blocked) {
    const QString folder = QFileInfo(path_).absolutePath();
    if (file_state_of(folder) || !share_does_not_answer(errno))
        return std::nullopt;
    int error = errno;
    // smbnetfs answers nothing for 3 seconds now and then, under the lock as anywhere: waited for as
    // at the look at the folder, for what is left of this write's wait. Where it answers again, the
    // caller does again what it did under the lock.
    if (silences_outlasted_ < silences_outlasted_at_most &&
        !keeps_not_answering(folder, error, share_wait_ms, silence_waited_)) {
        ++silences_outlasted_;
        silence_outlasted_ = true;
        return access::blocked;
    }
    return folder_does_not_answer(error, why_blocked);
}

settings_store::access settings_store::folder_does_not_answer(int error, QString& why_blocked) {
    waited_in_vain_ = true;
    const QString words = QString::fromLocal8Bit(std::strerror(error));
    why_blocked = text("the settings' folder \"%1\" does not answer (%2)").arg(QFileInfo(path_).absolutePath(), words);
    say_once(once::folder_silent,
             text("The settings file \"%1\" is not written now: its folder does not answer (%2). What was changed is "
                  "kept for this run, and each later change tries again.")
                 .arg(path_, words));
    return access::blocked;
}

std::optional<settings_store::access> settings_store::take_store_lock(exclusive_claim& claim,
                                                                     int wait_ms,
                                                                     QString& why_blocked) {
    // Waited for while it changes hands among other programs, however busy they are, in line with
    // the others that wait; `wait_ms` while it stands still (a moment after a wait in vain, while
    // what stands in the way is what it gave up on).
    claim = exclusive_claim(store_lock(), {wait_ms, lock_wait_ms}, lock_sightings_);
    if (claim.status() == exclusive_claim::state::busy && claim.in_line()) {
        // The lock was free, but the programs waiting ahead of this one did not take it.
        waited_in_vain_ = true;
        why_blocked = text("other programs wait for the settings' lock \"%1\" ahead of this one, and the line did "
                           "not move (the ticket \"%2\" stands); one that a program left where it ended is passed "
                           "over within seconds")
                          .arg(store_lock(), claim.in_the_way());
        say_once(once::lock_in_line,
                 text("The settings file \"%1\" is not written now: other programs wait for its lock \"%2\" ahead "
                      "of this one, and the line did not move (the ticket \"%3\" stands); one that a program left "
                      "where it ended is passed over within seconds. What was changed is kept for this run, and "
                      "each later change tries again.")
                     .arg(path_, store_lock(), claim.in_the_way()));
        return access::blocked;
    }
    if (claim.status() == exclusive_claim::state::busy && claim.in_the_way() != store_lock()) {
        // Its guard, held for milliseconds, stands: one that a program that ended left, or a holder
        // stopped inside it.
        waited_in_vain_ = true;
        const QString unreadable = claim.error().isEmpty() ? QString() : QStringLiteral(", ") + claim.error();
        why_blocked = text("the guard \"%1\" of the settings' lock stands%2; one that a program left when it ended "
                           "is taken away once it is %3 seconds old")
                          .arg(claim.in_the_way(), unreadable)
                          .arg(exclusive_claim::unanswered_bound.count());
        say_once(once::guard_stands,
                 text("The settings file \"%1\" is not written now: the guard \"%2\" of its lock stands%3 (a "
                      "program holds it while it takes or lets go of the lock, and leaves it where it ends there); "
                      "one left so is taken away once it is %4 seconds old. What was changed is kept for this run, "
                      "and each later change tries again.")
                     .arg(path_, claim.in_the_way(), unreadable)
                     .arg(exclusive_claim::unanswered_bound.count()));
        return access::blocked;
    }
    if (claim.status() == exclusive_claim::state::busy) {
        waited_in_vain_ = true;
        why_blocked = text("the settings' lock \"%1\" is held by another program").arg(store_lock());
        say_once(once::lock_busy,
                 text("The settings file \"%1\" is not written now: its lock \"%2\" is held by another program, "
                      "which did not let it go within %3 seconds (it may be stopped inside its write). What was "
                      "changed is kept for this run, and each later change tries again.")
                     .arg(path_, store_lock())
                     .arg(lock_wait_ms / 1000));
        return access::blocked;
    }
    if (claim.status() == exclusive_claim::state::held) {
        waited_in_vain_ = false;
        return std::nullopt;
    }
    // What this program wrote of the lock could not be read back: nothing tells what the server kept,
    // so numbers counted in this run alone could be another program's. Refused, naming what failed.
    if (claim.read_back_failed()) {
        if (const std::optional<access> silent = silent_folder(why_blocked))
            return silent;
        why_blocked = text("the settings' lock \"%1\" was not taken: %2").arg(store_lock(), claim.error());
        say_once(once::lock_not_read_back,
                 text("The settings file \"%1\" is not written now: its lock \"%2\" was not taken, as %3, and "
                      "nothing tells what the server kept of it. What was changed is kept for this run, and each "
                      "later change tries again.")
                     .arg(path_, store_lock(), claim.error()));
        return access::blocked;
    }
    // The lock's own files could not be written (a full disk, which sshfs answers as an I/O error,
    // telling no disk): a save that failed, said for what its folder met, as every failed save. A
    // trial write made once the claim let go of its files may find room, and the share may have
    // stopped answering meanwhile.
    if (claim.own_write_failed() || claim.error_number() == ENOSPC || claim.error_number() == EDQUOT) {
        if (const std::optional<access> silent = silent_folder(why_blocked))
            return silent;
        say_not_written(QStringLiteral("\"%1\": %2")
                            .arg(QFileInfo(path_).absolutePath(), QString::fromLocal8Bit(std::strerror(claim.error_number()))));
        return access::not_written;
    }
    // A share that stopped answering after the look at the folder, and did not answer again; or,
    // where its folder answers, a lock that can't be read.
    if (share_does_not_answer(claim.error_number())) {
        if (const std::optional<access> silent = silent_folder(why_blocked))
            return silent;
        return lock_unusable(text("can't be read (%1)").arg(claim.error()), why_blocked);
    }
    // Where the file can't be written either, that is what is said: the lock is only the first of
    // the files the write can't make.
    const std::optional<file_state> now = file_state_of(path_);
    const QString why_not_written = why_settings_not_written(path_, (now ? now->size : 0) + 1024);
    if (!why_not_written.isEmpty()) {
        say_not_written(why_not_written);
        return access::not_written;
    }
    return lock_unusable(text("can't be used (%1)").arg(claim.error()), why_blocked);
}

settings_store::access settings_store::lock_unusable(const QString& what, QString& why_blocked) {
    why_blocked = text("the settings' lock \"%1\" %2").arg(store_lock(), what);
    say_once(once::lock_unusable,
             text("The settings file \"%1\" is not written: its lock \"%2\" %3. What was changed is kept for this "
                  "run, and each later change tries again.")
                 .arg(path_, store_lock(), what));
    return access::blocked;
}

std::optional<settings_store::access> settings_store::look_at_qt_lock(const exclusive_claim& claim, QString& why_blocked) {
    // Qt's write waits for its lock without bound: for good where anything but a regular file
    // stands at its name.
    const QString qt_lock = path_ + QStringLiteral(".lock");
    const QString not_a_lock = why_not_a_lock_file(qt_lock);
    if (!not_a_lock.isEmpty()) {
        say(text("The settings file \"%1\" can't be written (Qt's lock \"%2\": %3): the settings are kept for "
                 "this run only, and nothing is written there.")
                .arg(path_, qt_lock, not_a_lock));
        keep_in_memory();
        return access::memory;
    }
    // Only a program that does not take the store's claim could take Qt's between this look and
    // the write: every run of the store takes the claim first. Aged by the server's clock, which
    // dated the claim a moment ago.
    const qt_lock_standing standing = qt_lock_after_clearing(qt_lock, claim.taken_at().value_or(real_time_now()));
    if (standing == qt_lock_standing::none)
        return std::nullopt;
    // A lock that could not be looked at, where the share stopped answering under the store's lock.
    if (const std::optional<access> silent = silent_folder(why_blocked))
        return silent;
    if (standing == qt_lock_standing::empty) {
        why_blocked = text("Qt's lock \"%1\" of the settings is empty, as a program that ends while it makes it "
                           "leaves it (or one that makes it now); one left so is taken away once it is 30 seconds old")
                          .arg(qt_lock);
        say_once(once::qt_lock_empty,
                 text("The settings file \"%1\" is not written now: Qt's lock \"%2\" is empty, as a program that ends "
                      "while it makes it leaves it (or one that makes it now), and this machine can't tell which on "
                      "this file system; it is taken away once it is 30 seconds old. What was changed is kept for "
                      "this run, and each later change tries again.")
                     .arg(path_, qt_lock));
        return access::blocked;
    }
    why_blocked = qt_lock_busy();
    return access::blocked;
}

QString settings_store::qt_lock_busy() {
    const QString qt_lock = path_ + QStringLiteral(".lock");
    say_once(once::qt_lock_busy,
             text("The settings file \"%1\" is not written now: Qt's lock \"%2\" is held by another program. "
                  "What was changed is kept for this run, and each later change tries again.")
                 .arg(path_, qt_lock));
    return text("Qt's lock \"%1\" of the settings is held by another program").arg(qt_lock);
}

QString settings_store::write(access found, const QVariantMap& values, const exclusive_claim& claim) {
    switch (found) {
    case access::memory:
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            memory_.insert(it.key(), it.value());
        return QString();
    case access::file: return write_file(values, claim);
    case access::not_written:
    case access::blocked:
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            unwritten_.insert(it.key(), it.value());
        return QString();
    }
    return QString();
}

QString settings_store::write_file(const QVariantMap& values, const exclusive_claim& claim) {
    for (;;) {
        silence_outlasted_ = false;
        const QString refused = write_file_once(values, claim);
        if (!silence_outlasted_)
            return refused;
        // Qt's lock of this write may be left where the share did not answer as it was let go of:
        // cleared as before any write, under the claim this run still holds (the write looks).
        qt_lock_after_clearing(path_ + QStringLiteral(".lock"), claim.taken_at().value_or(real_time_now()));
    }
}

QString settings_store::write_file_once(const QVariantMap& values, const exclusive_claim& claim) {
    // What this run kept of a counter while its writes failed goes over the file's count only where
    // it is higher: another program may have counted on meanwhile.
    QVariantMap all = counted_on(unwritten_);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        all.insert(it.key(), it.value());
    // Where the write is not made because the share stopped answering meanwhile (its claim and
    // the file can't be looked at), that is what stood; nothing of it counts.
    QString silent;
    const auto share_went_silent = [&] {
        if (!silent_folder(silent))
            return false;
        unwritten_ = all;
        return true;
    };
    // A program stopped for longer than a claim that can't be asked of its holder stands (a
    // debugger, a frozen machine) may have been taken as gone by a program that reaches the file
    // through another mount, and another may hold the claim now: nothing is written. Nor where the
    // claim can't be read: nothing tells whose it is.
    int look_error = 0;
    const exclusive_claim::standing before_the_write = claim.look_again(&look_error);
    if (before_the_write != exclusive_claim::standing::this_one) {
        if (share_went_silent())
            return silent;
        unwritten_ = all;
        if (before_the_write == exclusive_claim::standing::unknown)
            return claim_unread(look_error);
        say_once(once::claim_lost,
                 text("The settings file \"%1\" was not written: its lock \"%2\" was found taken by another program "
                      "%3 seconds after this program took it, before it wrote (a program that can't ask its holder "
                      "takes a lock %4 seconds old for left behind). What was changed is kept for this run, and each "
                      "later change tries again.")
                     .arg(path_, store_lock(), seconds_held(claim))
                     .arg(exclusive_claim::unanswered_bound.count()));
        return claim_taken();
    }
    remove_leftovers(claim);
    const std::optional<file_state> before = state_;
    settings_write written = qt_write(all, before);
    if (written.result == settings_write::outcome::not_replaced) {
        if (share_went_silent())
            return silent;
        const QString why = why_settings_not_written(path_, (before ? before->size : 0) + 1024);
        if (!why.isEmpty()) {
            unwritten_ = all;
            say_not_written(why);
            return QString();
        }
        // Nothing stands in the way: the server refused for a moment.
        const QString qt_lock = path_ + QStringLiteral(".lock");
        QElapsedTimer trying;
        trying.start();
        while (written.result == settings_write::outcome::not_replaced && trying.elapsed() < replace_tries_ms && claim.still_stands() &&
               qt_lock_after_clearing(qt_lock, claim.taken_at().value_or(real_time_now())) == qt_lock_standing::none) {
            QThread::msleep(replace_pause_ms);
            written = qt_write(all, before);
        }
    }
    // Held up inside Qt's write as above: what Qt wrote may have taken the place of what another
    // program wrote meanwhile, and a value read and written in one step (the export's number) may
    // be another's too. It does not count as made: what it changed is kept for the run, and the
    // next write reads the file again. So where the claim can't be read now.
    const exclusive_claim::standing after_the_write = claim.look_again(&look_error);
    if (after_the_write != exclusive_claim::standing::this_one) {
        if (share_went_silent())
            return silent;
        unwritten_ = all;
        if (after_the_write == exclusive_claim::standing::unknown)
            return claim_unread(look_error);
        say_once(once::claim_lost,
                 text("The settings file \"%1\" was written while its lock \"%2\" had been taken by another program: "
                      "it was found taken %3 seconds after this program took it, once Qt had written. What another "
                      "program saved meanwhile may have been written over.")
                     .arg(path_, store_lock(), seconds_held(claim)));
        return claim_taken();
    }
    if (written.result == settings_write::outcome::replaced) {
        unwritten_.clear();
        return QString();
    }
    unwritten_ = all;
    // What Qt wrote was not whole (a full disk): a write that failed, counted in the run.
    if (written.result == settings_write::outcome::not_written) {
        if (share_went_silent())
            return silent;
        say_not_written(written.why);
        return QString();
    }
    // Not kept: counted by nobody, and no number of it is given.
    // Taken meanwhile by a program that does not take the store's lock (Qt's own save).
    if (written.result == settings_write::outcome::qt_lock_held)
        return qt_lock_busy();
    // Not whole for nothing the folder shows: the file may be written again at once, so a number
    // counted in this run alone could be another program's too.
    if (written.result == settings_write::outcome::not_whole) {
        if (share_went_silent())
            return silent;
        say_once(once::not_whole,
                 text("The settings file \"%1\" was not written (%2), and nothing that its folder shows tells why. "
                      "What was changed is kept for this run, and each later change tries again.")
                     .arg(path_, written.why));
        return text("the settings file \"%1\" was not written (%2)").arg(path_, written.why);
    }
    const QString refused = text("the settings file \"%1\" could not be replaced within %2 seconds (a file server "
                                 "refuses that while another program has the file open)")
                                .arg(path_)
                                .arg(replace_tries_ms / 1000);
    say_once(once::not_replaced,
             text("The settings file \"%1\" was not written: it could not be replaced within %2 seconds (a file "
                  "server refuses that while another program has the file open). What was changed is kept for this "
                  "run, and each later change tries again.")
                 .arg(path_)
                 .arg(replace_tries_ms / 1000));
    return refused;
}

settings_write settings_store::qt_write(const QVariantMap& all, const std::optional<file_state>& before) {
    // The whole file as its server had it at the look before this write, with this write's values:
    // nothing another program wrote before is written back older.
    QVariantMap values = on_disk_;
    for (auto it = all.cbegin(); it != all.cend(); ++it)
        values.insert(it.key(), it.value());
    const settings_write written = write_settings_file(path_, values);
    // Qt removes its lock right after its close, which an SMB server may refuse for a moment.
    remove_own_qt_lock(path_ + QStringLiteral(".lock"));
    if (written.result != settings_write::outcome::replaced)
        return written;
    // A new file in the place of the old one: the old one still there, or none, is a write that
    // was not made.
    const fresh_file after = read_fresh_file(path_);
    if (!after.contents || !after.state || after.state == before)
        return {settings_write::outcome::not_replaced, {}};
    bytes_ = after.contents;
    state_ = after.state;
    on_disk_ = values;
    return written;
}

void settings_store::remove_leftovers(const exclusive_claim& claim) {
    const qint64 bound_ms = std::chrono::milliseconds(exclusive_claim::unanswered_bound).count();
    if (!claim.taken_at() || (leftovers_looked_for_.isValid() && !leftovers_looked_for_.hasExpired(bound_ms)))
        return;
    leftovers_looked_for_.start();
    remove_settings_leftovers(path_, *claim.taken_at(), exclusive_claim::unanswered_bound);
}

QString settings_store::store_lock() const {
    return path_ + QStringLiteral(".write-lock");
}

QString settings_store::claim_taken() const {
    return text("the settings' lock \"%1\" was taken by another program while this one was held up").arg(store_lock());
}

QString settings_store::claim_unread(int error) {
    const QString words = QString::fromLocal8Bit(std::strerror(error));
    say_once(once::claim_unread,
             text("The settings file \"%1\" was not saved: its lock \"%2\" could not be read as it saved (%3), so "
                  "nothing told whether the lock was still this program's. What was changed is kept for this run, "
                  "and each later change tries again.")
                 .arg(path_, store_lock(), words));
    return text("the settings' lock \"%1\" could not be read (%2)").arg(store_lock(), words);
}

void settings_store::say_not_written(const QString& why) {
    say_once(once::not_written,
             text("The settings file \"%1\" could not be written (%2): what was changed is kept for this run, and "
                  "each later change tries the file again.")
                 .arg(path_, why.isEmpty() ? text("Qt did not replace it") : why));
}

settings_store::look settings_store::look_at_the_file(const fresh_file& now, bool at_start) {
    if (now.missing) {
        bytes_.reset();
        state_.reset();
        on_disk_.clear();
        return look::usable;  // none yet: the first write makes it
    }
    if (!now.contents) {
        say((at_start ? text("The settings file \"%1\" can't be read (%2): the program starts on its defaults and "
                             "keeps its settings for this run only; the file is left as it is.")
                      : text("The settings file \"%1\" can't be read any more (%2): the settings are kept for this "
                             "run only, and the file is left as it is."))
                .arg(path_, now.why));
        return look::unreadable;
    }
    state_ = now.state;
    if (!at_start && now.contents == bytes_)
        return look::usable;  // as it was read or written last
    const QByteArray& contents = *now.contents;
    bytes_ = contents;
    const settings_parse parse = qt_parse_of_settings(contents);
    on_disk_ = parse.values;
    if (parse.result == settings_parse::outcome::well_formed)
        return look::usable;
    if (parse.result == settings_parse::outcome::unknown) {
        on_disk_ = qt_values_in_place(path_);
        say(text("The settings file \"%1\" could not be checked (no copy of it could be made to check in any "
                 "folder the program may write: %2): what Qt reads of it is used for this run only, and the file "
                 "is left as it is.")
                .arg(path_, parse.why_unknown));
        return look::kept_without_copy;
    }
    const kept_copy copy = keep_unparsable_copy(path_, contents, now.mode);
    if (copy.path.isEmpty()) {
        say(text("The settings file \"%1\" is not well formed, and no copy of it could be kept beside it (%2): "
                 "what could be read of it is used for this run only, and the file is left as it is.")
                .arg(path_, copy.why_not));
        return look::kept_without_copy;
    }
    say(text("The settings file \"%1\" is not well formed: what could be read of it is used, and the file as it "
             "was is kept as \"%2\".")
            .arg(path_, copy.path));
    return look::usable;
}

std::optional<settings_store::access> settings_store::look_at_the_files(QString& why_blocked) {
    // A share that stopped answering under the store's lock is no file that can't be used.
    const QString unusable = why_not_a_settings_file(path_);
    if (!unusable.isEmpty()) {
        if (const std::optional<access> silent = silent_folder(why_blocked))
            return silent;
        say(text("The settings file \"%1\" can't be used any more (%2): the settings are kept for this run only, "
                 "and nothing is written there.")
                .arg(path_, unusable));
        keep_in_memory();
        return access::memory;
    }
    for (const QString& other : QStringList(other_files_)) {
        const QString why = why_not_a_settings_file(other);
        if (!why.isEmpty())
            drop_other_files(other, why);
    }
    const fresh_file now = read_fresh_file(path_);
    if (!now.contents && share_does_not_answer(now.error)) {
        if (const std::optional<access> silent = silent_folder(why_blocked))
            return silent;
        return folder_does_not_answer(now.error, why_blocked);
    }
    if (look_at_the_file(now, false) == look::usable)
        return std::nullopt;
    keep_in_memory();
    return access::memory;
}

void settings_store::drop_other_files(const QString& path, const QString& why) {
    say(text("The settings file \"%1\" is not read (%2).").arg(path, why));
    if (other_files_.isEmpty())
        return;
    other_files_.clear();
    others_.clear();  // the user's file alone
}

void settings_store::keep_in_memory() {
    const QVariantMap kept = counted_on(unwritten_);
    // Where only the counters were the file's, the rest is in memory already.
    if (in_file_)
        for (const QVariantMap* values : {&others_, &on_disk_})
            for (auto it = values->cbegin(); it != values->cend(); ++it)
                memory_.insert(it.key(), it.value());
    for (auto it = kept.cbegin(); it != kept.cend(); ++it)
        memory_.insert(it.key(), it.value());
    in_file_ = false;
    counters_from_file_ = false;
    unwritten_.clear();
}

void settings_store::say(const QString& text) const {
    qWarning().noquote() << text;
}

void settings_store::say_once(once what, const QString& text) {
    if (said_.insert(what).second)
        say(text);
}

QVariant look_up_setting(const QString& key, const QVariant& fallback) {
    const QStringList files = default_scope_files();
    if (!why_not_a_settings_file(files.front()).isEmpty())
        return fallback;
    // The others only while all of them may be read, as the store reads them.
    return values_of_files(all_usable(files.mid(1)) ? files : QStringList{files.front()}).value(key, fallback);
}

}  // namespace qv
