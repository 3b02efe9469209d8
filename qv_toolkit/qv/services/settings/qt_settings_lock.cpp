#include <qv/services/settings/qt_settings_lock.h>

#include <qv/image/file_descriptor.h>
#include <qv/image/fresh_file.h>
#include <qv/image/read_lease.h>
#include <qv/image/whole_version.h>
#include <qv/services/settings/claim_token.h>
#include <qv/services/settings/exclusive_claim.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSysInfo>

#include <cerrno>
#include <chrono>
#include <memory>
#include <optional>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

namespace qv {

namespace {

// QLockFile's stale lock time, which QSettings leaves as it is.
constexpr std::chrono::seconds qt_stale_time{30};

// What a look at Qt's lock found.
struct qt_lock_look {
    bool there = false;
    bool held_on_this_mount = false;  // its flock taken
    std::optional<file_state> state;
    // Process id, program name, host name, machine id, boot id; and, of this program's own kind,
    // the PID namespace its process id belongs to.
    QList<QByteArray> lines;
};

// The PID namespace of this process, as the kernel names it ("pid:[4026531836]"); empty where
// that can't be read (no /proc).
QByteArray own_pid_namespace() {
    char name[64] = {};
    const ssize_t length = ::readlink("/proc/self/ns/pid", name, sizeof name - 1);
    return length > 0 ? QByteArray(name, int(length)) : QByteArray();
}

qt_lock_look look_at(const QString& path) {
    qt_lock_look look;
    const small_file_look file = look_at_small_file(path);
    look.there = file.fd.valid() || file.error != ENOENT;
    if (!file.fd.valid())
        return look;
    look.state = file.state;
    if (!file.head.isEmpty())
        look.lines = file.head.split('\n');
    look.held_on_this_mount = ::flock(file.fd.get(), LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    return look;
}

QByteArray line(const qt_lock_look& look, int i) {
    return look.lines.value(i);
}

// The name of the program that runs as `pid` now, as Qt names it; empty where none does.
QString program_name(qint64 pid) {
    const QString executable = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
    return executable.isEmpty() ? QString() : QFileInfo(executable).fileName();
}

// Whether the process `pid` of this machine has a file of the name `name` open, through whichever
// mount; none where its open files can't be listed (another user's program).
std::optional<bool> has_open_file_named(qint64 pid, const QString& name) {
    const QByteArray fds = "/proc/" + QByteArray::number(pid) + "/fd";
    const std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(fds.constData()), ::closedir);
    if (!folder)
        return std::nullopt;
    const QString removed = QStringLiteral(" (deleted)");
    while (const dirent* entry = ::readdir(folder.get())) {
        QString target = QFileInfo(QFile::decodeName(fds + '/' + entry->d_name)).symLinkTarget();
        if (target.endsWith(removed))
            target.chop(removed.size());
        if (!target.isEmpty() && QFileInfo(target).fileName() == name)
            return true;
    }
    return false;
}

// Whether the process id in the lock is one of this PID namespace: the lock says so.
bool in_this_pid_namespace(const qt_lock_look& look) {
    const QByteArray own = own_pid_namespace();
    return !own.isEmpty() && line(look, 5) == own;
}

bool on_this_machine(const qt_lock_look& look) {
    const QByteArray host = line(look, 2);
    const QByteArray machine = line(look, 3);
    const QByteArray ours = QSysInfo::machineUniqueId();
    if (!machine.isEmpty() && !ours.isEmpty())
        return machine == ours;
    return host.isEmpty() || QString::fromUtf8(host) == QSysInfo::machineHostName();
}

// Whether Qt takes the lock at `path`, which no program holds on this mount, as stale, its age
// taken against `now`, the server's time. Or this process's own: it is inside no write of Qt's
// while it holds the claim every writer takes first, so one of its own is one that could not be
// removed. So is one whose program runs on this machine but has it open no more: Qt keeps its lock
// open for as long as it holds it, so that program let go of it, and only its removal failed (an
// SMB server refuses it while anyone has the file open, also for a moment after a close). Its
// process id is judged only where the lock names this PID namespace.
bool stale_by_qts_rules(const QString& path, const qt_lock_look& look, std::chrono::nanoseconds now) {
    bool ok = false;
    const qint64 pid = line(look, 0).toLongLong(&ok);
    // Qt reads no process id from an empty or cut lock, and then goes by its age alone.
    if (ok && look.lines.size() >= 3 && on_this_machine(look)) {
        const QByteArray boot = line(look, 4);
        if (!boot.isEmpty() && boot != QSysInfo::bootUniqueId())
            return true;
        if (in_this_pid_namespace(look)) {
            if (pid == QCoreApplication::applicationPid())
                return true;
            if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
                return true;
            const QString running = program_name(pid);
            if (!running.isEmpty() && running != QFileInfo(QString::fromUtf8(line(look, 1))).fileName())
                return true;
            if (!has_open_file_named(pid, QFileInfo(path).fileName()).value_or(true))
                return true;
        }
    }
    return look.state && surely_older_than(now, look.state->modified, qt_stale_time);
}

// Whether no program of this machine has the empty lock at `path` open, so none is making it
// (Qt keeps it open from its making on), where this machine can tell.
bool nobody_makes(const QString& path) {
    const file_descriptor fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    return fd.valid() && open_nowhere_else(fd.get());
}

}  // namespace

qt_lock_standing qt_lock_after_clearing(const QString& path, std::chrono::nanoseconds now) {
    const qt_lock_look look = look_at(path);
    if (!look.there)
        return qt_lock_standing::none;
    if (look.held_on_this_mount)
        return qt_lock_standing::held;
    if (stale_by_qts_rules(path, look, now) || (look.lines.isEmpty() && nobody_makes(path)))
        return remove_closed_file(path) ? qt_lock_standing::none : qt_lock_standing::held;
    return look.lines.isEmpty() ? qt_lock_standing::empty : qt_lock_standing::held;
}

void remove_own_qt_lock(const QString& path) {
    const qt_lock_look look = look_at(path);
    if (look.there && !look.held_on_this_mount && on_this_machine(look) && in_this_pid_namespace(look) &&
        line(look, 0) == QByteArray::number(QCoreApplication::applicationPid()))
        remove_closed_file(path);
}

own_qt_lock::own_qt_lock(const QString& path) : path_(path) {
    const QString program = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).fileName();
    const QByteArray name_space = own_pid_namespace();
    lines_ = QByteArray::number(QCoreApplication::applicationPid()) + '\n' + program.toUtf8() + '\n' +
             QSysInfo::machineHostName().toUtf8() + '\n' + QSysInfo::machineUniqueId() + '\n' + QSysInfo::bootUniqueId() +
             '\n' + (name_space.isEmpty() ? QByteArray() : name_space + '\n');
    file_descriptor fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!fd.valid()) {
        status_ = errno == EEXIST ? state::held_by_another : state::not_made;
        return;
    }
    flock_for_holder(fd.get());
    const ssize_t written = ::write(fd.get(), lines_.constData(), std::size_t(lines_.size()));
    if (written != lines_.size() || !push_to_server(fd.get())) {
        const int error = written < 0 ? errno : ENOSPC;
        fd.close();
        remove_closed_file(path);
        errno = error;
        return;
    }
    fd_ = std::move(fd);
    status_ = state::held;
}

own_qt_lock::~own_qt_lock() {
    if (status_ != state::held)
        return;
    // Closed first, as QLockFile lets go: an SMB server removes no file that anyone has open. Only
    // where it is still this one.
    fd_.close();
    if (look_at_small_file(path_).head == lines_)
        remove_closed_file(path_);
}

}  // namespace qv
