#pragma once
// The settings folder that the programs of a test share: on a served folder mounted once or more
// (share_mounts.h), as a home on a file server keeps it, or in a folder of this machine's disk. Its
// files as the server has them, and as each mount shows them to the programs.
#include "settings_program.h"
#include "share_mounts.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace app_test {

inline const QString settings_name = "Rotavue v2.conf";

// Where a test keeps the settings, for a table's row: this machine's disk (no kind), or a share
// mounted `mounts` times.
struct settings_place {
    const char* what;
    std::optional<served_share::kind> kind;
    int mounts;
};

inline void PrintTo(const settings_place& p, std::ostream* out) {
    *out << p.what;
}

// The place's kind, as a test's name ends.
inline std::string kind_name(const settings_place& p) {
    return !p.kind ? "disk" : *p.kind == served_share::kind::sshfs ? "sshfs" : "smb";
}

// The locks beside the settings file at `settings`, Rotavue's and Qt's, the file that reads the
// server's clock beside Rotavue's, what is moved out of the way or made whole beside them
// ("….taken-…", "….making-…"), and the line of those that wait for Rotavue's (the folder "….line",
// and tickets "….waiting-…" that earlier builds put beside it), as the server has them. (A program
// killed inside its save leaves the file it was writing under a name of its own beside them, which
// no save waits for.)
inline std::string locks_beside(const QString& settings) {
    QStringList locks;
    for (const QString& name : QDir(QFileInfo(settings).path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                                         QDir::NoDotAndDotDot))
        for (const char* end : {".lock", ".write-lock", ".guard", ".clock", ".line"})
            if (name.startsWith(settings_name) && (name.endsWith(end) || name.contains(".taken-") || name.contains(".making-") ||
                                                     name.contains(".waiting-")))
                locks << name;
    locks.removeDuplicates();
    return locks.join(", ").toStdString();
}

class settings_on_a_share {
public:
    // Served by `kind` and mounted `mounts` times (with `options`, as served_share::make takes them),
    // or (without a kind) the folder `served` itself; why not where it can't be (then null).
    static std::unique_ptr<settings_on_a_share> make(std::optional<served_share::kind> kind, int mounts,
                                                     const QString& served, QString& why,
                                                     const QStringList& options = {}) {
        if (!kind) {
            QDir().mkpath(served);
            return std::unique_ptr<settings_on_a_share>(new settings_on_a_share(nullptr, served));
        }
        std::unique_ptr<served_share> share = served_share::make(*kind, served, mounts, why, options);
        if (!share)
            return nullptr;
        return std::unique_ptr<settings_on_a_share>(new settings_on_a_share(std::move(share), served));
    }

    // The folder of the settings on the server's side, and the settings file there.
    QString served_folder() const { return served_ + "/config/Quorvane"; }
    QString served_settings() const { return served_folder() + "/" + settings_name; }
    // The settings file as mount `i` shows it.
    QString settings(int mount) const { return shown(mount) + "/config/Quorvane/" + settings_name; }

    bool write_settings(const QByteArray& bytes) const {
        return QDir().mkpath(served_folder()) && write_bytes(served_settings(), bytes);
    }

    // The configuration folder (XDG_CONFIG_HOME) of a program that keeps its settings on the share
    // through mount `i`.
    QString config_home(int mount) const { return shown(mount) + "/config"; }

    // The program keeps its settings on the share through mount `i`.
    void keep_settings_of(settings_program& program, int mount) const {
        program.environment_changes.insert("XDG_CONFIG_HOME", config_home(mount));
    }

    int export_counter() const { return QSettings(served_settings(), QSettings::IniFormat).value("rotavue_id", 0).toInt(); }

    std::string locks_left() const { return locks_beside(served_settings()); }

    // The share's mounts and server; none on this machine's disk.
    served_share* share() const { return share_.get(); }

private:
    settings_on_a_share(std::unique_ptr<served_share> share, QString served)
        : share_(std::move(share)), served_(std::move(served)) {}
    QString shown(int mount) const { return share_ ? share_->mount(mount) : served_; }

    std::unique_ptr<served_share> share_;
    QString served_;
};

// The settings of a test's programs, kept where its case says and holding the user's own.
class kept_settings {
protected:
    // `users` kept where `kind` says (none: this machine's disk), mounted `mounts` times; why the
    // test is skipped where they can't be (`settings` is null then).
    QString keep_settings(const QByteArray& users, std::optional<served_share::kind> kind, int mounts = 1) {
        QString why;
        settings = settings_on_a_share::make(kind, mounts, scratch.filePath("served"), why);
        if (settings && !settings->write_settings(users))
            ADD_FAILURE() << "the user's settings can't be written";
        return why;
    }

    QTemporaryDir scratch;
    std::unique_ptr<settings_on_a_share> settings;
};

}  // namespace app_test
