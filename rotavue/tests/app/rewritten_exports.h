#pragma once
// The real program exporting, over and over, while another program rewrites the files it reads
// (in_place_rewriter.h): each export judged by its answer and by what it published.
#include "export_fixtures.h"
#include "in_place_rewriter.h"
#include "remote_program.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <iostream>
#include <map>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace app_test {

using export_fixtures::in_place_rewriter;
using rewrite_style = in_place_rewriter::style;

// A file an export publishes from a source that is being rewritten.
struct published_file {
    QString published;
    QString source;
    std::array<QByteArray, 2> versions;  // the source's
    // Whether the published file is one whole version of the source; by default, byte for byte.
    std::function<bool(const published_file&)> whole_version;
};

inline bool is_byte_copy(const published_file& file) {
    const QByteArray bytes = export_fixtures::file_bytes(file.published);
    return bytes == file.versions[0] || bytes == file.versions[1];
}

// Two versions of one photograph of `size`: the same pixels, and a comment of the same length
// that tells them apart, each followed by a tail of its own (export_fixtures::versions_with_tails).
// A read that mixes them, or that stops in the tail, still decodes whole.
inline std::array<QByteArray, 2> photograph_versions(const QString& path, QSize size, QColor colour, int tail_size) {
    export_fixtures::write_tagged_jpeg(path, size, colour);
    std::array<QByteArray, 2> pictures;
    for (int v = 0; v < 2; ++v) {
        export_fixtures::set_text_tags(path, {{"UserComment", "take " + std::to_string(v + 1)}});
        pictures[std::size_t(v)] = export_fixtures::file_bytes(path);
    }
    return export_fixtures::versions_with_tails(path, pictures, tail_size);
}

using photograph_maker = std::function<std::array<QByteArray, 2>(const QString& path, int i)>;

// A photograph at each of `paths` (in list order), made by `make(path, i)`, which gives its two
// versions; each published under its preview and full-size names of one row.
inline std::vector<published_file> photographs_at(const program_home& home, const QStringList& paths,
                                                  const photograph_maker& make) {
    std::vector<published_file> files;
    for (int i = 0; i < paths.size(); ++i) {
        QDir().mkpath(QFileInfo(paths[i]).path());
        const std::array<QByteArray, 2> versions = make(paths[i], i);
        for (const char* prefix : {"", "full_"})
            files.push_back({home.path(QStringLiteral("www/shoe/%1%2_%3.jpg").arg(prefix).arg(0).arg(i)), paths[i], versions, {}});
    }
    return files;
}

// `count` photographs 01.jpg ... in `folder` (ends in "/"), as photographs_at makes them.
inline std::vector<published_file> photographs_in_a_row(const program_home& home, const QString& folder, int count,
                                                        const photograph_maker& make) {
    QStringList paths;
    for (int i = 0; i < count; ++i)
        paths << folder + QStringLiteral("%1.jpg").arg(i + 1, 2, 10, QLatin1Char('0'));
    return photographs_at(home, paths, make);
}

// Files some other program has open for writing, for as long as it likes.
class held_for_writing {
public:
    explicit held_for_writing(const std::vector<published_file>& files) {
        for (const published_file& file : files)
            if (held_.empty() || paths_.back() != file.source) {
                paths_ << file.source;
                held_.push_back(::open(QFile::encodeName(file.source).constData(), O_WRONLY | O_CLOEXEC));
            }
    }
    held_for_writing(const held_for_writing&) = delete;
    held_for_writing& operator=(const held_for_writing&) = delete;
    ~held_for_writing() {
        for (const int fd : held_)
            if (fd >= 0)
                ::close(fd);
    }

    bool holding() const { return !held_.empty() && std::find(held_.begin(), held_.end(), -1) == held_.end(); }
    const QStringList& paths() const { return paths_; }

private:
    QStringList paths_;
    std::vector<int> held_;
};

struct judgement {
    bool ok = false;
    int not_whole = 0;  // published files that are no whole version of their source
};

// One export judged by its answer and what it published. "ok": every file is a whole version of
// its source. "error": it names at least one of the sources, and every source whose file is
// missing or no whole version of it; an export that stopped before it published anything (its
// first photograph could not be measured) names the one it stopped at.
inline judgement judge(const QVariantMap& answer, const std::vector<published_file>& files) {
    judgement judged;
    const QString result = answer.value("Result").toString();
    const QString message = answer.value("Message").toString();
    judged.ok = result == "ok";
    EXPECT_TRUE(judged.ok || result == "error") << result.toStdString();
    bool names_a_source = false;
    bool published_any = false;
    for (const published_file& file : files) {
        names_a_source = names_a_source || message.contains(file.source);
        published_any = published_any || QFileInfo::exists(file.published);
    }
    for (const published_file& file : files) {
        if (!published_any && !judged.ok)
            break;
        if (!QFileInfo::exists(file.published)) {
            EXPECT_FALSE(judged.ok) << file.published.toStdString() << " was not written, answered \"ok\"";
            EXPECT_TRUE(message.contains(file.source))
                << file.published.toStdString() << " was not written, and " << file.source.toStdString()
                << " is not named in: " << message.toStdString();
            continue;
        }
        if (file.whole_version ? file.whole_version(file) : is_byte_copy(file))
            continue;
        ++judged.not_whole;
        if (file.published.endsWith(".jpg")) {  // saved again as decoded, at most: never cut short
            EXPECT_TRUE(export_fixtures::is_whole_picture(file.published)) << file.published.toStdString();
        }
        EXPECT_FALSE(judged.ok) << file.published.toStdString() << " is no whole version of its source, answered \"ok\"";
        EXPECT_TRUE(message.contains(file.source))
            << file.published.toStdString() << " is no whole version of " << file.source.toStdString()
            << ", which is not named in: " << message.toStdString();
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

    // The photographs of `files` (and the folders among them) loaded in place of those before,
    // and exported at rest: "ok".
    void load_and_export_at_rest(const QStringList& files) {
        controller.send("DoAction", {{"Name", "Reset"}});
        controller.send("LoadFiles", {{"Files", files}});
        const QVariantMap at_rest = export_anew();
        ASSERT_EQ(at_rest.value("Result"), "ok") << program->output();
    }

    // Six small photographs 01.jpg ... in `folder`, copied as they are by an export: two versions
    // of 280 × 180 with tails of 240 KiB (16 blocks of 16 KiB).
    std::vector<published_file> small_copied_photographs(const QString& folder) const {
        return photographs_in_a_row(home, folder, 6, [](const QString& path, int i) {
            return photograph_versions(path, {280, 180}, QColor::fromHsv(i * 50, 180, 200), 240 << 10);
        });
    }

    // The program started with six small photographs (small_copied_photographs), exported at
    // rest, then judged over `exports` exports while they are rewritten in `how`.
    void judge_small_copies_while_rewritten(const char* what, rewrite_style how, int exports) {
        start(0);
        const std::vector<published_file> copies = small_copied_photographs(home.path("tethered/"));
        load_and_export_at_rest({home.path("tethered/")});
        if (!::testing::Test::HasFatalFailure())
            judge_exports_while_rewritten(what, how, copies, exports);
    }

    // The program started with a buttons folder in its settings whose 22 icons have two versions
    // with tails of 256 KiB (export_fixtures::png_versions_with_tails), and two small photographs
    // loaded and exported at rest: the icons it then published, each the folder's own.
    std::vector<published_file> start_with_a_buttons_folder() {
        const QString buttons = home.path("buttons/");
        QDir().mkpath(buttons);
        QStringList icons;
        std::map<QString, std::array<QByteArray, 2>> versions_of;
        for (const char* name : {"fullscreen", "smaller", "right", "left", "up", "down", "play", "pause", "plus", "minus"})
            for (const char* state : {"", "_over"})
                icons << QStringLiteral("%1%2.png").arg(name, state);
        icons << "drag_to_spin.png" << "x.png";
        for (int i = 0; i < icons.size(); ++i)
            versions_of[icons[i]] = export_fixtures::png_versions_with_tails(buttons + icons[i], {24, 24},
                                                                             QColor::fromHsv(i * 15, 200, 220), 256 << 10);
        home.store_setting("settings_buttons_path", buttons);
        QDir().mkpath(home.path("small"));
        for (int i = 0; i < 2; ++i)
            export_fixtures::write_tagged_jpeg(home.path(QStringLiteral("small/%1.jpg").arg(i + 1)), {200, 150},
                                               QColor::fromHsv(i * 120, 200, 200));
        program = std::make_unique<rotavue_process>(home, QStringList{"--enable-remote"});
        std::vector<published_file> published;
        if (!controller.connect_to(home.socket(), program_timeout_ms)) {
            ADD_FAILURE() << program->output();
            return published;
        }
        load_and_export_at_rest({home.path("small")});
        for (const QString& icon : QDir(home.path("www/shoe")).entryList({"*.png"}, QDir::Files)) {
            if (!versions_of.count(icon)) {
                ADD_FAILURE() << icon.toStdString() << " is none of the folder's icons";
                continue;
            }
            EXPECT_EQ(export_fixtures::file_bytes(home.path("www/shoe/" + icon)), versions_of[icon][0]) << icon.toStdString();
            published.push_back({home.path("www/shoe/" + icon), buttons + icon, versions_of[icon], {}});
        }
        EXPECT_GE(published.size(), 10u);
        return published;
    }

    // At least `exports` exports, and as many as six seconds take, while the sources of `files`
    // are rewritten in `how`, each judged; the counts printed.
    void judge_exports_while_rewritten(const char* what, rewrite_style how, const std::vector<published_file>& files,
                                       int exports) {
        QStringList sources;
        in_place_rewriter::versions versions;
        for (const published_file& file : files)
            if (!sources.contains(file.source)) {
                sources << file.source;
                versions.push_back(file.versions);
            }
        // However fast the exports are, they meet several of the writer's spells.
        constexpr qint64 least_time_ms = 6000;
        int exported = 0;
        int answered_ok = 0;
        int not_whole = 0;
        {
            in_place_rewriter rewriter(sources, versions, how);
            QElapsedTimer exporting;
            exporting.start();
            for (int e = 0; e < exports || exporting.elapsed() < least_time_ms; ++e) {
                SCOPED_TRACE(e);
                const judgement judged = judge(export_anew(), files);
                rewriter.export_answered();
                answered_ok += judged.ok;
                not_whole += judged.not_whole;
                ++exported;
            }
            EXPECT_GE(rewriter.rewrites(), 2 * sources.size()) << "the files were rewritten while they were exported";
        }
        std::cout << what << ": " << answered_ok << " of " << exported << " exports answered \"ok\"; " << not_whole
                  << " published files were no whole version of their source\n";
        EXPECT_GT(answered_ok, 0) << "no export got through while the files were at rest now and then";
        EXPECT_TRUE(program->running());
    }
};

}  // namespace app_test
