#pragma once
// Photographs exported through the real program and each exported picture compared, quarter by
// quarter, with what another decoder's picture of the same file shows.
#include "remote_program.h"
#include "shown_colours.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace app_test {

// The program with the shim that notes each call of TIFFClientOpen, which FreeImage's TIFF reader
// alone calls (the program's own TIFF road opens libtiff with TIFFClientOpenExt), into `notes`.
inline QProcessEnvironment noting_freeimage_tiff_reads(const QString& notes) {
    QProcessEnvironment changes = preloading(QStringLiteral(QV_NOTE_TIFF_CLIENT_OPENS));
    changes.insert("QV_TIFF_CLIENT_OPENS_NOTES", notes);
    return changes;
}

inline QString notes_of(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Whether `message` (an export's answer) names `path` and after it `kind` ("a TIFF in grey …") as a
// kind of picture that is not supported.
inline bool named_as_not_supported(const QString& message, const QString& path, const QString& kind) {
    const int named = message.indexOf(path);
    const int kind_at = named < 0 ? -1 : message.indexOf(kind, named);
    return kind_at >= 0 && message.indexOf("a kind of picture that is not supported", kind_at) >= 0;
}

// `photos` exported by the running `program` into www/<folder>, after a reset, as `controller`
// asks (its answers before counted): the answer's arguments; none, and a failure of the test that
// names the first of `photos`, where the program ends without one or stays silent. Alone, a
// photograph is the first of its export, whose size comes from its header alone.
inline QVariantMap answer_to_export(const program_home& home, const rotavue_process& program,
                                    remote_test_client& controller, const QStringList& photos, const QString& folder) {
    const std::size_t answers = controller.received.size() + 1;
    const std::string name = QFileInfo(photos.value(0)).fileName().toStdString();
    controller.send("DoAction", {{"Name", "Reset"}});
    controller.ask_export(photos, home.path("www"), folder);
    // Until the answer comes, or the program ends without it.
    if (!wait_until([&] { return controller.received.size() >= answers || !program.running(); })) {
        ADD_FAILURE() << name << ": no answer, the program still runs: " << program.output();
        return {};
    }
    if (!controller.wait_for_messages(answers, 1000)) {
        ADD_FAILURE() << name << ": the program ended without an answer\n" << program.output();
        return {};
    }
    return controller.received.back().args;
}

// `files` exported as JPEG; the answer is "ok", and each exported picture (preview and full size)
// shows in every quarter what the picture at the same index of `judged` shows there, laid over
// white as a JPEG of a transparent picture is. `changes`: variables set in the program's
// environment beyond the home's.
inline void expect_exported_as_judged(program_home& home, std::unique_ptr<rotavue_process>& program,
                                      remote_test_client& controller, const QStringList& files,
                                      const QStringList& judged, int answer_timeout_ms = program_timeout_ms,
                                      const QProcessEnvironment& changes = {}) {
    static const QPointF quarter_points[4] = {{0.25, 0.25}, {0.75, 0.25}, {0.25, 0.75}, {0.75, 0.75}};
    ASSERT_EQ(files.size(), judged.size());
    // The program exports photographs in the order of their names: each is numbered first.
    QStringList paths;
    for (int i = 0; i < files.size(); ++i) {
        const QFileInfo file(files[i]);
        paths << file.dir().filePath(QStringLiteral("%1 ").arg(i, 3, 10, QLatin1Char('0')) + file.fileName());
        ASSERT_TRUE(QFile::rename(files[i], paths.back())) << files[i].toStdString();
    }
    home.store_output_boxes(300, 500, true);
    const QVariantMap answer = start_and_export(home, program, controller, paths, {}, changes, answer_timeout_ms);
    ASSERT_EQ(answer.value("Result").toString(), "ok") << answer.value("Message").toString().toStdString() << "\n"
                                                       << program->output();
    std::vector<looked_at> looks;
    for (const QPointF& point : quarter_points)
        looks.push_back({point, true});
    for (int i = 0; i < paths.size(); ++i) {
        const std::vector<rgba> expected = shown_colours(judged[i], looks);
        for (const char* prefix : {"", "full_"}) {
            const QString picture = home.path(QStringLiteral("www/shoe/%1%2_%3.jpg").arg(prefix).arg(0).arg(i));
            const std::vector<rgba> shown = shown_colours(picture, looks);
            for (std::size_t q = 0; q < 4; ++q)
                EXPECT_TRUE(near(shown[q], expected[q], 16))
                    << QFileInfo(paths[i]).fileName().toStdString() << " as " << prefix << "picture shows " << shown[q]
                    << " in quarter " << q << ", " << QFileInfo(judged[i]).fileName().toStdString() << " " << expected[q];
        }
    }
}

// Each of `files` exported alone, as the first photograph of an export (its size then comes from
// its header alone, without its pixels), by one program, one after the other: each answer is "ok",
// the full-size picture is of the size of the picture at the same index of `judged` (the boxes,
// `full_box` pixels square at full size, are larger than each photograph, which is then saved as
// decoded), and each exported picture shows in every quarter what that picture shows there, laid
// over white. A program that ends on a file names that file. `changes`: variables set in the
// program's environment beyond the home's.
inline void expect_each_exported_first_as_judged(program_home& home, std::unique_ptr<rotavue_process>& program,
                                                 remote_test_client& controller, const QStringList& files,
                                                 const QStringList& judged, const QProcessEnvironment& changes = {},
                                                 int full_box = 500) {
    static const QPointF quarter_points[4] = {{0.25, 0.25}, {0.75, 0.25}, {0.25, 0.75}, {0.75, 0.75}};
    ASSERT_EQ(files.size(), judged.size());
    home.store_output_boxes(300, full_box, true);
    program = std::make_unique<rotavue_process>(home, QStringList{"--enable-remote"}, QStringList{}, changes);
    ASSERT_TRUE(controller.connect_to(home.socket(), program_timeout_ms)) << program->output();
    std::vector<looked_at> looks;
    for (const QPointF& point : quarter_points)
        looks.push_back({point, true});
    for (int i = 0; i < files.size(); ++i) {
        const std::string name = QFileInfo(files[i]).fileName().toStdString();
        const QVariantMap answer = answer_to_export(home, *program, controller, {files[i]}, QStringLiteral("first%1").arg(i));
        ASSERT_FALSE(answer.isEmpty()) << name << " as the first photograph";
        EXPECT_EQ(answer.value("Result").toString(), "ok") << name << ": " << answer.value("Message").toString().toStdString();
        const QString size_format = QStringLiteral("%w %h");
        EXPECT_EQ(convert({home.path(QStringLiteral("www/first%1/full_0_0.jpg").arg(i)), "-format", size_format, "info:"}),
                  convert({judged[i] + "[0]", "-format", size_format, "info:"}))
            << name << ": the size of its picture";
        const std::vector<rgba> expected = shown_colours(judged[i], looks);
        for (const char* prefix : {"", "full_"}) {
            const QString picture = home.path(QStringLiteral("www/first%1/%2%3_0.jpg").arg(i).arg(prefix).arg(0));
            const std::vector<rgba> shown = shown_colours(picture, looks);
            for (std::size_t q = 0; q < 4; ++q)
                EXPECT_TRUE(near(shown[q], expected[q], 16))
                    << name << " first, as " << prefix << "picture shows " << shown[q] << " in quarter " << q << ", "
                    << QFileInfo(judged[i]).fileName().toStdString() << " " << expected[q];
        }
    }
}

}  // namespace app_test
