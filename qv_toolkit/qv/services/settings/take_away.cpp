#include <qv/services/settings/take_away.h>

#include <qv/services/settings/exclusive_claim.h>

#include <QFile>
#include <QRandomGenerator>
#include <QThread>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace qv {

namespace {

// Of the random part of a name of own.
constexpr int random_digits = 16;

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

// Renames `from` to `to`; where the server refuses because someone has it open (EBUSY through the
// same SMB mount, EACCES for a folder with a file open in it), calls `let_go` once (this program's
// own handle closed) and tries again for a moment, or, once this program let go of its own, for
// longer. Whether it was moved; errno says why not.
bool move_letting_go(const QString& from, const QString& to, const std::function<void()>& let_go) {
    const QByteArray source = native(from);
    const QByteArray target = native(to);
    bool let_go_yet = false;
    for (int look = 0;; ++look) {
        if (::rename(source.constData(), target.constData()) == 0)
            return true;
        if ((errno != EBUSY && errno != EACCES) || look >= (let_go_yet ? own_busy_retries : brief_busy_retries))
            return false;
        if (!let_go_yet && let_go) {
            let_go();
            let_go_yet = true;
            continue;
        }
        QThread::msleep(busy_retry_pause_ms);
    }
}

// Removes what was moved out of the way to `path`, a name of this program's own, trying again `looks`
// more times while the server says someone has it open.
bool remove(const QString& path, bool folder, int looks) {
    return folder ? remove_folder_with_token(path, looks) : remove_closed_file(path, looks);
}

// Moves `moved_to` back to `path` where nothing was made in its place meanwhile: whether it is
// back. A folder is renamed back, which fails where another stands there (every guard folder
// holds its token); a file is linked back, which fails where one stands, and its moved name
// removed (tried again `looks` more times). Where the file system makes no links (SMB), it is
// renamed back where nothing stands.
bool moved_back(const QString& moved_to, const QString& path, bool folder, int looks) {
    const QByteArray source = native(moved_to);
    const QByteArray target = native(path);
    if (folder)
        return ::rename(source.constData(), target.constData()) == 0;
    if (::link(source.constData(), target.constData()) == 0) {
        remove_closed_file(moved_to, looks);
        return true;
    }
    struct stat standing {};
    return errno != EEXIST && ::lstat(target.constData(), &standing) != 0 && errno == ENOENT &&
           ::rename(source.constData(), target.constData()) == 0;
}

// Puts `moved_to`, another's, back at `path`, where nothing was made in its place meanwhile; else
// removes it.
void put_back(const QString& moved_to, const QString& path, bool folder) {
    if (!moved_back(moved_to, path, folder, brief_busy_retries))
        remove(moved_to, folder, brief_busy_retries);
}

}  // namespace

QString random_name(const char* what) {
    char random[random_digits + 1];
    std::snprintf(random, sizeof random, "%016llx", static_cast<unsigned long long>(QRandomGenerator::system()->generate64()));
    return QLatin1String(what) + QLatin1Char('-') + QLatin1String(random);
}

QString name_of_own(const QString& path, const char* what) {
    return path + QLatin1Char('.') + random_name(what);
}

std::optional<QString> after_name_of_own(const QString& name, const QString& file_name, const char* what) {
    const QString start = file_name + QLatin1Char('.');
    if (!name.startsWith(start))
        return std::nullopt;
    const QString rest = name.mid(start.size());
    const int length = int(std::strlen(what)) + 1 + random_digits;
    if (!is_random_name(rest.left(length), what))
        return std::nullopt;
    return rest.mid(length);
}

bool is_random_name(const QString& name, const char* what) {
    const QString start = QLatin1String(what) + QLatin1Char('-');
    if (!name.startsWith(start) || name.size() != start.size() + random_digits)
        return false;
    for (int i = start.size(); i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    }
    return true;
}

bool remove_folder_with_token(const QString& path, int looks) {
    // A token the server keeps because someone has it open (SMB's EBUSY) is its holder's: the
    // folder stays, and errno says why.
    if (!remove_closed_file(path + QStringLiteral("/token"), looks) && errno == EBUSY)
        return false;
    // A token that a judge had open as it was removed stays for as long under a hidden name in the
    // folder, on a FUSE mount: a moment.
    for (int look = 0; !remove_closed_folder(path); ++look) {
        if (errno != ENOTEMPTY || look >= looks)
            return false;
        QThread::msleep(busy_retry_pause_ms);
    }
    return true;
}

taken_away take_away_if(const QString& path, bool folder, const std::function<bool(const QString& moved)>& the_one_judged,
                        const std::function<void()>& let_go) {
    const QString moved_to = name_of_own(path, "taken");
    // What this program lets go of is its own: once it did, only releases on their way hold it.
    const int looks = let_go ? own_busy_retries : brief_busy_retries;
    bool let_go_yet = false;
    const auto letting_go = [&] {
        if (let_go && !let_go_yet)
            let_go();
        let_go_yet = true;
    };
    if (!move_letting_go(path, moved_to, letting_go))
        return errno == ENOENT ? taken_away::not_there : taken_away::refused;
    if (!the_one_judged(moved_to)) {
        put_back(moved_to, path, folder);
        return taken_away::put_back;
    }
    // Let go before it is removed: a FUSE mount (sshfs) keeps a file removed while it is open
    // under a hidden name beside it, which no folder can be removed with.
    letting_go();
    if (remove(moved_to, folder, looks))
        return taken_away::removed;
    // It can't be removed (a folder with more in it): put back where nothing was made in its place
    // meanwhile, and said so.
    const int error = errno;
    moved_back(moved_to, path, folder, looks);
    errno = error;
    return taken_away::refused;
}

}  // namespace qv
