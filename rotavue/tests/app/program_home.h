#pragma once
// The folders of one run of the real program: settings, cache, runtime and temporary folder (where
// its socket "qv.rotavue.ipc" lies), the photographs and the web folder the exports go to, in a
// temporary folder removed with it; and the environment that points the program at them.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>

namespace app_test {

class program_folders {
public:
    program_folders() {
        for (const char* folder : {"config", "cache", "runtime", "tmp", "photos", "www"})
            QDir().mkpath(path(folder));
        QFile::setPermissions(path("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    QString path(const QString& name) const { return dir.filePath(name); }
    QString socket() const { return path("tmp/qv.rotavue.ipc"); }

    // The system's environment with the program's folders in place of the user's, offscreen.
    QProcessEnvironment environment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("XDG_CONFIG_HOME", path("config"));
        environment.insert("XDG_CACHE_HOME", path("cache"));
        environment.insert("XDG_RUNTIME_DIR", path("runtime"));
        environment.insert("TMPDIR", path("tmp"));
        return environment;
    }

private:
    QTemporaryDir dir;
};

// A memory figure of the running process `pid` (a line of /proc/PID/status: "VmHWM", "VmRSS",
// "RssAnon"), in MB; -1 when it can't be read.
inline long process_memory_mb(qint64 pid, const QByteArray& field) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray start = field + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(start))
            return line.mid(start.size()).trimmed().split(' ').value(0).toLong() / 1024;
    return -1;
}

// The most memory any process that the process `pid` runs (ExifTool, for the program) has held
// so far (VmHWM), in MB; -1 when it runs none.
inline long children_peak_memory_mb(qint64 pid) {
    long most = -1;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(tasks + "/" + task + "/children");
        if (!children.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& child : children.readAll().split(' '))
            if (!child.trimmed().isEmpty())
                most = std::max(most, process_memory_mb(child.trimmed().toLongLong(), "VmHWM"));
    }
    return most;
}

}  // namespace app_test
