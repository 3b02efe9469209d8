// The export benchmark: a whole export of a series of large photographs (each scaled to the
// full-size and the preview box and saved with its profile and metadata, then the icons and the
// viewer), timed and its peak memory measured in a process of its own, against vipsthumbnail
// making the same files one photograph and one size at a time.
//
// Then how long an export of small photographs waits for files that other programs hold open for
// writing or keep changing: one export waits about as long in all as one file may; and how long a
// program that opens a large photograph for writing waits while the export reads it.
//
// Usage: export_benchmark [--photos N] [--runs N]
// The photographs are copies of one 6000 × 4000 JPEG made as the image benchmark makes its own.
#include "fixtures.h"
#include "measure.h"
#include "sample_photo.h"

#include "export/export_road.h"

#include <qv/image/allocator_tuning.h>
#include <qv/image/exiftool.h>
#include <qv/image/image_freeimage.h>
#include <qv/image/whole_version.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSize>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QSize photo_size(6000, 4000);
const QSize full_box(3000, 2000);
const QSize preview_box(1000, 667);

// A line of /proc/self/status in kB ("VmRSS", "VmHWM").
long status_kb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string wanted = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(wanted, 0) == 0)
            return std::stol(line.substr(wanted.size()));
    return -1;
}

class silent_host : public spin_export::export_host {
public:
    QString choose_folder(const QString&) override { return {}; }
    void notice(const QString&) override {}
    void busy() override {}
    void progress() override {}
    void store_setting(const QString&, const QVariant&) override {}
    QString update_counter(const QString&, const std::function<QVariant(const QVariant&)>&) override { return {}; }
    void folder_override_used() override {}
};

// In a process of its own: exports every photograph of <folder>/photos into <folder>/out and
// prints "seconds peak_kB baseline_kB written after_kB", the last what the process holds once the
// export has returned.
int export_child(const QString& folder) {
    spin_export::export_request request;
    {
        bench::quiet_stdout quiet;
        qv::exiftool::instance();  // started with the window in the application, so not timed
        for (const QFileInfo& photo : QDir(folder + "/photos").entryInfoList({"*.jpg"}, QDir::Files, QDir::Name))
            request.images.push_back({photo.absoluteFilePath(), {}});
    }
    spin_export::panel_fields& p = request.panel;
    p.images_horizontal = QString::number(request.images.size());
    p.images_vertical = p.starting_horizontal = p.starting_vertical = "1";
    p.output_width = QString::number(preview_box.width());
    p.output_height = QString::number(preview_box.height());
    p.output_full_width = QString::number(full_box.width());
    p.output_full_height = QString::number(full_box.height());
    p.button_distance = "20";
    p.as_speed = "4";
    p.as_delay = "0";
    p.export_name = "spin";
    p.show_plus_minus = p.show_play = p.show_left_right = p.show_fullscreen = p.show_drag_to_spin = true;
    request.export_folder_override = folder + "/out";
    silent_host host;
    const long baseline = status_kb("VmRSS");
    spin_export::export_outcome outcome;
    double seconds = 0;
    {
        bench::quiet_stdout quiet;
        seconds = bench::seconds_of([&] { outcome = spin_export::run_export(request, host); });
    }
    std::printf("%.6f %ld %ld %d %ld\n", seconds, status_kb("VmHWM"), baseline, outcome.images_written,
                status_kb("VmRSS"));
    if (!outcome.ok())
        std::fprintf(stderr, "export_benchmark: %s\n", qPrintable(outcome.summary()));
    return 0;
}

struct export_run {
    double seconds = -1;
    double peak_mb = 0;
    double baseline_mb = 0;
    int written = 0;
    double after_mb = 0;
};

// `forward_errors`: what the export names goes to the standard error output (else it is let go).
export_run run_export_child(const QString& program, const QString& folder, bool forward_errors = true) {
    QDir(folder + "/out").removeRecursively();
    QProcess child;
    if (forward_errors)
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    else
        child.setStandardErrorFile(QProcess::nullDevice());
    child.start(program, {"--export-child", folder});
    export_run run;
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        return run;
    const QStringList figures = QString::fromLatin1(child.readAllStandardOutput()).split(' ');
    if (figures.size() == 5) {
        run.seconds = figures[0].toDouble();
        run.peak_mb = figures[1].toDouble() / 1024;
        run.baseline_mb = figures[2].toDouble() / 1024;
        run.written = figures[3].toInt();
        run.after_mb = figures[4].toDouble() / 1024;
    }
    return run;
}

// Both sizes of every photograph, one vipsthumbnail process each; -1 when one failed.
double vips_series(const QString& vips, const QString& folder, int count) {
    const QString out = folder + "/vips";
    QDir(out).removeRecursively();
    QDir().mkpath(out);
    bool failed = false;
    const double seconds = bench::seconds_of([&] {
        for (int i = 0; i < count && !failed; ++i) {
            const QString photo = folder + QStringLiteral("/photos/%1.jpg").arg(i + 1, 3, 10, QLatin1Char('0'));
            for (const auto& [box, name] : {std::make_pair(full_box, QStringLiteral("full_0_%1.jpg[Q=85]")),
                                            std::make_pair(preview_box, QStringLiteral("0_%1.jpg[Q=85]"))}) {
                QProcess process;
                process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
                process.start(vips, {photo, "--size", QStringLiteral("%1x%2").arg(box.width()).arg(box.height()), "-o",
                                     out + "/" + name.arg(i)});
                failed = failed || !process.waitForFinished(-1) || process.exitCode() != 0;
            }
        }
    });
    return failed ? -1 : seconds;
}

// The photographs of <folder>/photos, each opened for writing while this lives; with
// `keep_changing`, each written over with its own bytes every few milliseconds, in turn.
class other_writer {
public:
    other_writer(const QString& folder, bool keep_changing) {
        for (const QFileInfo& photo : QDir(folder + "/photos").entryInfoList({"*.jpg"}, QDir::Files, QDir::Name)) {
            QFile file(photo.absoluteFilePath());
            bytes_.push_back(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
            fds_.push_back(::open(QFile::encodeName(photo.absoluteFilePath()).constData(), O_WRONLY | O_CLOEXEC));
        }
        if (keep_changing)
            thread_ = std::thread([this] {
                for (std::size_t i = 0; !stop_; i = (i + 1) % fds_.size()) {
                    if (::pwrite(fds_[i], bytes_[i].constData(), std::size_t(bytes_[i].size()), 0) < 0)
                        return;
                    std::this_thread::sleep_for(std::chrono::microseconds(500));
                }
            });
    }
    other_writer(const other_writer&) = delete;
    other_writer& operator=(const other_writer&) = delete;
    ~other_writer() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        for (const int fd : fds_)
            if (fd >= 0)
                ::close(fd);
    }

private:
    std::vector<QByteArray> bytes_;
    std::vector<int> fds_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Exports of `count` small photographs (copied as they are) at rest, written a moment before,
// held open for writing by another program, and kept changing by it: the time of each and the
// photographs it wrote.
void print_waits(const QString& program, const QString& folder, int count) {
    QDir().mkpath(folder + "/photos");
    const QString first = folder + "/photos/001.jpg";
    {
        bench::quiet_stdout quiet;
        if (!bench::write_sample_photo(first, 600, 400)) {
            std::fprintf(stderr, "export_benchmark: could not write %s\n", qPrintable(first));
            return;
        }
    }
    for (int i = 1; i < count; ++i)
        QFile::copy(first, folder + QStringLiteral("/photos/%1.jpg").arg(i + 1, 3, 10, QLatin1Char('0')));
    // As a tethering program writes them: each anew, in place.
    const auto rewrite_all = [&folder] {
        for (const QFileInfo& photo : QDir(folder + "/photos").entryInfoList({"*.jpg"}, QDir::Files)) {
            QFile file(photo.absoluteFilePath());
            const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            file.close();
            if (file.open(QIODevice::WriteOnly))
                file.write(bytes);
        }
    };
    std::printf("\nAn export of %d photographs of 600 x 400, copied as they are, while another program ...\n\n", count);
    const struct {
        const char* what;
        std::function<void()> before;
        std::function<export_run()> run;
    } cases[] = {
        {"... leaves them alone (at rest)", [] { std::this_thread::sleep_for(std::chrono::milliseconds(1100)); },
         [&] { return run_export_child(program, folder, false); }},
        {"... wrote them a moment before", [&] { rewrite_all(); }, [&] { return run_export_child(program, folder, false); }},
        {"... holds them open for writing", {},
         [&] {
             const other_writer holding(folder, false);
             return run_export_child(program, folder, false);
         }},
        {"... keeps changing them", {},
         [&] {
             const other_writer changing(folder, true);
             return run_export_child(program, folder, false);
         }},
    };
    for (const auto& c : cases) {
        if (c.before)
            c.before();
        const export_run run = c.run();
        if (run.seconds < 0)
            std::printf("%-52s%12s\n", c.what, "failed");
        else
            std::printf("%-52s%10.2f s  (%d of %d written)\n", c.what, run.seconds, run.written, count);
    }
}

// How long a program that opens a large photograph for writing waits while the export reads it
// (in memory, as a tmpfs holds it where there is one): the read gives its lease back after the
// megabyte it is at. Before, the writer waited for the whole read, which is timed too.
void print_writer_wait(const QString& folder) {
    constexpr qint64 size = qint64(1) << 30;
    const QString shm = QStringLiteral("/dev/shm");
    QTemporaryDir memory(QFileInfo(shm).isDir() && QFileInfo(shm).isWritable() ? shm + "/rotavue-XXXXXX"
                                                                                 : folder + "/large-XXXXXX");
    const QString path = memory.filePath("large.jpg");
    {
        QFile file(path);
        const QByteArray block(1 << 20, 'x');
        bool written = file.open(QIODevice::WriteOnly);
        for (qint64 at = 0; written && at < size; at += block.size())
            written = file.write(block) == block.size();
        if (!written || !file.flush()) {
            std::printf("\n%-52s%12s\n", "a writer's wait during a read of 1 GiB", "no room");
            return;
        }
    }
    struct stat status {};
    ::stat(QFile::encodeName(path).constData(), &status);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // at rest
    std::vector<double> whole_reads, waits;
    for (int run = 0; run < 5; ++run) {
        whole_reads.push_back(bench::seconds_of([&] { qv::read_whole_version(path); }));
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        std::thread reader([&] { qv::read_whole_version(path); });
        while (!fixtures::lease_listed(::getpid(), status.st_ino))
            std::this_thread::yield();
        int fd = -1;
        waits.push_back(bench::seconds_of([&] { fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC); }));
        if (fd >= 0)
            ::close(fd);
        reader.join();
    }
    std::printf("\nA program that opens a photograph of 1 GiB (%s) for writing while the export reads it ...\n\n",
                path.startsWith(shm) ? "in memory" : "on disk");
    std::printf("%-52s%10.0f ms\n", "... waited for the whole read before", bench::median(whole_reads) * 1000);
    std::printf("%-52s%10.1f ms\n", "... waits now", bench::median(waits) * 1000);
}

}  // namespace

int main(int argc, char** argv) {
    // As the application does: the heap keeps the blocks of full-size photographs.
    const bool heap_tuned = qv::tune_allocator_for_large_images();
    QCoreApplication app(argc, argv);
    qv::image_freeimage::init();
    const QStringList arguments = app.arguments();
    const auto value = [&](const char* name, int fallback) {
        return arguments.contains(name) ? arguments.value(arguments.indexOf(name) + 1).toInt() : fallback;
    };
    if (arguments.contains("--export-child"))
        return export_child(arguments.value(arguments.indexOf("--export-child") + 1));

    const int count = std::max(1, value("--photos", 36));
    const int runs = std::max(1, value("--runs", 3));
    QTemporaryDir scratch;
    const QString folder = scratch.path();
    QDir().mkpath(folder + "/photos");
    const QString first = folder + "/photos/001.jpg";
    std::printf("Making %d photographs of %d x %d ...\n", count, photo_size.width(), photo_size.height());
    std::fflush(stdout);
    {
        bench::quiet_stdout quiet;
        if (!bench::write_sample_photo(first, photo_size.width(), photo_size.height())) {
            std::fprintf(stderr, "export_benchmark: could not write %s\n", qPrintable(first));
            return 1;
        }
    }
    for (int i = 1; i < count; ++i)
        QFile::copy(first, folder + QStringLiteral("/photos/%1.jpg").arg(i + 1, 3, 10, QLatin1Char('0')));

    std::vector<double> ours, peaks, afters;
    export_run last;
    for (int i = 0; i < runs; ++i) {
        last = run_export_child(app.applicationFilePath(), folder);
        ours.push_back(last.seconds);
        peaks.push_back(last.peak_mb);
        afters.push_back(last.after_mb);
    }
    const bool ours_failed = std::any_of(ours.begin(), ours.end(), [](double s) { return s < 0; }) || last.written != count;

    const QString vips = QStandardPaths::findExecutable("vipsthumbnail");
    std::vector<double> theirs;
    for (int i = 0; i < runs && !vips.isEmpty(); ++i)
        theirs.push_back(vips_series(vips, folder, count));
    const bool theirs_failed = vips.isEmpty() || std::any_of(theirs.begin(), theirs.end(), [](double s) { return s < 0; });

    const double two_images_mb =
        (double(photo_size.width()) * photo_size.height() + double(full_box.width()) * full_box.height()) * 4 / 1048576;
    std::printf("\n%d photographs, %d files (%d x %d and %d x %d, JPEG q85 with profile and metadata); median of %d "
                "runs.\nThe export runs in a process of its own with ExifTool already started; vipsthumbnail as one "
                "process per file.\nHeap: %s\n\n",
                count, 2 * count, full_box.width(), full_box.height(), preview_box.width(), preview_box.height(), runs,
                heap_tuned ? "tuned for large images, as in the application" : "the allocator's defaults");
    if (ours_failed)
        std::printf("%-52s%12s\n", "whole export", "failed");
    else
        std::printf("%-52s%10.2f s  (%.3f s a photograph)\n", "whole export", bench::median(ours),
                    bench::median(ours) / count);
    if (theirs_failed)
        std::printf("%-52s%12s\n", "vipsthumbnail", vips.isEmpty() ? "not found" : "failed");
    else
        std::printf("%-52s%10.2f s  (%.3f s a photograph)\n", "vipsthumbnail, one photograph at a time",
                    bench::median(theirs), bench::median(theirs) / count);
    if (!ours_failed && !theirs_failed)
        std::printf("%-52s%10.2f\n", "ratio export / vipsthumbnail (target below 0.50)",
                    bench::median(ours) / bench::median(theirs));
    std::printf("%-52s%10.0f MB\n", "peak memory of the export's process", bench::median(peaks));
    std::printf("%-52s%10.0f MB\n", "  of which before the export", last.baseline_mb);
    std::printf("%-52s%10.0f MB\n", "memory held once the export has returned", bench::median(afters));
    std::printf("%-52s%10.0f MB\n", "  a photograph and its full size together", two_images_mb);
    print_waits(app.applicationFilePath(), folder + "/waits", count);
    print_writer_wait(folder);
    return ours_failed || theirs_failed ? 1 : 0;
}
