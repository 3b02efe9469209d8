// The icon step on icons of a buttons folder made here: what is written, removed, addressed and
// measured, and the settings the export reads.
#include "export_fixtures.h"

#include "export/control_icons.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace spin_export;
using namespace export_fixtures;

struct icon_folders {
    scratch s;
    // Members are initialised in declaration order, so s exists before buttons and target take
    // paths from it.
    QString buttons = s.path("buttons/");
    QString target = s.path("target/");
    icon_folders() {
        QDir().mkpath(buttons);
        QDir().mkpath(target);
        for (const char* icon : {"play", "pause"})
            for (const char* ending : {".png", "_over.png"})
                write_png(buttons + icon + ending, {24, 24}, Qt::gray);
        write_png(buttons + "play.png", {32, 32}, Qt::gray);  // taller than the rest
        write_png(buttons + "x.png", {40, 40}, Qt::gray);     // taller still, but not in the bar
    }
    icon_step_inputs inputs() const {
        icon_step_inputs in;
        in.buttons_folder = buttons;
        in.target_folder = target;
        in.icon_prefix = "spin/";
        in.groups.play = true;
        return in;
    }
};

TEST(ControlIcons, ExportedFromTheButtonsFolderAndMeasured) {
    icon_folders f;
    // An icon of an earlier export, expected to be overwritten with the buttons folder's bytes.
    write_png(f.target + "play.png", {5, 5}, Qt::red);  // an earlier export's icon
    const icon_step_result result = export_control_icons(f.inputs());
    EXPECT_TRUE(result.failures.isEmpty()) << result.failures.join('\n').toStdString();
    for (const char* icon : {"play.png", "play_over.png", "pause.png", "pause_over.png", "x.png"}) {
        EXPECT_EQ(file_bytes(f.target + icon), file_bytes(f.buttons + icon)) << icon;
        EXPECT_EQ(result.urls.at(icon), std::string("spin/") + icon);
    }
    EXPECT_EQ(result.sizes.at("play.png").width, 32);
    EXPECT_EQ(result.sizes.at("x.png").height, 40);
    // Only the bar's icons set max_height: play.png at 32 counts, x.png at 40 does not.
    EXPECT_EQ(result.max_height, 32) << "x.png does not make the bar taller";
}

// A user who edited the icons of an exported folder and made it the buttons folder: the export
// reads its icons there and leaves them as they are.
TEST(ControlIcons, TheButtonsFolderBeingTheTargetKeepsTheUsersIcons) {
    icon_folders f;
    icon_step_inputs in = f.inputs();
    in.target_folder = f.buttons;
    const std::map<QString, QByteArray> before = snapshot(f.buttons);
    // With the buttons folder as target there is nothing to write, so the files stay as they were.
    EXPECT_TRUE(icon_targets(in).isEmpty()) << icon_targets(in).join(' ').toStdString();
    const icon_step_result result = export_control_icons(in);
    EXPECT_TRUE(result.failures.isEmpty()) << result.failures.join('\n').toStdString();
    for (const auto& [file, bytes] : before)
        EXPECT_EQ(file_bytes(f.buttons + file), bytes) << file.toStdString();
    EXPECT_EQ(result.sizes.at("play.png").width, 32) << "measured as the user's icon";
    EXPECT_EQ(result.max_height, 32);
    EXPECT_EQ(result.urls.at("play.png"), "spin/play.png");
}

TEST(ControlIcons, NotExportedNothingIsWrittenOrRemoved) {
    icon_folders f;
    write_png(f.target + "play.png", {5, 5}, Qt::red);
    icon_step_inputs in = f.inputs();
    // With export_icons off the target is left alone, yet addresses still use the prefix and sizes
    // still come from the buttons folder; an icon missing there gets an address but no size.
    in.export_icons = false;
    in.icon_prefix = "https://cdn.example/";
    QFile::remove(f.buttons + "pause.png");  // missing in the folder: no size
    const icon_step_result result = export_control_icons(in);
    EXPECT_TRUE(result.failures.isEmpty());
    EXPECT_EQ(files_below(f.target), QStringList{"play.png"});
    EXPECT_EQ(image_size(f.target + "play.png"), QSize(5, 5));
    EXPECT_EQ(result.urls.at("pause.png"), "https://cdn.example/pause.png");
    EXPECT_EQ(result.sizes.count("pause.png"), 0u);
    EXPECT_EQ(result.sizes.at("play.png").width, 32);
}

TEST(ControlIcons, WhatTheButtonsFolderLacksIsTheBuiltInIcon) {
    icon_folders f;
    icon_step_inputs in = f.inputs();
    in.groups.drag_hint = true;
    // Truncated to ten bytes it no longer reads as an image, so the built-in icon is written, as
    // for drag_to_spin.png, which the folder lacks; the built-in one measures 95 × 50.
    QFile(f.buttons + "pause_over.png").resize(10);  // no image any more
    const icon_step_result result = export_control_icons(in);
    EXPECT_TRUE(result.failures.isEmpty()) << result.failures.join('\n').toStdString();
    for (const char* icon : {"drag_to_spin.png", "pause_over.png"})
        EXPECT_EQ(file_bytes(f.target + icon), file_bytes(built_in_image(icon))) << icon;
    EXPECT_EQ(image_size(f.target + "drag_to_spin.png"), QSize(95, 50));
    EXPECT_EQ(result.sizes.at("drag_to_spin.png").width, 95);
}

TEST(ControlIcons, WithoutAButtonsFolderNothingIsTakenFromTheWorkingFolder) {
    icon_folders f;
    const QString working = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(f.buttons));  // holds a play.png of 32 × 32
    icon_step_inputs in = f.inputs();
    // An empty buttons folder name must not resolve to the working folder, which holds a 32-wide
    // play.png; the built-in play.png at 24 wide is used instead.
    in.buttons_folder = buttons_folder(QString(), false);
    const icon_step_result result = export_control_icons(in);
    QDir::setCurrent(working);
    EXPECT_TRUE(result.failures.isEmpty());
    EXPECT_EQ(file_bytes(f.target + "play.png"), file_bytes(built_in_image("play.png")));
    EXPECT_EQ(result.sizes.at("play.png").width, 24);
}

TEST(ControlIcons, EmbeddedIconsAreTheBuiltInOnesAsDataAddresses) {
    icon_folders f;
    // An earlier export's icon stays: its viewer page needs it until a new page replaces it.
    write_png(f.target + "play.png", {5, 5}, Qt::red);
    const QByteArray earlier = file_bytes(f.target + "play.png");
    icon_step_inputs in = f.inputs();
    in.embed = true;
    in.buttons_folder = buttons_folder(f.buttons, true);
    // Embedding writes nothing and removes nothing in the target; each address is a base64 data
    // address of the built-in icon, and sizes are the built-in icon's.
    const icon_step_result result = export_control_icons(in);
    EXPECT_TRUE(result.failures.isEmpty());
    EXPECT_EQ(files_below(f.target), QStringList{"play.png"});
    EXPECT_EQ(file_bytes(f.target + "play.png"), earlier);
    const std::string play = result.urls.at("play.png");
    EXPECT_EQ(play, "data:image/png;base64," + file_bytes(built_in_image("play.png")).toBase64().toStdString());
    EXPECT_EQ(result.sizes.at("play.png").width, 24) << "the built-in icon is measured, not the folder's";
    EXPECT_EQ(result.max_height, 24);
}

TEST(ExportSettings, ReadWithTheirDefaults) {
    scratch s;
    QSettings settings(s.path("settings.ini"), QSettings::IniFormat);
    // The inner lambda keeps a reference to the QSettings, so the settings object must outlive
    // every read through it.
    const auto stored_in = [](const QSettings& settings) {
        return [&settings](const QString& key) { return settings.value(key); };
    };
    // Nothing stored yet: double_zoom_in defaults to true, central_html to false, and path_save
    // stays unset.
    export_settings read = read_export_settings(stored_in(settings));
    EXPECT_TRUE(read.double_zoom_in);
    EXPECT_FALSE(read.path_save.has_value());
    EXPECT_FALSE(read.central_html);

    settings.setValue("path_save", "/photos");
    settings.setValue("double_zoom_in", false);
    settings.setValue("central_html", true);
    settings.setValue("size_type", 3);
    settings.sync();
    // Reopened from disk, the INI file gives booleans back as the text "true" and "false", which
    // read_export_settings must still read as booleans.
    QSettings reopened(s.path("settings.ini"), QSettings::IniFormat);  // booleans come back as text
    read = read_export_settings(stored_in(reopened));
    EXPECT_EQ(read.path_save, QString("/photos"));
    EXPECT_FALSE(read.double_zoom_in);
    EXPECT_TRUE(read.central_html);
    EXPECT_EQ(read.size_type, 3);
}

TEST(ExportSettings, ExportNumberFromTheStoredCounter) {
    // A missing value, an unsigned number and the text a settings file returns all count; zero, a
    // negative, a non-number and 2147483647 restart at 1.
    EXPECT_EQ(export_number_from_stored(QVariant()), 1) << "never stored";
    EXPECT_EQ(export_number_from_stored(41u), 41);
    EXPECT_EQ(export_number_from_stored(QString("41")), 41) << "as a settings file gives it back";
    // A number that would break the viewer's names starts the count again.
    for (const char* stored : {"-4", "0", "many", "2147483647"})
        EXPECT_EQ(export_number_from_stored(QString(stored)), 1) << stored;
}

}  // namespace
