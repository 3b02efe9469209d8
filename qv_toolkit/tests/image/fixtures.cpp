/*
 * Builds fixtures for image-reading tests: files written through FreeImage, libjpeg, libtiff, zlib
 * and lcms2, and hand-assembled PNG, TIFF, JPEG and PDF bytes that claim huge sizes or carry
 * damaged data. It also probes Linux /proc to watch leases, blocked FIFO opens, bytes read and
 * memory use. Most generators return a byte vector; the ones that go through libtiff or FreeImage
 * write into a scratch folder and read the file back. another_programs_lease forks a child that
 * holds a file lease until the object is destroyed. waited_for_a_writer runs work on a thread
 * while unblocking any thread stuck opening a FIFO.
 */
#include "fixtures.h"

#include <qv/image/icc_profile.h>
#include <qv/image/read_lease.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <jpeglib.h>
#include <tiffio.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <thread>

#include <fcntl.h>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace fixtures {

// Throws at once when the folder member is not valid, so a test fails at setup rather than on its
// first write into a folder that isn't there.
scratch::scratch() {
    if (!dir_.isValid())
        throw std::runtime_error("no temporary folder");
}

// Joins the name to the scratch folder's path; the file need not exist yet.
QString scratch::path(const QString& name) const {
    return dir_.filePath(name);
}

// Writes the whole vector or throws: a failed open and a short write both raise runtime_error
// naming the path, so a fixture is never left silently truncated.
void write_file(const QString& path, const bytes& data) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(reinterpret_cast<const char*>(data.data()), qint64(data.size())) != qint64(data.size()))
        throw std::runtime_error("can't write " + path.toStdString());
}

// The text's characters go out byte for byte, with no conversion of line ends or encoding.
void write_file(const QString& path, const std::string& text) {
    write_file(path, bytes(text.begin(), text.end()));
}

// Returns an empty vector when the file cannot be opened, which a caller cannot tell from an empty
// file; a missing file reads as zero bytes.
bytes read_file(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    return bytes(data.begin(), data.end());
}

// Runs the program to its end and hands back its standard output. A failed start, a crash or a
// non-zero exit records a non-fatal test failure with the command line and the program's standard
// error, and yields nullopt, so the calling test goes on to its own checks.
std::optional<QByteArray> tool_output(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    // No bound of its own: a tool that goes on is only slow on a busy machine (ImageMagick took over
    // two minutes for a picture of a camera's size beside disk and memory workers); the test's
    // timeout ends one that hangs.
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " " << arguments.join(' ').toStdString() << ": "
                      << process.readAllStandardError().toStdString();
        return std::nullopt;
    }
    return process.readAllStandardOutput();
}

// Creates a named pipe readable and writable by the owner only; false when mkfifo fails, for
// instance because the path already exists.
bool make_fifo(const QString& path) {
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

// Tells whether read leases can be taken in this folder by trying one on a small probe file, so
// tests that need leases can skip where the file system or kernel refuses them.
bool read_leases_taken_in(const QString& folder) {
    const QString probe = QDir(folder).filePath(".lease-probe");
    write_file(probe, std::string("probe"));
    // The descriptor is closed before the probe is removed, and closing it gives any lease back.
    const int fd = ::open(QFile::encodeName(probe).constData(), O_RDONLY | O_CLOEXEC);
    // A failed open counts as no lease, and only an outcome of held counts as taken.
    const bool taken = fd >= 0 && qv::read_lease(fd, true).taken() == qv::read_lease::outcome::held;
    if (fd >= 0)
        ::close(fd);
    QFile::remove(probe);
    return taken;
}

// Scans /proc/locks for a lease line naming this process and inode. The pid is matched with a
// space on each side and the inode after a colon and before a space, so pid 12 does not match 123
// and inode 45 does not match 145. With `breaking` the line must also show BREAKING, the state of
// a lease whose holder has been told to give it up.
bool lease_listed(long long pid, unsigned long long inode, bool breaking) {
    const std::string holder = " " + std::to_string(pid) + " ";
    const std::string file = ":" + std::to_string(inode) + " ";
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);)
        if (line.find("LEASE") != std::string::npos && line.find(holder) != std::string::npos &&
            line.find(file) != std::string::npos && (!breaking || line.find("BREAKING") != std::string::npos))
            return true;
    return false;
}

// Forks a child that opens the file and takes a write lease on it, answering the parent over a
// pipe whether the lease was granted. The constructor blocks until that answer arrives, so held_
// is settled when it returns.
another_programs_lease::another_programs_lease(const QString& path, given_back when,
                                               std::chrono::milliseconds after_break) {
    // ready[0] is read by the parent and ready[1] written by the child; a failed pipe leaves no
    // child and no lease.
    int ready[2];
    if (::pipe(ready) != 0)
        return;
    const QByteArray native = QFile::encodeName(path);
    holder_ = ::fork();
    if (holder_ == 0) {
        // Only system calls from here: this is a copy of a threaded process.
        sigset_t told;
        // SIGUSR1 is blocked before the lease is taken so that the break notice, which F_SETSIG
        // routes to SIGUSR1, stays pending for sigwaitinfo instead of ending the child through the
        // signal's default action.
        sigemptyset(&told);
        sigaddset(&told, SIGUSR1);
        ::sigprocmask(SIG_BLOCK, &told, nullptr);
        // Opened here, in the child, so the lease belongs to the child's descriptor and ends when
        // the child dies.
        const int fd = ::open(native.constData(), O_RDONLY);
        // Granted only while no one else has the file open: a reader may still be at it.
        bool leased = fd >= 0 && ::fcntl(fd, F_SETSIG, SIGUSR1) == 0;
        // Retries every 10 ms while the kernel answers EAGAIN; after 500 failed tries, about five
        // seconds, or on any other error, the child reports no lease.
        for (int tries = 0; leased && ::fcntl(fd, F_SETLEASE, F_WRLCK) != 0; ++tries) {
            const timespec moment{0, 10000000L};
            leased = tries < 500 && errno == EAGAIN && ::nanosleep(&moment, nullptr) == 0;
        }
        // The answer is written whether or not the lease was taken, so the parent's read does not
        // wait on a child that failed.
        const char answer = leased ? 'y' : 'n';
        (void)!::write(ready[1], &answer, 1);
        // With after_break the child waits for the kernel's break notice, keeps the lease for
        // after_break longer, then releases it; otherwise it keeps the lease until it is killed.
        // 200 ms becomes 200000000 ns, and tv_nsec must stay below one second, so after_break must
        // stay below 1000 ms.
        if (leased && when == given_back::after_break && ::sigwaitinfo(&told, nullptr) == SIGUSR1) {
            const timespec pause{0, long(after_break.count()) * 1000000L};
            ::nanosleep(&pause, nullptr);
            ::fcntl(fd, F_SETLEASE, F_UNLCK);
        }
        // The child never leaves this loop, so it never returns into its copy of the test and runs
        // none of its destructors; only the owner's SIGKILL ends it.
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char answer = 'n';
    // A failed fork, which leaves holder_ negative, or a child that dies reads as no lease. The
    // parent closed its own write end first, so read returns at end of file if the child exits
    // without answering.
    held_ = holder_ > 0 && ::read(ready[0], &answer, 1) == 1 && answer == 'y';
    ::close(ready[0]);
}

// Kills and reaps the child, which closes its descriptor and so ends the lease; a test that needs
// the lease gone earlier has to end this object first.
another_programs_lease::~another_programs_lease() {
    if (holder_ > 0) {
        ::kill(holder_, SIGKILL);
        ::waitpid(holder_, nullptr, 0);
    }
}

namespace {

// The processes whose threads may open the FIFO: this one and its children.
QStringList this_process_and_its_children() {
    // Only direct children are found: every /proc entry whose stat line names this process as
    // parent. A grandchild is left out, and entries without a readable stat line are skipped.
    const QString self = QString::number(::getpid());
    QStringList processes{self};
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        std::ifstream stat(("/proc/" + entry + "/stat").toStdString());
        std::string line;
        if (!std::getline(stat, line))
            continue;
        // "pid (name) state ppid ...": the name may hold spaces, so count from its closing bracket.
        const std::size_t name_end = line.rfind(')');
        if (name_end == std::string::npos)
            continue;
        char state = 0;
        long parent = 0;
        // After the bracket come the state letter and the parent pid: "812 (my tool) S 700 ..."
        // gives state S and parent 700, and the entry counts when 700 is this process.
        if (std::sscanf(line.c_str() + name_end + 1, " %c %ld", &state, &parent) == 2 && QString::number(parent) == self)
            processes << entry;
    }
    return processes;
}

// Looks through every thread of this process and its children for one whose wait channel is
// wait_for_partner, the kernel function in which an open of a FIFO sleeps until the other end is
// opened.
bool some_thread_waits_for_a_fifo_writer() {
    for (const QString& process : this_process_and_its_children()) {
        const QString tasks = "/proc/" + process + "/task";
        for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            std::ifstream channel((tasks + "/" + task + "/wchan").toStdString());
            std::string name;
            if (std::getline(channel, name) && name == "wait_for_partner")
                return true;
        }
    }
    return false;
}

}  // namespace

// Runs `road` on a thread and, every 10 ms until it finishes, checks whether some thread sits
// blocked opening a FIFO. If one does, it opens `fifo` for writing and closes it again at once,
// which lets a blocked reader's open complete and its reads see end of file. Returns whether such
// a wait was ever seen.
bool waited_for_a_writer(const QString& fifo, const std::function<void()>& road) {
    std::atomic<bool> done{false};
    std::thread runner([&] {
        road();
        done = true;
    });
    bool waited = false;
    while (!done) {
        if (some_thread_waits_for_a_fifo_writer()) {
            waited = true;
            // O_NONBLOCK keeps this open from hanging: with no reader on the FIFO it fails with
            // ENXIO instead, and the loop tries again on the next round.
            const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0)
                ::close(writer);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // `road` runs on the thread by reference, and an exception escaping it would call
    // std::terminate, so it must not throw.
    runner.join();
    return waited;
}

// Sets both the access and the modification time to `seconds` before now, in whole seconds,
// following a symbolic link; true on success.
bool date_back(const QString& path, int seconds) {
    const timespec then{::time(nullptr) - seconds, 0};
    const timespec times[2] = {then, then};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

// True when the process's state letter is T, stopped by a signal; a missing process gives an empty
// line and so false.
bool process_stopped(long long pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    const std::string line((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The state follows the program's name, which is in parentheses and may hold any character.
    const std::size_t name_end = line.rfind(')');
    return name_end != std::string::npos && line.compare(name_end + 1, 3, " T ") == 0;
}

long long bytes_read_by_process(long long pid) {
    // A negative pid reads this process's own counters. rchar counts every byte handed back by
    // read-family calls, page-cache hits included, so it measures what the process asked for
    // rather than what the disk delivered; -1 when the file or line is missing.
    std::ifstream io(pid < 0 ? std::string("/proc/self/io") : "/proc/" + std::to_string(pid) + "/io");
    for (std::string line; std::getline(io, line);)
        if (line.rfind("rchar:", 0) == 0)
            return std::stoll(line.substr(6));
    return -1;
}

namespace {

// Reads one field of this process's status, given there in kB, and returns it in whole mebibytes,
// rounded down: "VmRSS: 153600 kB" gives 150; -1 when the field is absent.
long status_megabytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field + ":", 0) == 0)
            return std::stol(line.substr(field.size() + 1)) / 1024;
    return -1;
}

}  // namespace

long resident_megabytes() {
    return status_megabytes("VmRSS");
}

// Resets the peak resident size to the current one, runs the work, and returns the peak reached
// meanwhile. The figure is the whole process's peak, so memory held before the call is included;
// only earlier, higher peaks are forgotten.
long peak_megabytes_during(const std::function<void()>& work) {
    // 5: the peak resident size starts again from what the process holds now.
    std::ofstream("/proc/self/clear_refs") << "5";
    work();
    return status_megabytes("VmHWM");
}

bytes profile_bytes(cmsHPROFILE profile) {
    return qv::profile_to_bytes(profile);
}

bytes srgb_profile_bytes() {
    return profile_bytes(qv::make_srgb_profile().get());
}

bytes adobe_rgb_profile_bytes() {
    const QByteArray data = qv::adobe_rgb_profile_bytes();
    return bytes(data.begin(), data.end());
}

// Builds an RGB profile with a D65 white point, fixed primaries and a gamma 1.8 curve on each
// channel. It then overwrites header bytes 68 to 71, the ICC header's illuminant X field, with
// `illuminant_x` in big-endian order, leaving the illuminant's Y and Z as lcms wrote them.
bytes rgb_profile_with_illuminant_x(std::int32_t illuminant_x) {
    cmsCIExyY d65;
    // 6504 K is the temperature lcms turns into the D65 chromaticity.
    cmsWhitePointFromTemp(&d65, 6504);
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 1.8);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    const qv::lcms_profile profile(cmsCreateRGBProfile(&d65, &primaries, curves));
    cmsFreeToneCurve(gamma);
    bytes data = profile_bytes(profile.get());
    // The cast keeps the bit pattern of a negative value, so -65536 is written as FF FF 00 00.
    const auto x = static_cast<std::uint32_t>(illuminant_x);
    data.at(68) = static_cast<unsigned char>(x >> 24);
    data.at(69) = static_cast<unsigned char>(x >> 16);
    data.at(70) = static_cast<unsigned char>(x >> 8);
    data.at(71) = static_cast<unsigned char>(x);
    return data;
}

// A grey profile on the D50 white point with one gamma curve. The version is set after creation,
// so the serialised bytes carry the requested version.
bytes grey_profile_bytes(double gamma, double version) {
    cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
    const qv::lcms_profile profile(cmsCreateGrayProfile(cmsD50_xyY(), curve));
    cmsFreeToneCurve(curve);
    cmsSetProfileVersion(profile.get(), version);
    return profile_bytes(profile.get());
}

namespace {

// CMYK ink to Lab: the plain complement seen through sRGB, on darker, yellowish paper.
cmsInt32Number tinted_cmyk_sampler(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) {
    // Ink values run 0 to 65535, and each colour is the complement of its ink darkened by black.
    // With no ink at all the RGB is 1, 1, 1, which the sRGB-to-Lab transform makes L 100. That L
    // becomes 85 here, and b is pushed 25 towards yellow, capped at 127.
    const double k = in[3] / 65535.0;
    const double rgb[3] = {(1 - in[0] / 65535.0) * (1 - k), (1 - in[1] / 65535.0) * (1 - k),
                           (1 - in[2] / 65535.0) * (1 - k)};
    cmsCIELab lab;
    // cargo is the transform made in tinted_cmyk_profile_bytes: sRGB doubles in, Lab doubles out.
    cmsDoTransform(static_cast<cmsHTRANSFORM>(cargo), rgb, &lab, 1);
    lab.L *= 0.85;
    lab.b = std::min(lab.b + 25.0, 127.0);
    cmsFloat2LabEncoded(out, &lab);
    return TRUE;
}

}  // namespace

// Builds a v4 CMYK output profile whose only colour table is AToB0, sampled from
// tinted_cmyk_sampler on 5 nodes per ink, 5^4 = 625 nodes in all. It also carries a description
// and a D50 media white point.
bytes tinted_cmyk_profile_bytes() {
    const qv::lcms_profile srgb = qv::make_srgb_profile();
    const qv::lcms_profile lab_profile(cmsCreateLab4Profile(nullptr));
    // The transform goes to the sampler as its cargo, so it has to live until the sampling below
    // is done.
    const qv::lcms_transform to_lab(cmsCreateTransform(srgb.get(), TYPE_RGB_DBL, lab_profile.get(), TYPE_Lab_DBL,
                                                        INTENT_RELATIVE_COLORIMETRIC, 0));
    const qv::lcms_profile profile(cmsCreateProfilePlaceholder(nullptr));
    cmsSetProfileVersion(profile.get(), 4.3);
    cmsSetDeviceClass(profile.get(), cmsSigOutputClass);
    cmsSetColorSpace(profile.get(), cmsSigCmykData);
    cmsSetPCS(profile.get(), cmsSigLabData);

    cmsPipeline* a_to_b = cmsPipelineAlloc(nullptr, 4, 3);
    cmsStage* clut = cmsStageAllocCLut16bit(nullptr, 5, 4, 3, nullptr);
    // Sampling calls tinted_cmyk_sampler once per node with that node's ink values and stores each
    // returned Lab in the table.
    cmsStageSampleCLut16bit(clut, tinted_cmyk_sampler, to_lab.get(), 0);
    // The v4 LutAToB form: identity A curves, the table, identity B curves.
    cmsPipelineInsertStage(a_to_b, cmsAT_END, cmsStageAllocToneCurves(nullptr, 4, nullptr));
    cmsPipelineInsertStage(a_to_b, cmsAT_END, clut);
    cmsPipelineInsertStage(a_to_b, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
    cmsWriteTag(profile.get(), cmsSigAToB0Tag, a_to_b);
    cmsPipelineFree(a_to_b);

    cmsMLU* description = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(description, "en", "US", "Tinted CMYK test");
    cmsWriteTag(profile.get(), cmsSigProfileDescriptionTag, description);
    cmsMLUfree(description);
    cmsWriteTag(profile.get(), cmsSigMediaWhitePointTag, cmsD50_XYZ());
    return profile_bytes(profile.get());
}

namespace {

// A table's node through a transform of 16-bit values to Lab, or of Lab to 16-bit values.
cmsInt32Number to_lab_sampler(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) {
    // `in` holds the node's three 16-bit channel values, fed straight to a TYPE_RGB_16 transform;
    // the Lab result is packed into the table's 16-bit Lab encoding.
    cmsCIELab lab;
    cmsDoTransform(static_cast<cmsHTRANSFORM>(cargo), in, &lab, 1);
    cmsFloat2LabEncoded(out, &lab);
    return TRUE;
}
cmsInt32Number from_lab_sampler(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) {
    // The reverse: the node's encoded Lab is unpacked to doubles and turned into three 16-bit
    // channel values written straight into the table's outputs.
    cmsCIELab lab;
    cmsLabEncoded2Float(&lab, in);
    cmsDoTransform(static_cast<cmsHTRANSFORM>(cargo), &lab, out, 1);
    return TRUE;
}

// The v4 LutAToB or LutBToA form of one table of `grid` nodes a side: identity curves around it.
void write_table(cmsHPROFILE profile, cmsTagSignature tag, int grid, cmsSAMPLER16 sampler, cmsHTRANSFORM transform) {
    cmsPipeline* pipeline = cmsPipelineAlloc(nullptr, 3, 3);
    cmsStage* clut = cmsStageAllocCLut16bit(nullptr, cmsUInt32Number(grid), 3, 3, nullptr);
    cmsStageSampleCLut16bit(clut, sampler, transform, 0);
    cmsPipelineInsertStage(pipeline, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
    cmsPipelineInsertStage(pipeline, cmsAT_END, clut);
    cmsPipelineInsertStage(pipeline, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
    cmsWriteTag(profile, tag, pipeline);
    cmsPipelineFree(pipeline);
}

}  // namespace

// Rebuilds the adobe_rgb_profile_bytes profile as a v4 display profile made only of tables. All
// three AToB intents are sampled at `grid` nodes a side from its RGB-to-Lab transform, and all
// three BToA intents at 33 nodes from its Lab-to-RGB transform, so only the device-to-Lab
// direction varies with `grid`.
bytes lut_rgb_profile_bytes(int grid) {
    const bytes adobe_bytes = adobe_rgb_profile_bytes();
    const qv::lcms_profile adobe(cmsOpenProfileFromMem(adobe_bytes.data(), cmsUInt32Number(adobe_bytes.size())));
    const qv::lcms_profile lab_profile(cmsCreateLab4Profile(nullptr));
    const qv::lcms_transform to_lab(cmsCreateTransform(adobe.get(), TYPE_RGB_16, lab_profile.get(), TYPE_Lab_DBL,
                                                        INTENT_RELATIVE_COLORIMETRIC, 0));
    const qv::lcms_transform from_lab(cmsCreateTransform(lab_profile.get(), TYPE_Lab_DBL, adobe.get(), TYPE_RGB_16,
                                                          INTENT_RELATIVE_COLORIMETRIC, 0));
    const qv::lcms_profile profile(cmsCreateProfilePlaceholder(nullptr));
    cmsSetProfileVersion(profile.get(), 4.3);
    cmsSetDeviceClass(profile.get(), cmsSigDisplayClass);
    cmsSetColorSpace(profile.get(), cmsSigRgbData);
    cmsSetPCS(profile.get(), cmsSigLabData);
    for (const cmsTagSignature tag : {cmsSigAToB0Tag, cmsSigAToB1Tag, cmsSigAToB2Tag})
        write_table(profile.get(), tag, grid, to_lab_sampler, to_lab.get());
    for (const cmsTagSignature tag : {cmsSigBToA0Tag, cmsSigBToA1Tag, cmsSigBToA2Tag})
        write_table(profile.get(), tag, 33, from_lab_sampler, from_lab.get());
    cmsMLU* description = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(description, "en", "US", "Adobe RGB in tables");
    cmsWriteTag(profile.get(), cmsSigProfileDescriptionTag, description);
    cmsMLUfree(description);
    cmsWriteTag(profile.get(), cmsSigMediaWhitePointTag, cmsD50_XYZ());
    return profile_bytes(profile.get());
}

// Allocates a 24-bit FreeImage bitmap and fills it from `rgb`, which returns 0xRRGGBB: 0x336699
// gives red 0x33, green 0x66 and blue 0x99, and the FI_RGBA offsets place them in FreeImage's byte
// order. Scanline y is FreeImage's row y counted from the bottom, which save turns round.
qv::freeimage_bitmap rgb24(int width, int height, const std::function<std::uint32_t(int, int)>& rgb) {
    qv::freeimage_bitmap dib(FreeImage_Allocate(width, height, 24));
    for (int y = 0; y < height; ++y) {
        BYTE* line = FreeImage_GetScanLine(dib.get(), y);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = rgb(x, y);
            line[3 * x + FI_RGBA_RED] = static_cast<BYTE>(c >> 16);
            line[3 * x + FI_RGBA_GREEN] = static_cast<BYTE>(c >> 8);
            line[3 * x + FI_RGBA_BLUE] = static_cast<BYTE>(c);
        }
    }
    return dib;
}

void attach_profile(FIBITMAP* dib, const bytes& profile) {
    FreeImage_CreateICCProfile(dib, const_cast<unsigned char*>(profile.data()), long(profile.size()));
}

// Writes the bitmap in format `fif`, throwing when FreeImage reports failure. The flip before the
// save makes row y of rgb24's function the y-th row from the top of the file. The flip after it
// leaves the caller's bitmap as it was, also when the save fails.
void save(FIBITMAP* dib, FREE_IMAGE_FORMAT fif, const QString& path, int flags) {
#ifdef __SANITIZE_ADDRESS__
    // FreeImage 3.18's Photoshop writer leaks a buffer of each file it writes; the program writes
    // none, the tests write their fixtures with it.
    std::unique_ptr<__lsan::ScopedDisabler> writer_leaks;
    // The leak checker is muted only for PSD files and only until this function returns, when the
    // disabler is destroyed.
    if (fif == FIF_PSD)
        writer_leaks = std::make_unique<__lsan::ScopedDisabler>();
#endif
    FreeImage_FlipVertical(dib);
    const bool saved = FreeImage_Save(fif, dib, path.toUtf8().constData(), flags);
    FreeImage_FlipVertical(dib);
    if (!saved)
        throw std::runtime_error("FreeImage could not write " + path.toStdString());
}

// Builds the 300 × 200 picture once and keeps it both as a bitmap and as photo.png, the input that
// by_imagemagick converts.
photograph_files::photograph_files()
    : photo_(rgb24(300, 200, [](int x, int y) { return std::uint32_t(x * 977 + y * 131); })) {
    save(photo_.get(), FIF_PNG, files_.path("photo.png"));
}

// Saves `dib` to the same scratch name each time and reads it back, so each call overwrites the
// file of the one before; a failed save throws from save.
bytes photograph_files::by_freeimage(FIBITMAP* dib, FREE_IMAGE_FORMAT fif, int flags) const {
    save(dib, fif, files_.path("saved"), flags);
    return read_file(files_.path("saved"));
}

// Appends the output path to the last argument, so `arguments` must not be empty, and its last
// entry is whatever must stand right before the path; convert gets photo.png as its first
// argument. A failed conversion records a test failure through tool_output, and the bytes are
// whatever the converted file then holds, empty when there is none.
bytes photograph_files::by_imagemagick(QStringList arguments) const {
    arguments.back() += files_.path("converted");
    tool_output("convert", QStringList{files_.path("photo.png")} + arguments);
    return read_file(files_.path("converted"));
}

// Writes a CMYK JPEG at quality 100 with libjpeg, one row at a time from `ink`, embedding `icc`
// when it is not empty.
void write_cmyk_jpeg(const QString& path, int width, int height,
                     const std::function<std::array<std::uint8_t, 4>(int, int)>& ink, const bytes& icc) {
    FILE* file = std::fopen(path.toUtf8().constData(), "wb");
    if (!file)
        throw std::runtime_error("can't write " + path.toStdString());
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    // The profile has to follow jpeg_start_compress, which writes the stream's first markers, and
    // come before the first scanline.
    if (!icc.empty())
        jpeg_write_icc_profile(&info, icc.data(), unsigned(icc.size()));
    // `ink` gives ink amounts; the file stores 255 minus each, so no ink (0) is written as 255 and
    // full ink (255) as 0.
    std::vector<JSAMPLE> row(std::size_t(width) * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto values = ink(x, y);
            for (int c = 0; c < 4; ++c)
                row[std::size_t(x) * 4 + std::size_t(c)] = JSAMPLE(255 - values[std::size_t(c)]);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
}

// Writes an uncompressed CMYK TIFF with one unassociated alpha sample, every pixel the same: cyan
// and black 0; magenta, yellow and alpha at their maximum. Each sample takes bits / 8 bytes, so at
// 16 bits each set sample is FF FF, that is 65535.
void write_cmyk_alpha_tiff(const QString& path, int width, int height, int bits) {
    TIFF* tif = TIFFOpen(path.toUtf8().constData(), "w");
    if (!tif)
        throw std::runtime_error("can't write " + path.toStdString());
    const std::uint16_t unassociated_alpha = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, std::uint32_t(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, std::uint32_t(height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, std::uint16_t(bits));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, std::uint16_t(5));
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &unassociated_alpha);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
    TIFFSetField(tif, TIFFTAG_INKSET, INKSET_CMYK);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, std::uint32_t(height));
    // Magenta and yellow ink, opaque.
    std::vector<unsigned char> row(std::size_t(width) * 5 * std::size_t(bits / 8), 0);
    // x walks the samples of a row, five per pixel: positions 1, 2 and 4 of each five are magenta,
    // yellow and alpha.
    for (std::size_t x = 0; x < std::size_t(width) * 5; ++x)
        if (x % 5 == 1 || x % 5 == 2 || x % 5 == 4)
            for (std::size_t b = 0; b < std::size_t(bits / 8); ++b)
                row[x * std::size_t(bits / 8) + b] = 0xFF;
    for (int y = 0; y < height; ++y)
        TIFFWriteScanline(tif, row.data(), std::uint32_t(y), 0);
    TIFFClose(tif);
}

namespace {

// Most significant byte first, as PNG lengths and CRCs and the zlib trailer need: 13 goes out as
// 00 00 00 0D.
void put_big_endian_32(bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(value >> shift));
}

// Appends one PNG chunk: the data length, then the 4-byte type and the data, then a CRC-32
// computed over type and data but not the length. `type` must point at four characters.
void put_png_chunk(bytes& out, const char* type, const bytes& data) {
    put_big_endian_32(out, std::uint32_t(data.size()));
    bytes typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    out.insert(out.end(), typed.begin(), typed.end());
    put_big_endian_32(out, std::uint32_t(crc32(0, typed.data(), uInt(typed.size()))));
}

// Starts a PNG with the 8-byte signature and an IHDR chunk of 13 data bytes: width, height, bit
// depth, colour type, then compression, filter and interlace methods. That is 33 bytes in all, and
// the caller adds the rest.
bytes png_start(std::uint32_t width, std::uint32_t height, std::uint8_t colour_type, std::uint8_t bits = 8,
                bool interlaced = false) {
    bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    bytes header;
    put_big_endian_32(header, width);
    put_big_endian_32(header, height);
    header.insert(header.end(), {bits, colour_type, 0, 0, std::uint8_t(interlaced ? 1 : 0)});
    put_png_chunk(png, "IHDR", header);
    return png;
}

// zlib-format compression at level 9 into a buffer sized by compressBound, then trimmed to the
// real length; throws when zlib fails.
bytes deflated(const bytes& data) {
    uLongf size = compressBound(uLong(data.size()));
    bytes out(size);
    if (compress2(out.data(), &size, data.data(), uLong(data.size()), 9) != Z_OK)
        throw std::runtime_error("zlib could not compress");
    out.resize(size);
    return out;
}

// Little-endian TIFF values.
void put_16(bytes& out, std::uint16_t value) {
    out.push_back(static_cast<unsigned char>(value));
    out.push_back(static_cast<unsigned char>(value >> 8));
}
void put_32(bytes& out, std::uint32_t value) {
    put_16(out, std::uint16_t(value));
    put_16(out, std::uint16_t(value >> 16));
}

}  // namespace

// Builds a PNG whose chunk after the header declares `claimed` bytes of data under `type` but is
// cut short. Only the keyword Comment and its terminating zero follow, then 'x' padding up to
// `file_size`, with no CRC and no IEND. Before padding the file is 49 bytes: 33 for signature and
// header, 8 for length and type, 8 for the keyword and its zero; a smaller `file_size` adds
// nothing.
bytes png_with_chunk_claiming(const char* type, std::uint32_t claimed, std::size_t file_size) {
    bytes png = png_start(64, 64, 2);
    put_big_endian_32(png, claimed);
    png.insert(png.end(), type, type + 4);
    const std::string keyword = "Comment";
    png.insert(png.end(), keyword.begin(), keyword.end());
    png.push_back(0);
    png.resize(std::max(file_size, png.size()), 'x');
    return png;
}

// An 8-bit RGBA PNG whose header claims width × height pixels while IDAT holds a single zero row:
// a filter byte and width × 4 zero bytes, 401 bytes for a width of 100, before compression.
bytes png_claiming_pixels(std::uint32_t width, std::uint32_t height) {
    bytes png = png_start(width, height, 6);
    put_png_chunk(png, "IDAT", deflated(bytes(std::size_t(width) * 4 + 1, 0)));
    put_png_chunk(png, "IEND", {});
    return png;
}

namespace {

// Where the pixels of each pass of a PNG lie: the first column and row, and the steps between.
struct png_pass {
    int x, y, step_x, step_y;
};
constexpr png_pass whole_picture{0, 0, 1, 1};
// The seven Adam7 passes in order: the first takes every eighth pixel of every eighth row from (0,
// 0), the last every pixel of every odd row.
constexpr png_pass adam7[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                              {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

// A grey PNG (colour type 0, or 4 with `alpha`) of values 0..1, with `extra` chunks after the
// header (a profile, a gamma, a transparent grey). Samples below 8 bits are packed into bytes,
// leftmost first.
bytes grey_png(int width, int height, int bits, const std::function<double(int, int)>& grey,
               const std::function<double(int, int)>* alpha, const std::vector<std::pair<const char*, bytes>>& extra,
               bool interlaced = false) {
    bytes png = png_start(std::uint32_t(width), std::uint32_t(height), alpha ? 4 : 0, std::uint8_t(bits), interlaced);
    for (const auto& [type, data] : extra)
        put_png_chunk(png, type, data);
    // The largest sample value: 1 at 1 bit, 255 at 8, 65535 at 16; a function value of 0.5 at 4
    // bits becomes lround(7.5) = 8.
    const unsigned max = (1u << bits) - 1;
    const int samples = alpha ? 2 : 1;
    std::vector<png_pass> passes = {whole_picture};
    if (interlaced)
        passes.assign(std::begin(adam7), std::end(adam7));
    bytes rows;
    for (const png_pass& pass : passes) {
        // A pass whose first row lies below the height is skipped by the row loop itself. For a
        // picture 3 wide, the pass starting at column 4 is skipped here.
        if (pass.x >= width)
            continue;  // a pass without pixels has no rows either
        for (int y = pass.y; y < height; y += pass.step_y) {
            rows.push_back(0);  // no filter
            unsigned packed = 0;
            int packed_bits = 0;
            for (int x = pass.x; x < width; x += pass.step_x)
                for (int sample = 0; sample < samples; ++sample) {
                    const unsigned value = unsigned(std::lround((sample == 0 ? grey(x, y) : (*alpha)(x, y)) * max));
                    if (bits == 16)
                        rows.push_back(static_cast<unsigned char>(value >> 8));
                    if (bits >= 8) {
                        rows.push_back(static_cast<unsigned char>(value));
                        continue;
                    }
                    // Samples below 8 bits collect from the high end: at 2 bits, values 3 then 1
                    // give 0b1101 after two samples, and a byte is written once 8 bits are
                    // gathered.
                    packed = packed << bits | value;
                    packed_bits += bits;
                    if (packed_bits == 8) {
                        rows.push_back(static_cast<unsigned char>(packed));
                        packed = 0;
                        packed_bits = 0;
                    }
                }
            // A row that ends mid-byte is padded with zero bits on the right: three 2-bit samples
            // leave 6 bits, shifted left by 2.
            if (packed_bits > 0)
                rows.push_back(static_cast<unsigned char>(packed << (8 - packed_bits)));
        }
    }
    // The rows of all passes go into one IDAT chunk.
    put_png_chunk(png, "IDAT", deflated(rows));
    put_png_chunk(png, "IEND", {});
    return png;
}

// An empty profile means no iCCP chunk. Otherwise the chunk holds the profile name grey, its
// terminating zero, compression method 0 and the zlib-compressed profile.
std::vector<std::pair<const char*, bytes>> profile_chunk(const bytes& icc) {
    if (icc.empty())
        return {};
    bytes chunk = {'g', 'r', 'e', 'y', 0, 0};  // name, compression method
    const bytes packed = deflated(icc);
    chunk.insert(chunk.end(), packed.begin(), packed.end());
    return {{"iCCP", chunk}};
}

}  // namespace

// Colour type 4: each pixel has a grey and an alpha sample at `bits`, with no interlacing, and an
// iCCP chunk only when `icc` is not empty.
bytes grey_alpha_png(int width, int height, int bits, const std::function<double(int, int)>& grey,
                     const std::function<double(int, int)>& alpha, const bytes& icc) {
    return grey_png(width, height, bits, grey, &alpha, profile_chunk(icc));
}

// A grey PNG without alpha whose tRNS chunk names one grey level as transparent. The optional
// chunks follow the header in this order: gAMA, sRGB, iCCP, then tRNS.
bytes grey_png_with_transparent_grey(int width, int height, int bits, const std::function<double(int, int)>& grey,
                                     double transparent, const grey_png_chunks& chunks) {
    std::vector<std::pair<const char*, bytes>> extra;
    if (chunks.gamma) {
        bytes gamma;
        // gAMA stores the gamma times 100000 as a 32-bit integer: 0.45455 becomes 45455.
        put_big_endian_32(gamma, std::uint32_t(std::lround(*chunks.gamma * 100000)));
        extra.emplace_back("gAMA", gamma);
    }
    if (chunks.srgb)
        extra.emplace_back("sRGB", bytes{0});  // perceptual
    for (auto& profile : profile_chunk(chunks.icc))
        extra.push_back(std::move(profile));
    // tRNS for grey is one 16-bit value at the image's scale: 0.5 at 8 bits is lround(127.5) =
    // 128, written as 00 80.
    const unsigned value = unsigned(std::lround(transparent * ((1u << bits) - 1)));
    extra.emplace_back("tRNS", bytes{static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)});
    return grey_png(width, height, bits, grey, nullptr, extra, chunks.interlaced);
}

// Writes an LZW-compressed grey TIFF through libtiff, with byte order, sample bits and format,
// extra samples, white-is-zero, planar layout and tiling taken from `layout`. Tiles are 16 pixels
// a side, strips 7 rows. Grey comes from `grey`; the samples listed in extras_before are filled
// with 0.7, and the last extra sample, when there is one, with `alpha`.
void write_grey_tiff(const QString& path, int width, int height, const grey_tiff_layout& layout,
                     const std::function<double(int, int)>& grey, const std::function<double(int, int)>& alpha,
                     const bytes& icc) {
    TIFF* tif = TIFFOpen(path.toUtf8().constData(), layout.big_endian ? "wb" : "wl");
    if (!tif)
        throw std::runtime_error("can't write " + path.toStdString());
    const int bits = layout.bits;
    // The samples of a pixel are grey, then every extras_before type, then the optional `extra`.
    // The EXTRASAMPLES tag listing them is written only with extras_tagged.
    std::vector<std::uint16_t> extras = layout.extras_before;
    if (layout.extra)
        extras.push_back(*layout.extra);
    const int samples = 1 + int(extras.size());
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, std::uint32_t(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, std::uint32_t(height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, std::uint16_t(bits));
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, layout.sample_format);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, std::uint16_t(samples));
    if (!extras.empty() && layout.extras_tagged)
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, std::uint16_t(extras.size()), extras.data());
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, layout.white_is_zero ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, layout.separate_planes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    if (!icc.empty())
        TIFFSetField(tif, TIFFTAG_ICCPROFILE, std::uint32_t(icc.size()), icc.data());
    const int tile = 16;
    if (layout.tiled) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, std::uint32_t(tile));
        TIFFSetField(tif, TIFFTAG_TILELENGTH, std::uint32_t(tile));
    } else {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, std::uint32_t(7));
    }
    // The samples of pixel (x, y) as stored: white-is-zero inverted, associated alpha multiplied in.
    const auto stored = [&](int x, int y, int sample) {
        // Only associated alpha is multiplied in, after the white-is-zero inversion: grey 0.25
        // with white-is-zero and alpha 0.5 is stored as 0.375.
        const bool associated = layout.extra && *layout.extra == EXTRASAMPLE_ASSOCALPHA;
        double g = layout.white_is_zero ? 1 - grey(x, y) : grey(x, y);
        if (associated)
            g *= alpha(x, y);
        if (sample == 0)
            return g;
        return sample <= int(layout.extras_before.size()) ? 0.7 : alpha(x, y);
    };
    const int bytes_per_sample = bits / 8;
    // Floating-point samples are copied as a 4-byte float; integer ones are scaled to the full
    // range of `bits` and rounded, so 0.5 at 16 bits is stored as 32768.
    const auto put = [&](unsigned char* at, double value) {
        if (layout.sample_format == SAMPLEFORMAT_IEEEFP) {
            const float f = float(value);
            std::memcpy(at, &f, sizeof f);
            return;
        }
        const std::uint64_t max = (std::uint64_t(1) << bits) - 1;
        const std::uint64_t v = std::uint64_t(std::llround(value * double(max)));
        std::memcpy(at, &v, std::size_t(bytes_per_sample));  // little-endian host: the low bytes
    };
    // With separate planes each plane holds one sample of every pixel and is written in full
    // before the next; interleaved data is a single plane with all samples of a pixel together.
    const int planes = layout.separate_planes ? samples : 1;
    const int per_pixel = layout.separate_planes ? 1 : samples;
    for (int plane = 0; plane < planes; ++plane) {
        if (layout.tiled) {
            // One tile buffer is reused and cleared before each tile, so the parts of edge tiles
            // beyond the picture are zeros.
            bytes strile(std::size_t(tile * tile * per_pixel * bytes_per_sample), 0);
            for (int ty = 0; ty < height; ty += tile)
                for (int tx = 0; tx < width; tx += tile) {
                    std::fill(strile.begin(), strile.end(), 0);
                    for (int y = 0; y < tile && ty + y < height; ++y)
                        for (int x = 0; x < tile && tx + x < width; ++x)
                            for (int s = 0; s < per_pixel; ++s)
                                put(&strile[std::size_t(((y * tile + x) * per_pixel + s) * bytes_per_sample)],
                                    stored(tx + x, ty + y, layout.separate_planes ? plane : s));
                    TIFFWriteTile(tif, strile.data(), std::uint32_t(tx), std::uint32_t(ty), 0, std::uint16_t(plane));
                }
        } else {
            bytes row(std::size_t(width * per_pixel * bytes_per_sample), 0);
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x)
                    for (int s = 0; s < per_pixel; ++s)
                        put(&row[std::size_t((x * per_pixel + s) * bytes_per_sample)],
                            stored(x, y, layout.separate_planes ? plane : s));
                // Rows go out in order within each plane, as libtiff's scanline interface needs
                // for compressed data.
                TIFFWriteScanline(tif, row.data(), std::uint32_t(y), std::uint16_t(plane));
            }
        }
    }
    TIFFClose(tif);
}

namespace {

// A grey JPEG of `width` × `height`, a gradient, written by libjpeg.
bytes grey_jpeg(int width, int height, bool arithmetic) {
    // Compresses in memory: jpeg_mem_dest allocates the buffer, which is copied out and released
    // with free. Each pixel is (x + y) × 255 / (width + height − 2), so the top left is 0 and the
    // bottom right 255; the max keeps a 1 × 1 picture from dividing by zero.
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* data = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &data, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    // Arithmetic coding makes libjpeg write an SOF9 frame marker instead of SOF0, which
    // jpeg_claiming_pixels looks for.
    info.arith_code = arithmetic ? TRUE : FALSE;
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            row[std::size_t(x)] = JSAMPLE((x + y) * 255 / std::max(1, width + height - 2));
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    bytes jpeg(data, data + size);
    std::free(data);
    return jpeg;
}

}  // namespace

// Takes a real 64 × 64 grey JPEG, rewrites the height and width in its frame header to the claimed
// ones, and inserts `after_frame` right after that header. The scan data still describes 64 × 64
// pixels.
bytes jpeg_claiming_pixels(std::uint16_t width, std::uint16_t height, const bytes& after_frame, bool arithmetic) {
    bytes jpeg = grey_jpeg(64, 64, arithmetic);
    const unsigned char frame_marker = arithmetic ? 0xC9 : 0xC0;
    // The frame header: marker, length, precision, then height and width.
    for (std::size_t at = 2; at + 9 < jpeg.size(); at += 2 + (std::size_t(jpeg[at + 2]) << 8 | jpeg[at + 3])) {
        if (jpeg[at + 1] == frame_marker) {
            jpeg[at + 5] = static_cast<unsigned char>(height >> 8);
            jpeg[at + 6] = static_cast<unsigned char>(height);
            jpeg[at + 7] = static_cast<unsigned char>(width >> 8);
            jpeg[at + 8] = static_cast<unsigned char>(width);
            const std::size_t frame_end = at + 2 + (std::size_t(jpeg[at + 2]) << 8 | jpeg[at + 3]);
            jpeg.insert(jpeg.begin() + std::ptrdiff_t(frame_end), after_frame.begin(), after_frame.end());
            return jpeg;
        }
    }
    // Reached only when the walk runs out of bytes without finding the expected frame marker.
    throw std::runtime_error("libjpeg wrote no frame header");
}

namespace {

// An entry of a TIFF directory; a value of `strile_offsets` or `strile_counts` stands for where
// the array of the strips' (or tiles') offsets or byte counts lies, `bits_per_sample` for that array.
struct tiff_entry {
    std::uint16_t tag, type;
    std::uint32_t count, value;
};
// Markers that hand_made_tiff replaces by the offset of the matching array; any other value is
// written as it stands.
constexpr std::uint32_t strile_offsets = 0xFFFFFFFF, strile_counts = 0xFFFFFFFE, bits_per_sample = 0xFFFFFFFD;
// The TIFF field types SHORT and LONG.
constexpr std::uint16_t type_short = 3, type_long = 4;

// A little-endian TIFF of one directory written by hand: `data` after the header, then the
// directory of `entries` (in ascending order of tags), then its arrays: 8 bits for each of 4
// samples, and for `striles` strips or tiles an offset (8, where `data` starts, and `later_for`
// that strip or tile bytes further) and a byte count (`count_for` the whole file's size and that
// offset).
bytes hand_made_tiff(const bytes& data, const std::vector<tiff_entry>& entries, std::uint32_t striles,
                     const std::function<std::uint32_t(std::uint32_t file_size, std::uint32_t offset)>& count_for,
                     const std::function<std::uint32_t(std::uint32_t strile)>& later_for = [](std::uint32_t) { return 0u; }) {
    // The directory starts after the header and `data`, at an even offset as TIFF requires, and
    // the arrays follow it. For 4096 bytes of data, 11 entries and 7 strips: directory 4104, bits
    // at 4104 + 2 + 132 + 4 = 4242, offsets at 4250, counts at 4278, file size 4306.
    const std::uint32_t directory = 8 + std::uint32_t(data.size()) + (data.size() & 1);
    const std::uint32_t bits_at = directory + 2 + 12 * std::uint32_t(entries.size()) + 4;
    const std::uint32_t offsets_at = bits_at + 8;
    const std::uint32_t counts_at = offsets_at + 4 * striles;
    const std::uint32_t file_size = counts_at + 4 * striles;

    bytes tiff = {'I', 'I', 42, 0};
    put_32(tiff, directory);
    tiff.insert(tiff.end(), data.begin(), data.end());
    // Adds the pad byte when `data` has an odd length.
    tiff.resize(directory, 0);
    put_16(tiff, std::uint16_t(entries.size()));
    for (const tiff_entry& e : entries) {
        put_16(tiff, e.tag);
        put_16(tiff, e.type);
        put_32(tiff, e.count);
        put_32(tiff, e.value == strile_offsets ? offsets_at : e.value == strile_counts ? counts_at
                     : e.value == bits_per_sample ? bits_at : e.value);
    }
    put_32(tiff, 0);  // no next directory
    // Four SHORT 8s: the bits-per-sample array, also in pictures of fewer samples, which read only
    // the first ones.
    for (int i = 0; i < 4; ++i)
        put_16(tiff, 8);
    for (std::uint32_t i = 0; i < striles; ++i)
        put_32(tiff, 8 + later_for(i));
    // Counts are derived from the same offsets, so `count_for` sees each strip's real start.
    for (std::uint32_t i = 0; i < striles; ++i)
        put_32(tiff, count_for(file_size, 8 + later_for(i)));
    return tiff;
}

}  // namespace

// A little-endian 8-bit RGBA TIFF that claims width × height pixels while carrying only 4096 bytes
// of 0x80. Every strip or tile points at offset 8 and claims a full strip's or tile's bytes: for
// 1000 × 100 in strips that is 7 strips of 16 × 1000 × 4 = 64000 bytes each.
bytes tiff_claiming_pixels(std::uint32_t width, std::uint32_t height, bool tiled) {
    constexpr std::uint32_t strip_rows = 16, tile_side = 256, data_size = 4096;
    const std::uint32_t striles = tiled ? ((width + tile_side - 1) / tile_side) * ((height + tile_side - 1) / tile_side)
                                       : (height + strip_rows - 1) / strip_rows;
    const std::uint32_t strile_bytes = tiled ? tile_side * tile_side * 4 : strip_rows * width * 4;
    std::vector<tiff_entry> entries = {
        {256, type_long, 1, width},
        {257, type_long, 1, height},
        {258, type_short, 4, bits_per_sample},
        {259, type_short, 1, 1},  // no compression
        {262, type_short, 1, 2},  // RGB
    };
    // Entries are pushed in ascending tag order, which TIFF directories need, so the strip and
    // tile entries are slotted in at their places.
    if (!tiled)
        entries.push_back({273, type_long, striles, strile_offsets});
    entries.push_back({277, type_short, 1, 4});
    if (!tiled) {
        entries.push_back({278, type_long, 1, strip_rows});
        entries.push_back({279, type_long, striles, strile_counts});
    }
    entries.push_back({284, type_short, 1, 1});  // contiguous
    if (tiled) {
        entries.push_back({322, type_long, 1, tile_side});
        entries.push_back({323, type_long, 1, tile_side});
        entries.push_back({324, type_long, striles, strile_offsets});
        entries.push_back({325, type_long, striles, strile_counts});
    }
    entries.push_back({338, type_short, 1, 2});  // unassociated alpha
    return hand_made_tiff(bytes(data_size, 0x80), entries, striles, [strile_bytes](std::uint32_t, std::uint32_t) { return strile_bytes; });
}

// A deflate-compressed 8-bit RGB TIFF whose 2-row strips all point at one compressed strip of
// white, each claiming the bytes from its offset to the end of the file. With
// `listed_out_of_order`, even strips are listed one byte later than odd ones, so the offsets do
// not rise with the strip number.
bytes tiff_sharing_one_strip(std::uint32_t width, std::uint32_t height, bool listed_out_of_order) {
    constexpr std::uint32_t strip_rows = 2;
    // Strips are rounded up: a height of 5 gives 3.
    const std::uint32_t strips = (height + strip_rows - 1) / strip_rows;
    const std::vector<tiff_entry> entries = {
        {256, type_long, 1, width},
        {257, type_long, 1, height},
        {258, type_short, 3, bits_per_sample},
        {259, type_short, 1, COMPRESSION_ADOBE_DEFLATE},
        {262, type_short, 1, PHOTOMETRIC_RGB},
        {273, type_long, strips, strile_offsets},
        {277, type_short, 1, 3},
        {278, type_long, 1, strip_rows},
        {279, type_long, strips, strile_counts},
        {284, type_short, 1, PLANARCONFIG_CONTIG},
    };
    return hand_made_tiff(
        deflated(bytes(std::size_t(width) * 3 * strip_rows, 0xFF)), entries, strips,
        [](std::uint32_t file_size, std::uint32_t offset) { return file_size - offset; },
        [listed_out_of_order](std::uint32_t strip) { return listed_out_of_order && strip % 2 == 0 ? 1u : 0u; });
}

namespace {

// The tags of a white picture coded as `coding`, set on `tif`.
void set_white_picture_tags(TIFF* tif, std::uint32_t width, std::uint32_t height, const tiff_coding& coding) {
    // Sets the same tags on the single encoded strile and on the whole picture, so the raw bytes
    // of one fit the other. Three or more samples are RGB; one-bit samples are white-is-zero, so
    // all-zero data is white; two samples carry an unassociated alpha.
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, coding.bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, coding.samples);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC,
                 coding.samples >= 3 ? PHOTOMETRIC_RGB : coding.bits == 1 ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK);
    if (coding.samples == 2) {
        const std::uint16_t alpha = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &alpha);
    }
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, coding.compression);
    // WebP is made lossless so the white comes back exactly as written.
    if (coding.compression == COMPRESSION_WEBP)
        TIFFSetField(tif, TIFFTAG_WEBP_LOSSLESS, 1);
    if (coding.tile_side > 0) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, coding.tile_side);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, coding.tile_side);
    } else {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, coding.strip_rows);
    }
}

}  // namespace

// Encodes one white strip or tile with libtiff, takes its compressed bytes back out, and writes
// those same raw bytes as every strip or tile of a `width` × `height` picture. The result is large
// in pixels but built from one small encoded piece.
bytes tiff_of_one_strile_repeated(std::uint32_t width, std::uint32_t height, const tiff_coding& coding) {
    scratch files;
    // One strip or tile, encoded by libtiff.
    const std::uint32_t strile_width = coding.tile_side > 0 ? coding.tile_side : width;
    const std::uint32_t strile_height = coding.tile_side > 0 ? coding.tile_side : coding.strip_rows;
    TIFF* one = TIFFOpen(files.utf8("one.tif").c_str(), "w");
    if (!one)
        throw std::runtime_error("libtiff could not write a TIFF");
    set_white_picture_tags(one, strile_width, strile_height, coding);
    // White: all ones, but at 1 bit, where white is zero.
    const tmsize_t strile_size = coding.tile_side > 0 ? TIFFTileSize(one) : TIFFStripSize(one);
    bytes white(std::size_t(strile_size), coding.bits == 1 ? 0x00 : 0xFF);
    const tmsize_t written = coding.tile_side > 0 ? TIFFWriteEncodedTile(one, 0, white.data(), strile_size)
                                                  : TIFFWriteEncodedStrip(one, 0, white.data(), strile_size);
    TIFFClose(one);
    if (written != strile_size)
        throw std::runtime_error("libtiff could not encode a strip of compression " + std::to_string(coding.compression));
    TIFF* encoded = TIFFOpen(files.utf8("one.tif").c_str(), "r");
    // TIFFGetStrileByteCount gives the size of the compressed strile, so the raw read must return
    // exactly that many bytes.
    bytes raw(std::size_t(TIFFGetStrileByteCount(encoded, 0)));
    const tmsize_t read = coding.tile_side > 0 ? TIFFReadRawTile(encoded, 0, raw.data(), tmsize_t(raw.size()))
                                               : TIFFReadRawStrip(encoded, 0, raw.data(), tmsize_t(raw.size()));
    TIFFClose(encoded);
    if (read != tmsize_t(raw.size()))
        throw std::runtime_error("libtiff could not read the strip it encoded");

    // The whole picture: that strip or tile again and again.
    TIFF* tif = TIFFOpen(files.utf8("all.tif").c_str(), "w");
    set_white_picture_tags(tif, width, height, coding);
    // libtiff derives the count from the tags: 7 for strips of 16 rows over 100 rows, 4 for
    // 256-pixel tiles over 1000 × 100.
    const std::uint32_t striles = coding.tile_side > 0 ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    for (std::uint32_t i = 0; i < striles; ++i)
        if ((coding.tile_side > 0 ? TIFFWriteRawTile(tif, i, raw.data(), tmsize_t(raw.size()))
                                  : TIFFWriteRawStrip(tif, i, raw.data(), tmsize_t(raw.size()))) < 0)
            throw std::runtime_error("libtiff could not write a strip");
    TIFFClose(tif);
    return read_file(files.path("all.tif"));
}

// Writes an 8 × 4 TIFF of one strip in whatever bits, sample count, sample format, photometric and
// planar layout are asked, every data byte 0x5A. Throws when libtiff refuses to write a row.
bytes tiff_of_samples(const tiff_sample_layout& layout) {
    scratch files;
    constexpr std::uint32_t width = 8, height = 4;
    TIFF* tif = TIFFOpen(files.utf8("samples.tif").c_str(), "w");
    if (!tif)
        throw std::runtime_error("libtiff could not write a TIFF");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, layout.bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, layout.samples);
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, layout.format);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, layout.photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, layout.separate_planes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
    // Colour samples are 3 for RGB, up to 4 for separated ink and 1 otherwise. Samples beyond them
    // are declared as unspecified extras, except the first when first_extra_alpha asks for
    // unassociated alpha; six separated samples thus give 2 extras.
    const int colour_samples = layout.photometric == PHOTOMETRIC_RGB         ? 3
                               : layout.photometric == PHOTOMETRIC_SEPARATED ? std::min<int>(4, layout.samples)
                                                                             : 1;
    if (layout.samples > colour_samples) {
        std::vector<std::uint16_t> extras(std::size_t(layout.samples - colour_samples), EXTRASAMPLE_UNSPECIFIED);
        if (layout.first_extra_alpha)
            extras[0] = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, std::uint16_t(extras.size()), extras.data());
    }
    if (layout.photometric == PHOTOMETRIC_PALETTE) {
        // A palette of 2^bits entries, capped at 65536, each channel 0x8080 for every index.
        std::vector<std::uint16_t> grey(std::size_t(1) << std::min<int>(layout.bits, 16), 0x8080);
        TIFFSetField(tif, TIFFTAG_COLORMAP, grey.data(), grey.data(), grey.data());
    }
    const tmsize_t row_size = TIFFScanlineSize(tif);
    // A row of at least one byte, so a zero scanline size still leaves a buffer to point at.
    const bytes row(std::size_t(std::max<tmsize_t>(row_size, 1)), 0x5A);
    const int planes = layout.separate_planes ? layout.samples : 1;
    for (int plane = 0; plane < planes; ++plane)
        for (std::uint32_t y = 0; y < height; ++y)
            if (TIFFWriteScanline(tif, const_cast<unsigned char*>(row.data()), y, std::uint16_t(plane)) < 0) {
                TIFFClose(tif);
                throw std::runtime_error("libtiff could not write a row");
            }
    TIFFClose(tif);
    return read_file(files.path("samples.tif"));
}

namespace {

// Puts the compressed texts `from` to `to` (each the `deflated` text, under a keyword of its own,
// or `keyword` when one is given) at the end of `png`: zTXt chunks, or iTXt chunks with
// compression when `international`.
void put_compressed_texts(bytes& png, int from, int to, const bytes& deflated, bool international,
                          const std::string& named = {}) {
    // Keywords are numbered from 1, "Comment 1", "Comment 2" and so on, unless `named` gives one
    // keyword for all; every chunk carries the same compressed text.
    for (int i = from; i < to; ++i) {
        const std::string keyword = named.empty() ? "Comment " + std::to_string(i + 1) : named;
        bytes chunk(keyword.begin(), keyword.end());
        chunk.push_back(0);
        if (international)
            chunk.insert(chunk.end(), {1, 0, 0, 0});  // compressed, deflate, no language, no translated keyword
        else
            chunk.push_back(0);  // deflate
        chunk.insert(chunk.end(), deflated.begin(), deflated.end());
        put_png_chunk(png, international ? "iTXt" : "zTXt", chunk);
    }
}

}  // namespace

// Inserts `count` zTXt chunks right after the header of an existing PNG, each inflating to
// `inflated_each` letters a, and the rest of `png` follows unchanged. A PNG no longer than the
// header is copied whole with the texts after it.
bytes with_compressed_texts(const bytes& png, int count, std::size_t inflated_each, const std::string& keyword) {
    // 33 is the 8 signature bytes plus the header chunk's 4 length, 4 type, 13 data and 4 CRC
    // bytes.
    constexpr std::size_t after_header = 8 + 25;  // the signature, the header chunk
    bytes out(png.begin(), png.begin() + std::ptrdiff_t(std::min(after_header, png.size())));
    put_compressed_texts(out, 0, count, deflated(bytes(inflated_each, 'a')), false, keyword);
    if (png.size() > after_header)
        out.insert(out.end(), png.begin() + std::ptrdiff_t(after_header), png.end());
    return out;
}

namespace {

// The image data of a PNG of 64 × 64 RGB pixels in a pattern of colours.
bytes small_rgb_image_data() {
    // 64 rows, each a zero filter byte then 192 channel bytes of x × 3 + y × 5 taken modulo 256,
    // compressed as one zlib stream.
    bytes rows;
    for (int y = 0; y < 64; ++y) {
        rows.push_back(0);  // no filter
        for (int x = 0; x < 64 * 3; ++x)
            rows.push_back(static_cast<unsigned char>(x * 3 + y * 5));
    }
    return deflated(rows);
}

}  // namespace

// A 64 × 64 RGB PNG with `count` compressed text chunks, each inflating to `inflated_each` letters
// a, and an iCCP chunk first when `icc` is given. With an odd count the extra text goes after the
// image data: 5 texts put Comment 1 and 2 before IDAT and Comment 3 to 5 after it.
bytes png_with_compressed_texts(int count, std::size_t inflated_each, bool international, const bytes& icc) {
    bytes png = png_start(64, 64, 2);
    for (const auto& [type, data] : profile_chunk(icc))
        put_png_chunk(png, type, data);
    const bytes text = deflated(bytes(inflated_each, 'a'));
    const auto put_texts = [&](int from, int to) { put_compressed_texts(png, from, to, text, international); };
    // Half of the texts before the image data, half after it.
    put_texts(0, count / 2);
    put_png_chunk(png, "IDAT", small_rgb_image_data());
    put_texts(count / 2, count);
    put_png_chunk(png, "IEND", {});
    return png;
}

namespace {

// Raw deflate of `data` (no zlib header), ended by a full flush: a block that stands alone.
bytes deflated_block(const bytes& data) {
    // Negative window bits (-15) give raw deflate with no zlib header or trailer, so blocks can be
    // joined by hand under the one header deflated_zeros writes.
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("zlib could not start");
    // deflateBound covers the compressed data; the extra 16 bytes leave room for the flush marker,
    // so one deflate call produces everything.
    bytes out(deflateBound(&z, uLong(data.size())) + 16);
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = uInt(data.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    // A full flush ends the output on a byte boundary with an empty stored block and drops the
    // history, so the next block needs nothing from this one and the same bytes can be repeated.
    // Empty input instead finishes the stream, giving the final empty block that closes it.
    const int result = deflate(&z, data.empty() ? Z_FINISH : Z_FULL_FLUSH);
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    if (result != Z_OK && result != Z_STREAM_END)
        throw std::runtime_error("zlib could not compress");
    return out;
}

}  // namespace

// A zlib stream that inflates to `head` followed by `zeros` zero bytes while staying small. One
// megabyte of zeros is compressed once and its block repeated, and the Adler-32 of the whole is
// combined from per-megabyte checksums. 2.5 MiB of zeros gives two megabyte blocks and one block
// of 512 KiB.
bytes deflated_zeros(std::uint64_t zeros, const bytes& head) {
    constexpr std::uint64_t megabyte = 1 << 20;
    const bytes zero_megabyte(megabyte, 0);
    const bytes megabyte_block = deflated_block(zero_megabyte);
    const uLong megabyte_adler = adler32(adler32(0, nullptr, 0), zero_megabyte.data(), uInt(megabyte));
    // 78 DA is a zlib header for a 32 KiB window and the highest compression level.
    bytes out = {0x78, 0xDA};
    uLong adler = adler32(adler32(0, nullptr, 0), head.data(), uInt(head.size()));
    if (!head.empty()) {
        const bytes block = deflated_block(head);
        out.insert(out.end(), block.begin(), block.end());
    }
    for (std::uint64_t i = 0; i < zeros / megabyte; ++i) {
        out.insert(out.end(), megabyte_block.begin(), megabyte_block.end());
        // adler32_combine joins the running checksum with one megabyte's, given that block's
        // length, so no zero is summed again.
        adler = adler32_combine(adler, megabyte_adler, z_off_t(megabyte));
    }
    if (const std::uint64_t rest = zeros % megabyte; rest > 0) {
        const bytes rest_zeros(rest, 0);
        const bytes block = deflated_block(rest_zeros);
        out.insert(out.end(), block.begin(), block.end());
        adler = adler32(adler, rest_zeros.data(), uInt(rest));
    }
    // Only this last block carries the final-block flag, and the big-endian Adler-32 of all
    // inflated bytes follows it.
    const bytes last = deflated_block({});  // the final block, empty
    out.insert(out.end(), last.begin(), last.end());
    put_big_endian_32(out, std::uint32_t(adler));
    return out;
}

// A 64 × 64 RGB PNG with `before` chunks between the header and the image data and `after` chunks
// after IEND; each chunk's type is the first four characters of its string.
bytes png_with_chunks(const std::vector<png_chunk>& before, const std::vector<png_chunk>& after) {
    bytes png = png_start(64, 64, 2);
    for (const png_chunk& chunk : before)
        put_png_chunk(png, chunk.type.c_str(), chunk.data);
    put_png_chunk(png, "IDAT", small_rgb_image_data());
    put_png_chunk(png, "IEND", {});
    for (const png_chunk& chunk : after)
        put_png_chunk(png, chunk.type.c_str(), chunk.data);
    return png;
}

// An iCCP chunk whose compressed profile inflates to `size` bytes. It starts with the first 128
// bytes of `profile`, or with a blank header holding only acsp at offset 36; the first four bytes
// get the low 32 bits of `size`, and a zero tag count follows. A non-empty `profile` must hold at
// least 128 bytes. For size 1000, 132 header bytes and 868 zeros are inflated; below 132 the
// header alone is.
png_chunk profile_inflating_to(std::uint64_t size, const bytes& profile) {
    constexpr std::size_t header_size = 128;
    bytes header = profile.empty() ? bytes(header_size, 0) : bytes(profile.begin(), profile.begin() + header_size);
    for (int i = 0; i < 4; ++i)  // the profile's size, big-endian
        header[std::size_t(i)] = static_cast<unsigned char>(size >> (24 - 8 * i));
    if (profile.empty()) {
        const char signature[] = "acsp";
        std::copy(signature, signature + 4, header.begin() + 36);
    }
    header.resize(header_size + 4, 0);  // no tags
    // The keyword ICC profile, its terminating zero, then compression method 0.
    png_chunk chunk{"iCCP", {'I', 'C', 'C', ' ', 'p', 'r', 'o', 'f', 'i', 'l', 'e', 0, 0}};  // name, deflate
    const bytes stream = deflated_zeros(size - std::min<std::uint64_t>(size, header.size()), header);
    chunk.data.insert(chunk.data.end(), stream.begin(), stream.end());
    return chunk;
}

// A PDF 1.4 file of three objects whose metadata stream is FlateDecode-compressed and inflates to
// `size` zeros; the page tree is empty. The cross-reference table lists each object's byte offset
// in a 20-byte entry after the free entry for object 0, and startxref gives the table's own
// offset.
bytes pdf_with_metadata_inflating_to(std::uint64_t size) {
    const bytes stream = deflated_zeros(size);
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Metadata 2 0 R /Pages 3 0 R >>",
        "<< /Type /Metadata /Subtype /XML /Filter /FlateDecode /Length " + std::to_string(stream.size()) +
            " >>\nstream\n" + std::string(stream.begin(), stream.end()) + "\nendstream",
        "<< /Type /Pages /Kids [] /Count 0 >>"};
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t table = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets) {
        char entry[32];
        // %010zu pads the offset to ten digits: 9 becomes 0000000009.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(table) + "\n%%EOF\n";
    return bytes(pdf.begin(), pdf.end());
}

namespace {

// Reads through at(), so an offset past the end throws std::out_of_range.
std::uint16_t little_endian_16(const bytes& b, std::size_t at) {
    return std::uint16_t(b.at(at) | b.at(at + 1) << 8);
}
std::uint32_t little_endian_32(const bytes& b, std::size_t at) {
    return std::uint32_t(little_endian_16(b, at) | std::uint32_t(little_endian_16(b, at + 2)) << 16);
}

// Where the values of a classic little-endian TIFF's first directory entry of `tag` lie, their
// count and their size (2 or 4 bytes); a failure of the test when there is none.
struct tiff_values {
    std::size_t at = 0;
    std::uint32_t count = 0;
    std::size_t size = 0;
    // Value i of the array, read as 2 or 4 little-endian bytes.
    std::uint32_t get(const bytes& b, std::uint32_t i) const {
        return size == 2 ? little_endian_16(b, at + 2 * i) : little_endian_32(b, at + 4 * i);
    }
};
// Finds the first entry in the first directory whose tag is `tag` or `other_tag`, so strips and
// tiles are found by one call. Values of up to 4 bytes lie inside the entry itself, others at the
// offset it holds: 3 SHORTs take 6 bytes and so lie elsewhere. Every type other than SHORT is read
// as 4 bytes.
tiff_values values_of(const bytes& tiff, std::uint16_t tag, std::uint16_t other_tag) {
    if (tiff.size() < 8 || tiff[0] != 'I' || tiff[1] != 'I')
        throw std::runtime_error("not a little-endian TIFF");
    const std::size_t directory = little_endian_32(tiff, 4);
    for (std::size_t i = 0, n = little_endian_16(tiff, directory); i < n; ++i) {
        const std::size_t entry = directory + 2 + 12 * i;
        const std::uint16_t entry_tag = little_endian_16(tiff, entry);
        if (entry_tag != tag && entry_tag != other_tag)
            continue;
        tiff_values values;
        values.size = little_endian_16(tiff, entry + 2) == TIFF_SHORT ? 2 : 4;
        values.count = little_endian_32(tiff, entry + 4);
        values.at = values.size * values.count <= 4 ? entry + 8 : little_endian_32(tiff, entry + 8);
        return values;
    }
    throw std::runtime_error("the TIFF has no strips or tiles");
}

}  // namespace

// Finds the first IDAT chunk, XORs up to 16 bytes from the middle of its data with 0x5A, and
// rewrites its CRC, so the chunk still passes its check and only the compressed stream is wrong.
// For 100 data bytes, bytes 50 to 65 change; for 10, bytes 5 to 9.
bytes with_corrupt_image_data(const bytes& png) {
    bytes out = png;
    for (std::size_t at = 8; at + 12 <= out.size();) {
        const std::size_t length = std::size_t(out[at]) << 24 | std::size_t(out[at + 1]) << 16 |
                                   std::size_t(out[at + 2]) << 8 | out[at + 3];
        // A chunk whose declared length runs past the end stops the walk, which then throws as
        // though there were no IDAT.
        if (at + 12 + length > out.size())
            break;
        if (std::equal(out.begin() + std::ptrdiff_t(at + 4), out.begin() + std::ptrdiff_t(at + 8), "IDAT")) {
            for (std::size_t i = at + 8 + length / 2; i < at + 8 + std::min<std::size_t>(length, length / 2 + 16); ++i)
                out[i] ^= 0x5A;
            const std::uint32_t crc = std::uint32_t(crc32(0, out.data() + at + 4, uInt(length + 4)));
            for (int i = 0; i < 4; ++i)
                out[at + 8 + length + std::size_t(i)] = static_cast<unsigned char>(crc >> (24 - 8 * i));
            return out;
        }
        at += 12 + length;
    }
    throw std::runtime_error("the PNG has no image data");
}

// Damages a TIFF found through its strip or tile offsets and byte counts: the middle strile's
// bytes corrupted or zeroed, or every byte count halved in place. With 7 strips the middle one is
// index 3.
bytes with_damaged_striles(const bytes& tiff, strile_damage damage) {
    bytes out = tiff;
    const tiff_values offsets = values_of(tiff, TIFFTAG_STRIPOFFSETS, TIFFTAG_TILEOFFSETS);
    const tiff_values counts = values_of(tiff, TIFFTAG_STRIPBYTECOUNTS, TIFFTAG_TILEBYTECOUNTS);
    const std::uint32_t middle = offsets.count / 2;
    const std::size_t start = offsets.get(tiff, middle), end = start + counts.get(tiff, middle);
    switch (damage) {
    // Each byte after the first two becomes its file offset times 37, cut to a byte.
    case strile_damage::corrupt_one:
        for (std::size_t i = start + 2; i < end; ++i)  // past the zlib header: the deflated data
            out.at(i) = static_cast<unsigned char>(i * 37);
        break;
    case strile_damage::zeros_one: std::fill(out.begin() + std::ptrdiff_t(start), out.begin() + std::ptrdiff_t(end), 0); break;
    case strile_damage::counts_halved:
        for (std::uint32_t i = 0; i < counts.count; ++i) {
            // Halved counts are written back in the array's own width and little-endian order:
            // 64000 becomes 32000.
            const std::uint32_t half = counts.get(tiff, i) / 2;
            for (std::size_t b = 0; b < counts.size; ++b)
                out.at(counts.at + counts.size * i + b) = static_cast<unsigned char>(half >> (8 * b));
        }
        break;
    }
    return out;
}

// Writes a minimal DNG: one uncompressed 16-bit colour-filter plane in one strip, with a white
// level of 4095, a colour matrix for D65 and a neutral white balance. Each site takes the channel
// of `rgb` named by its filter colour, clamped to 0..1 and scaled to 4095: 0.5 becomes 2048.
void write_dng(const QString& path, int width, int height,
               const std::function<std::array<float, 3>(int, int)>& rgb, int orientation) {
    TIFF* tif = TIFFOpen(path.toUtf8().constData(), "w");
    if (!tif)
        throw std::runtime_error("can't write " + path.toStdString());
    const std::uint16_t pattern_size[2] = {2, 2};
    // Filter colours by position in the 2 × 2 block: 0 red, 1 green, 2 blue, with red at the top
    // left.
    const std::uint8_t rggb[4] = {0, 1, 1, 2};
    const std::uint8_t version[4] = {1, 4, 0, 0};
    // XYZ (D65) to the camera's colours: the camera sees linear sRGB.
    const float xyz_to_camera[9] = {3.2406f, -1.5372f, -0.4986f, -0.9689f, 1.8758f,
                                    0.0415f, 0.0557f,  -0.2040f, 1.0570f};
    const float neutral[3] = {1.0f, 1.0f, 1.0f};
    const std::uint32_t white_level = 4095;

    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, 0);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, std::uint32_t(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, std::uint32_t(height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_CFA);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, std::uint32_t(height));
    TIFFSetField(tif, TIFFTAG_ORIENTATION, std::uint16_t(orientation));
    TIFFSetField(tif, TIFFTAG_MAKE, "Rotavue");
    TIFFSetField(tif, TIFFTAG_MODEL, "Test camera");
    TIFFSetField(tif, TIFFTAG_CFAREPEATPATTERNDIM, pattern_size);
    TIFFSetField(tif, TIFFTAG_CFAPATTERN, 4, rggb);
    TIFFSetField(tif, TIFFTAG_DNGVERSION, version);
    TIFFSetField(tif, TIFFTAG_DNGBACKWARDVERSION, version);
    TIFFSetField(tif, TIFFTAG_UNIQUECAMERAMODEL, "Rotavue Test camera");
    TIFFSetField(tif, TIFFTAG_COLORMATRIX1, 9, xyz_to_camera);
    TIFFSetField(tif, TIFFTAG_CALIBRATIONILLUMINANT1, 21);  // D65
    TIFFSetField(tif, TIFFTAG_ASSHOTNEUTRAL, 3, neutral);
    TIFFSetField(tif, TIFFTAG_WHITELEVEL, 1, &white_level);

    std::vector<std::uint16_t> row(static_cast<std::size_t>(width));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // (y % 2) × 2 + x % 2 picks the block position: (0, 0) red, (1, 0) and (0, 1) green,
            // (1, 1) blue.
            const int channel = rggb[(y % 2) * 2 + (x % 2)];
            const float value = std::max(0.0f, std::min(1.0f, rgb(x, y)[std::size_t(channel)]));
            row[std::size_t(x)] = static_cast<std::uint16_t>(std::lround(value * white_level));
        }
        TIFFWriteScanline(tif, row.data(), std::uint32_t(y), 0);
    }
    TIFFClose(tif);
}

// Returns a binary netpbm picture: P6 RGB, or with `transparent_ground` a P7 RGB_ALPHA file. An
// ellipse one and a half times as wide as tall and covering `share` of the frame sits in the
// middle, shaded from top to bottom. It lies on a near-white ground that the P7 form makes fully
// transparent, and each pixel gets one level of noise.
std::string product_photograph(int width, int height, double share, bool transparent_ground) {
    const int channels = transparent_ground ? 4 : 3;
    // P6 takes width and height on one line; P7 names them, so the joint between them becomes a
    // newline and HEIGHT.
    const std::string size = std::to_string(width) + (transparent_ground ? "\nHEIGHT " : " ") + std::to_string(height);
    const std::string header = transparent_ground ? "P7\nWIDTH " + size + "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n"
                                                  : "P6\n" + size + "\n255\n";
    std::string out(header.size() + std::size_t(width) * height * channels, '\0');
    std::copy(header.begin(), header.end(), out.begin());
    // The ellipse's half axes, covering `share` of the frame.
    const double b = std::sqrt(share * width * height / (M_PI * 1.5)), a = 1.5 * b;
    std::uint32_t noise = 12345;
    auto* p = reinterpret_cast<unsigned char*>(out.data() + header.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double dx = (x - width / 2) / a, dy = (y - height / 2) / b;
            // A linear congruential generator from a fixed seed, so every call gives the same
            // picture; its top bit supplies the noise.
            noise = noise * 1664525u + 1013904223u;
            const int level = int(noise >> 31);  // 0 or 1
            const bool ground = dx * dx + dy * dy > 1;
            // shade falls from 1 at the ellipse's top edge (dy = −1) to 0.65 at its bottom (dy =
            // 1).
            const double shade = 1.0 - 0.35 * (dy + 1) / 2;
            p[0] = static_cast<unsigned char>(ground ? 255 - level : 180 * shade + level);
            p[1] = static_cast<unsigned char>(ground ? 255 - level : 110 * shade + level);
            p[2] = static_cast<unsigned char>(ground ? 255 - level : 70 * shade + level);
            if (transparent_ground)
                p[3] = ground ? 0 : 255;
            p += channels;
        }
    return out;
}

}  // namespace fixtures
