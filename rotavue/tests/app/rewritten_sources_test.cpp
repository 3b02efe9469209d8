// The real program exporting, over and over, while another program rewrites the files it copies in
// place: its photographs, and the icons of its buttons folder. Whatever an export answers "ok" is
// one whole version of each source, byte for byte; a file that is not, or that was left out, is
// named in an "error".
#include "export_fixtures.h"
#include "in_place_rewriter.h"
#include "remote_program.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <array>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace {

using app_test::program_timeout_ms;
using app_test::remote_program;
using app_test::rotavue_process;
using export_fixtures::file_bytes;
using export_fixtures::in_place_rewriter;

using rewrite_style = in_place_rewriter::style;

const struct {
    const char* what;
    rewrite_style how;
} rewrite_styles[] = {{"truncated, then written in two halves", rewrite_style::truncated_then_halves},
                      {"one write from the start, not truncated", rewrite_style::one_write_from_start}};

// Two versions of one photograph of `size`: the same pixels, and a comment of the same length
// that tells them apart. A read that mixes them, or that stops in the tail, still decodes whole.
std::array<QByteArray, 2> photograph_versions(const QString& path, QSize size, QColor colour, int tail_size) {
    export_fixtures::write_tagged_jpeg(path, size, colour);
    std::array<QByteArray, 2> pictures;
    for (int v = 0; v < 2; ++v) {
        export_fixtures::set_text_tags(path, {{"UserComment", "take " + std::to_string(v + 1)}});
        pictures[std::size_t(v)] = file_bytes(path);
    }
    return export_fixtures::versions_with_tails(path, pictures, tail_size);
}

// A file an export publishes from a source that is being rewritten.
struct published_copy {
    QString published;
    QString source;
    std::array<QByteArray, 2> versions;  // the source's
};

struct judgement {
    bool ok = false;
    int not_whole = 0;  // published files that are no whole version of their source
};

// One export judged by its answer and what it published. "ok": every file is a whole version of
// its source, byte for byte. "error": it names at least one of the sources, and every source whose
// file is missing or no whole version of it; an export that stopped before it published anything
// (its first photograph could not be measured) names the one it stopped at.
judgement judge(const QVariantMap& answer, const std::vector<published_copy>& copies) {
    judgement judged;
    const QString result = answer.value("Result").toString();
    const QString message = answer.value("Message").toString();
    judged.ok = result == "ok";
    EXPECT_TRUE(judged.ok || result == "error") << result.toStdString();
    bool names_a_source = false;
    bool published_any = false;
    for (const published_copy& copy : copies) {
        names_a_source = names_a_source || message.contains(copy.source);
        published_any = published_any || QFileInfo::exists(copy.published);
    }
    for (const published_copy& copy : copies) {
        if (!published_any && !judged.ok)
            break;
        if (!QFileInfo::exists(copy.published)) {
            EXPECT_FALSE(judged.ok) << copy.published.toStdString() << " was not written, answered \"ok\"";
            EXPECT_TRUE(message.contains(copy.source))
                << copy.published.toStdString() << " was not written, and " << copy.source.toStdString()
                << " is not named in: " << message.toStdString();
            continue;
        }
        const QByteArray bytes = file_bytes(copy.published);
        if (bytes == copy.versions[0] || bytes == copy.versions[1])
            continue;
        ++judged.not_whole;
        if (copy.published.endsWith(".jpg")) {  // saved again as decoded, at most: never cut short
            EXPECT_TRUE(export_fixtures::is_whole_picture(copy.published)) << copy.published.toStdString();
        }
        EXPECT_FALSE(judged.ok) << copy.published.toStdString() << " (" << bytes.size()
                                << " bytes) is no whole version of its source, answered \"ok\"";
        EXPECT_TRUE(message.contains(copy.source))
            << copy.published.toStdString() << " (" << bytes.size() << " bytes) is no whole version of "
            << copy.source.toStdString() << ", which is not named in: " << message.toStdString();
    }
    if (!judged.ok) {
        EXPECT_TRUE(names_a_source) << "an \"error\" that names none of the rewritten files: " << message.toStdString();
    }
    return judged;
}

class exports_while_rewritten : public remote_program {
protected:
    // The loaded photographs exported as "shoe" into www/, anew: the files of the export before go
    // first, so an export that leaves a file out is not judged by what an earlier one wrote.
    QVariantMap export_anew() {
        EXPECT_TRUE(QDir(home.path("www/shoe")).removeRecursively());
        controller.send("SetPath", {{"Name", "ExportLocation"}, {"Value", home.path("www")}});
        controller.send("SetPath", {{"Name", "OutputFolder"}, {"Value", "shoe"}});
        controller.send("DoAction", {{"Name", "Export"}});
        const std::size_t answers = controller.received.size() + 1;
        if (!controller.wait_for_messages(answers, program_timeout_ms)) {
            ADD_FAILURE() << "no answer\n" << program->output();
            return {};
        }
        return controller.received.back().args;
    }

    // `exports` exports while the sources of `copies` are rewritten in `how`, each judged; the
    // counts printed.
    void judge_exports_while_rewritten(const char* what, rewrite_style how, const std::vector<published_copy>& copies,
                                       int exports) {
        QStringList sources;
        in_place_rewriter::versions versions;
        for (const published_copy& copy : copies)
            if (!sources.contains(copy.source)) {
                sources << copy.source;
                versions.push_back(copy.versions);
            }
        int answered_ok = 0;
        int not_whole = 0;
        {
            const in_place_rewriter rewriter(sources, versions, how);
            for (int e = 0; e < exports; ++e) {
                SCOPED_TRACE(e);
                const judgement judged = judge(export_anew(), copies);
                answered_ok += judged.ok;
                not_whole += judged.not_whole;
            }
            EXPECT_GT(rewriter.rewrites(), exports) << "the files were rewritten while they were exported";
        }
        std::cout << what << ": " << answered_ok << " of " << exports << " exports answered \"ok\"; " << not_whole
                  << " published files were no whole version of their source\n";
        EXPECT_GT(answered_ok, 0) << "no export got through while the files were at rest now and then";
        EXPECT_TRUE(program->running());
    }
};

// Grainy photographs smaller than the preview box (copied as they are), emptied and written again
// in halves: each is published as one whole version of its file, or named.
TEST_F(exports_while_rewritten, photographs_rewritten_in_place_during_exports_are_published_whole_or_named) {
    start(0);
    constexpr int photos = 4;
    QDir().mkpath(home.path("tethered"));
    std::vector<published_copy> copies;
    for (int i = 0; i < photos; ++i) {
        const QString path = home.path(QStringLiteral("tethered/%1.jpg").arg(i + 1, 2, 10, QLatin1Char('0')));
        std::array<QByteArray, 2> versions;
        for (int v = 0; v < 2; ++v) {  // grainy: slow to write
            export_fixtures::write_grainy_jpeg(path, {240, 180}, QColor::fromHsv(i * 80 + v * 40, 200, 200));
            versions[std::size_t(v)] = file_bytes(path);
        }
        for (const char* prefix : {"", "full_"})
            copies.push_back({home.path(QStringLiteral("www/shoe/%1%2_%3.jpg").arg(prefix).arg(0).arg(i)), path, versions});
    }
    ask_export("tethered");
    ASSERT_TRUE(controller.wait_for_messages(1, program_timeout_ms)) << program->output();
    ASSERT_EQ(controller.received[0].args.value("Result"), "ok") << program->output();
    judge_exports_while_rewritten("grainy photographs", rewrite_style::truncated_then_halves, copies, 20);
}

// Photographs whose versions differ only in a tag and in the data after the picture's end: a
// read that mixes two versions, or stops in the tail, decodes whole all the same. Each of them is
// published as one whole version of its file, or named.
TEST_F(exports_while_rewritten, photographs_that_decode_whole_when_torn_are_published_as_one_version_or_named) {
    start(0);
    constexpr int photos = 6;
    int folder = 0;
    for (const auto& style : rewrite_styles) {
        SCOPED_TRACE(style.what);
        const QString tethered = home.path(QStringLiteral("tethered%1/").arg(folder++));
        QDir().mkpath(tethered);
        std::vector<published_copy> copies;
        for (int i = 0; i < photos; ++i) {
            const QString path = tethered + QStringLiteral("%1.jpg").arg(i + 1, 2, 10, QLatin1Char('0'));
            const auto versions = photograph_versions(path, {280, 180}, QColor::fromHsv(i * 50, 180, 200), 2 << 20);
            for (const char* prefix : {"", "full_"})
                copies.push_back({home.path(QStringLiteral("www/shoe/%1%2_%3.jpg").arg(prefix).arg(0).arg(i)), path, versions});
        }
        controller.send("DoAction", {{"Name", "Reset"}});
        controller.send("LoadFiles", {{"Files", QStringList{tethered}}});
        const QVariantMap at_rest = export_anew();
        ASSERT_EQ(at_rest.value("Result"), "ok") << program->output();
        judge_exports_while_rewritten(style.what, style.how, copies, 16);
    }
}

// The icons of the buttons folder the settings name, rewritten in place: each published icon is
// one whole version of the folder's, or named.
TEST_F(exports_while_rewritten, icons_of_the_buttons_folder_are_published_as_one_version_or_named) {
    const QString buttons = home.path("buttons/");
    QDir().mkpath(buttons);
    QStringList icons;
    std::map<QString, std::array<QByteArray, 2>> versions_of;
    for (const char* name : {"fullscreen", "smaller", "right", "left", "up", "down", "play", "pause", "plus", "minus"})
        for (const char* state : {"", "_over"})
            icons << QStringLiteral("%1%2.png").arg(name, state);
    icons << "drag_to_spin.png" << "x.png";
    for (int i = 0; i < icons.size(); ++i)
        versions_of[icons[i]] =
            export_fixtures::png_versions_with_tails(buttons + icons[i], {24, 24}, QColor::fromHsv(i * 15, 200, 220), 256 << 10);
    home.store_setting("settings_buttons_path", buttons);
    QDir().mkpath(home.path("small"));
    for (int i = 0; i < 2; ++i)
        export_fixtures::write_tagged_jpeg(home.path(QStringLiteral("small/%1.jpg").arg(i + 1)), {200, 150},
                                           QColor::fromHsv(i * 120, 200, 200));
    program = std::make_unique<rotavue_process>(home, QStringList{"--enable-remote"});
    ASSERT_TRUE(controller.connect_to(home.socket(), program_timeout_ms)) << program->output();
    controller.send("LoadFiles", {{"Files", QStringList{home.path("small")}}});
    const QVariantMap at_rest = export_anew();
    ASSERT_EQ(at_rest.value("Result"), "ok") << program->output();

    // The icons the export publishes, as it published them at rest: the buttons folder's own.
    std::vector<published_copy> copies;
    for (const QString& icon : QDir(home.path("www/shoe")).entryList({"*.png"}, QDir::Files)) {
        ASSERT_TRUE(versions_of.count(icon)) << icon.toStdString();
        EXPECT_EQ(file_bytes(home.path("www/shoe/" + icon)), versions_of[icon][0]) << icon.toStdString();
        copies.push_back({home.path("www/shoe/" + icon), buttons + icon, versions_of[icon]});
    }
    ASSERT_GE(copies.size(), 10u);
    for (const auto& style : rewrite_styles) {
        SCOPED_TRACE(style.what);
        judge_exports_while_rewritten(style.what, style.how, copies, 15);
    }
}

}  // namespace
