// A file an export reads that another program keeps changing, or keeps open for writing, for the
// whole export: each kind is named as one that kept changing or was held, and what the export
// publishes in its place is what its rule says (nothing, the built-in icon, the default hotspot
// icon), never a read of the file.
#include "export_fixtures.h"
#include "fixtures.h"

#include "export/export_road.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <iostream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace spin_export;
using namespace export_fixtures;

// Holds a file open for writing as long as it lives and, with `keep_changing`, writes its own
// bytes over it again every few milliseconds: the file never holds anything but itself, yet it
// keeps changing.
class changing_holder {
public:
    // Members are initialised in declaration order, so bytes_ holds the file's current contents,
    // fd_ is open and stop_ is false before thread_ starts run(). A failed open leaves fd_ at -1,
    // which holding() reports and run() treats as nothing to write.
    changing_holder(const QString& path, bool keep_changing)
        : bytes_(file_bytes(path)), fd_(::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC)),
          keep_changing_(keep_changing), thread_([this] { run(); }) {}
    changing_holder(const changing_holder&) = delete;
    changing_holder& operator=(const changing_holder&) = delete;
    // stop_ is set before the join, so the loop in run() ends within one 5 ms sleep. The join
    // comes before the close, so the thread never writes through a descriptor that has been
    // closed.
    ~changing_holder() {
        stop_ = true;
        thread_.join();
        if (fd_ >= 0)
            ::close(fd_);
    }

    // True only when the open for writing succeeded.
    bool holding() const { return fd_ >= 0; }

private:
    // Writes the whole file again at offset 0 with the bytes it already holds. The contents never
    // differ, yet the file is written every 5 ms. Without keep_changing this returns at once, and
    // the holder only keeps the descriptor open.
    void run() {
        while (keep_changing_ && !stop_ && fd_ >= 0) {
            // A failed write returns -1, and a short write returns less than bytes_.size(); either
            // one ends the loop for good.
            if (::pwrite(fd_, bytes_.constData(), std::size_t(bytes_.size()), 0) != bytes_.size())
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    const QByteArray bytes_;
    const int fd_;
    const bool keep_changing_;
    // Atomic because the destructor sets it on one thread while run() reads it on another.
    std::atomic<bool> stop_{false};
    std::thread thread_;  // last: it starts once the rest is made
};

// Covers each of five sources in both modes. The export must report failed, its failures must be
// exactly the one expected message with the file's path, and the case's own check confirms what
// was published in place of the file.
TEST(KeptChangingOrHeldSources, AreNamedAndNotPublished) {
    struct files {
        QString photo_small, photo_large, icon, hotspot_icon, hotspot_image, buttons;
    };
    const struct {
        const char* what;
        // A pointer to the member of files that the holder grips, so one table row picks both the
        // file and its path for the message.
        QString files::*changing;
        std::function<void(export_request&, const files&)> request;  // beyond a row of the two photographs
        QString changing_message;  // with the path
        QString held_message;
        std::function<void(const scratch& s, const files&)> expect;  // of what was published
    } cases[] = {
        {"a photograph copied as it is", &files::photo_small, {}, "The photograph %1 kept changing while it was read; it was left out.",
         "The photograph %1 was held open for writing by another program; it was left out.",
         [](const scratch& s, const files&) {
             // Only the second photograph is gripped, so 01.jpg is still published as 0_0, while
             // 02.jpg is left out as both its preview and its full_ picture.
             EXPECT_TRUE(QFile::exists(s.path("out/spin/0_0.jpg")));
             EXPECT_FALSE(QFile::exists(s.path("out/spin/0_1.jpg")));
             EXPECT_FALSE(QFile::exists(s.path("out/spin/full_0_1.jpg")));
         }},
        {"a photograph scaled", &files::photo_large,
         [](export_request& r, const files& f) { r.images[1].path = f.photo_large; },
         "The photograph %1 kept changing while it was read; it was left out.",
         "The photograph %1 was held open for writing by another program; it was left out.",
         [](const scratch& s, const files&) {
             EXPECT_FALSE(QFile::exists(s.path("out/spin/0_1.jpg")));
             EXPECT_FALSE(QFile::exists(s.path("out/spin/full_0_1.jpg")));
         }},
        {"an icon of the buttons folder", &files::icon,
         [](export_request& r, const files& f) { r.settings.settings_buttons_path = f.buttons; },
         "The icon %1 kept changing while it was read; the built-in icon is used.",
         "The icon %1 was held open for writing by another program; the built-in icon is used.",
         [](const scratch& s, const files&) {
             // The published play.png must match the resource byte for byte, not the magenta icon
             // written into the buttons folder.
             EXPECT_EQ(file_bytes(s.path("out/spin/play.png")), file_bytes(":/images/play.png"));
         }},
        {"a hotspot's icon", &files::hotspot_icon,
         [](export_request& r, const files& f) {
             // Central HTML is switched on so that hotspots are exported at all. Hotspot 1 is
             // placed at the centre of the first photograph.
             r.config.enable_use_central = r.settings.central_html = true;
             r.hotspots = {{1, f.hotspot_icon, "Detail", "", "", false}};
             r.images[0].placements = {{1, 0.5f, 0.5f}};
         },
         "The hotspot icon %1 kept changing while it was read; the default icon is used.",
         "The hotspot icon %1 was held open for writing by another program; the default icon is used.",
         [](const scratch& s, const files&) {
             // The icon carried in the description must be the default resource, byte for byte.
             EXPECT_EQ(described_icon(s.path("out/spin/")), file_bytes(":/images/default_hotspot_icon.png"));
         }},
        {"a hotspot's image", &files::hotspot_image,
         [](export_request& r, const files& f) {
             r.config.enable_use_central = r.settings.central_html = true;
             r.hotspots = {{1, "", "Detail", f.hotspot_image, "", false}};
             r.images[0].placements = {{1, 0.5f, 0.5f}};
         },
         "The hotspot image %1 kept changing while it was read; it was left out.",
         "The hotspot image %1 was held open for writing by another program; it was left out.",
         [](const scratch& s, const files&) {
             // No i<digits>.* copy may exist in the output, and the description may hold no
             // "image" key, so nothing of the held image leaks through.
             EXPECT_TRUE(files_below(s.path("out/spin/")).filter(QRegularExpression("^i\\d+\\.")).isEmpty());
             EXPECT_FALSE(file_bytes(s.path("out/spin/qv_rotavue.json")).contains("\"image\""));
         }},
    };
    for (const auto& c : cases) {
        for (const bool keep_changing : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (keep_changing ? ", kept changing" : ", held open for writing"));
            scratch s;
            // A writer that only holds the file open can be seen only where read leases are taken.
            // On other file systems the held-open half is skipped with a note instead of failing.
            if (!keep_changing && !fixtures::read_leases_taken_in(s.path())) {
                std::cout << "No read lease in " << s.path().toStdString() << ": a writer is not seen there\n";
                continue;
            }
            for (const char* folder : {"photos", "buttons", "hotspots"})
                QDir().mkpath(s.path(folder));
            // Each iteration gets a fresh scratch folder, so every file below is written anew
            // before the holder grips one of them.
            const files f{s.path("photos/02.jpg"), s.path("photos/large.jpg"), s.path("buttons/play.png"),
                          s.path("hotspots/icon.png"), s.path("hotspots/image.png"), s.path("buttons")};
            write_tagged_jpeg(s.path("photos/01.jpg"), {150, 100}, Qt::darkCyan);
            write_tagged_jpeg(f.photo_small, {150, 100}, Qt::darkYellow);
            write_tagged_jpeg(f.photo_large, {400, 300}, Qt::darkYellow);
            write_png(f.icon, {24, 24}, Qt::magenta);
            write_png(f.hotspot_icon, {16, 16}, Qt::red);
            write_png(f.hotspot_image, {32, 24}, Qt::blue);
            // Every case starts from a row of 01.jpg and 02.jpg. c.request then swaps in or adds
            // the file under test.
            export_request request = request_for({s.path("photos/01.jpg"), f.photo_small});
            if (c.request)
                c.request(request, f);
            // Only the scaled case rewrites 01.jpg at 400 x 300, the same size as large.jpg, which
            // its request put into images[1].
            if (c.changing == &files::photo_large)  // the first photograph sets the branch: scaled
                write_tagged_jpeg(s.path("photos/01.jpg"), {400, 300}, Qt::darkCyan);

            // Built after every file is written and before the export. It lives until the end of
            // the iteration, so it grips the file for the whole of run_export and of the checks.
            const changing_holder holder(f.*c.changing, keep_changing);
            // If the open failed, nothing is gripped and the expectations below would prove
            // nothing, so the test stops here.
            ASSERT_TRUE(holder.holding());
            recording_host host;
            host.folder_answer = s.path("out");
            const export_outcome outcome = run_export(request, host);
            const QString failures = outcome.failures.join('\n');
            const QString message = keep_changing ? c.changing_message : c.held_message;
            EXPECT_EQ(outcome.status, export_status::failed);
            // For example, the first case kept changing gives "The photograph
            // <scratch>/photos/02.jpg kept changing while it was read; it was left out." Any
            // second failure line would break the equality.
            EXPECT_EQ(failures, message.arg(f.*c.changing));
            c.expect(s, f);
        }
    }
}

}  // namespace
