#pragma once
// File systems mounted for one test, as root: an overlay of three folders (a container's root, a
// live system's), an ext4 in an image file on a loop device, made with the options given
// (`-I 128`: no fraction of a second in its times, as FAT and older disks keep them), a small
// disk in memory that a test fills up or makes read-only, and FUSE mounts: a folder mounted again
// by bindfs (read-only, as a share is mounted, or read-write) and a fuse-overlayfs (a rootless
// container's root). Each is unmounted when it goes. Where one can't be had (no root, no loop
// device, no FUSE, mounts refused in this sandbox), `why` says so, for the test's skip.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace app_test {

// Runs a system command; empty when it ended well, else what it said.
inline QString run_command(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return program + ": " + QString::fromLocal8Bit(process.readAll()).trimmed() + process.errorString();
    return {};
}

class mounted_folder {
public:
    mounted_folder(const mounted_folder&) = delete;
    mounted_folder& operator=(const mounted_folder&) = delete;
    ~mounted_folder() { unmount(); }

    const QString& path() const { return target_; }

    // An overlay at `target` of `lower` (read only below) with `upper` and `work` beside it.
    static std::unique_ptr<mounted_folder> overlay(const QString& lower, const QString& upper, const QString& work,
                                                   const QString& target, QString& why) {
        for (const QString& folder : {lower, upper, work, target})
            QDir().mkpath(folder);
        const QByteArray options = QFile::encodeName(QStringLiteral("lowerdir=%1,upperdir=%2,workdir=%3").arg(lower, upper, work));
        if (::mount("overlay", QFile::encodeName(target).constData(), "overlay", 0, options.constData()) != 0) {
            why = QStringLiteral("an overlay can't be mounted here: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
            return nullptr;
        }
        return std::unique_ptr<mounted_folder>(new mounted_folder(target, QString()));
    }

    // `source` mounted again at `target` by bindfs, read-only with `read_only`. Its FUSE server
    // serves the files of `source`: a program that writes them there, on the server's side, writes
    // them out of the sight of the kernel at `target`, which keeps their times and sizes for a
    // second (its attribute cache), as a share's client keeps them for seconds.
    static std::unique_ptr<mounted_folder> bindfs(const QString& source, const QString& target, bool read_only,
                                                  QString& why) {
        QStringList arguments;
        if (read_only)
            arguments << "-o" << "ro";
        return fuse_mount("bindfs", arguments << source << target, {source, target}, why);
    }

    // fuse-overlayfs at `target` of `lower` with `upper` and `work` beside it.
    static std::unique_ptr<mounted_folder> fuse_overlay(const QString& lower, const QString& upper, const QString& work,
                                                        const QString& target, QString& why) {
        const QString options = QStringLiteral("lowerdir=%1,upperdir=%2,workdir=%3").arg(lower, upper, work);
        return fuse_mount("fuse-overlayfs", {"-o", options, target}, {lower, upper, work, target}, why);
    }

    // A file system in memory (tmpfs) of 256 KiB at `target`: a small disk, to be filled up.
    static std::unique_ptr<mounted_folder> small_memory_disk(const QString& target, QString& why) {
        QDir().mkpath(target);
        if (::mount("tmpfs", QFile::encodeName(target).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                    "size=256k,mode=0755") != 0) {
            why = QStringLiteral("no disk can be mounted here (%1): mounting needs root, and some sandboxes refuse "
                                 "it even to root; CI runs as root and checks this case")
                      .arg(QString::fromLocal8Bit(std::strerror(errno)));
            return nullptr;
        }
        return std::unique_ptr<mounted_folder>(new mounted_folder(target, QString()));
    }

    // Fills what room is left with a file of its own; whether the disk is full then.
    bool fill() const {
        const int fd = ::open(QFile::encodeName(target_ + "/filler").constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        const QByteArray block(4096, '\0');
        while (::write(fd, block.constData(), std::size_t(block.size())) > 0) {
        }
        const bool full = errno == ENOSPC;
        ::close(fd);
        return full;
    }

    // Fills the disk as fill() does, then gives `bytes` of the filler back (a multiple of 4 KiB, the
    // pages the small disk counts in): a disk nearly full. Whether that went well.
    bool fill_leaving(qint64 bytes) const {
        if (!fill())
            return false;
        QFile filler(target_ + "/filler");
        return filler.size() >= bytes && filler.resize(filler.size() - bytes);
    }

    // The filler removed: the disk has its room again.
    bool remove_filler() const { return QFile::remove(target_ + "/filler"); }

    // Mounted again read-only, as a disk that fails while the program runs.
    bool make_read_only() const {
        return ::mount(nullptr, QFile::encodeName(target_).constData(), nullptr,
                       MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
    }

    // Mounted again writable, as a disk that was read-only for a while.
    bool make_writable() const {
        return ::mount(nullptr, QFile::encodeName(target_).constData(), nullptr, MS_REMOUNT | MS_NOSUID | MS_NODEV,
                       nullptr) == 0;
    }

    // A new ext4 of 32 MB in `image`, made with `mkfs_options`, mounted at `target`.
    static std::unique_ptr<mounted_folder> ext4_image(const QString& image, const QStringList& mkfs_options,
                                                      const QString& target, QString& why) {
        QFile file(image);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(32 << 20)) {
            why = "the image file can't be made";
            return nullptr;
        }
        file.close();
        why = run_command("mkfs.ext4", QStringList{"-q", "-F"} + mkfs_options + QStringList{image});
        if (!why.isEmpty())
            return nullptr;
        std::unique_ptr<mounted_folder> mounted(new mounted_folder(target, image));
        why = mounted->mount();
        return why.isEmpty() ? std::move(mounted) : nullptr;
    }

    // The image's file system changed while it is not mounted, by debugfs commands (its inodes'
    // fields), then mounted again. Empty when that went well.
    QString change_unmounted(const QStringList& debugfs_commands) {
        unmount();
        QString failed;
        QFile commands(image_ + ".debugfs");
        if (!commands.open(QIODevice::WriteOnly) || commands.write(debugfs_commands.join('\n').toUtf8() + '\n') < 0)
            failed = "the debugfs commands can't be written";
        commands.close();
        if (failed.isEmpty())
            failed = run_command("debugfs", {"-w", "-f", commands.fileName(), image_});
        const QString remounted = mount();
        return failed.isEmpty() ? remounted : failed;
    }

private:
    enum class kind { kernel, fuse };

    mounted_folder(QString target, QString image, kind how = kind::kernel)
        : target_(std::move(target)), image_(std::move(image)), kind_(how) {}

    // `program` (a FUSE server, which goes to the background once mounted) run with `arguments`
    // that mount it, the `folders` made first.
    static std::unique_ptr<mounted_folder> fuse_mount(const QString& program, const QStringList& arguments,
                                                      const QStringList& folders, QString& why) {
        if (::access("/dev/fuse", R_OK | W_OK) != 0) {
            why = QStringLiteral("FUSE can't be had here (/dev/fuse: %1): it needs the kernel's fuse and root")
                      .arg(QString::fromLocal8Bit(std::strerror(errno)));
            return nullptr;
        }
        for (const QString& folder : folders)
            QDir().mkpath(folder);
        const QString failed = run_command(program, arguments);
        if (!failed.isEmpty()) {
            why = QStringLiteral("a FUSE file system can't be mounted here: ") + failed;
            return nullptr;
        }
        return std::unique_ptr<mounted_folder>(new mounted_folder(folders.back(), QString(), kind::fuse));
    }

    QString mount() {
        QDir().mkpath(target_);
        const QString failed = run_command("mount", {"-o", "loop", image_, target_});
        mounted_ = failed.isEmpty();
        return failed.isEmpty() ? QString() : QStringLiteral("a loop device can't be mounted here: ") + failed;
    }

    void unmount() {
        // Written out and let go; detached at once where someone still has files of it open (the
        // program killed a moment ago).
        const QByteArray target = QFile::encodeName(target_);
        if (mounted_ && kind_ == kind::fuse && !run_command("fusermount3", {"-u", target_}).isEmpty())
            run_command("fusermount3", {"-u", "-z", target_});
        else if (mounted_ && kind_ == kind::kernel && ::umount2(target.constData(), 0) != 0)
            ::umount2(target.constData(), MNT_DETACH);
        mounted_ = false;
    }

    const QString target_;
    const QString image_;  // empty but for an ext4 image
    const kind kind_;
    bool mounted_ = true;  // but for an ext4 image, made mounted
};

}  // namespace app_test
