#pragma once
// The folders of one run of the real program: settings, cache, runtime and temporary folder (where
// its socket "qv.rotavue.ipc" lies), the photographs and the web folder the exports go to, in a
// temporary folder removed with it; and the environment that points the program at them.
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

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

}  // namespace app_test
