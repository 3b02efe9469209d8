// The export's rules on plain values: the checks of the option panel, the export name, the sizes,
// the grid names, the hotspot names, the compositing and the folder choice.
#include "export_fixtures.h"

#include "export/compositing.h"
#include "export/control_icons.h"
#include "export/export_folder.h"
#include "export/export_name.h"
#include "export/output_sizes.h"
#include "export/photo_names.h"
#include "export/unique_names.h"
#include "export/validation.h"

#include <stk/text.h>

#include <QDir>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

using namespace spin_export;
using export_fixtures::recording_host;

struct validation_case {
    const char* what;
    std::function<void(export_request&)> change;
    const char* message;  // empty: valid
};

// Every case starts from the same three-image request, so only its own change can make it fail.
// The cases show a grid of three columns and one row: starting column 3 passes, 4 fails, and
// starting row 2 fails.
TEST(ExportValidation, FirstFailingCheckGivesItsMessage) {
    // Shared by the two starting-column cases, one past the last column and column 0.
    const char* const start_column = "The entered horizontal starting image number is not a valid value.";
    // The table also fixes how the checks behave. A 100000 by 100000 grid fails with the vertical
    // message, so the column value alone passes. A distance of 0 passes while -1 and empty fail,
    // sizes of 100 fail while 101 passes, and speed and delay refuse not-a-number values and
    // values too large to hold.
    const validation_case cases[] = {
        {"usual values", [](export_request&) {}, ""},
        {"no images, every field bad too",
         [](export_request& r) {
             // With the images gone and the distance and speed set to "x" too, only the image
             // message comes back, so the image count is checked before any panel field.
             r.images.clear();
             r.panel.button_distance = r.panel.as_speed = QStringLiteral("x");
         },
         "You have no images loaded."},
        {"mismatch with central switched on but not used",
         [](export_request& r) {
             // The count mismatch is refused only in this setup: the central feature switched on
             // but central_html left false. With the feature off, or on with central_html set, the
             // same mismatch passes.
             r.panel.count_mismatch_shown = true;
             r.config.enable_use_central = true;
         },
         "The loaded image count doesn't match the entered row and column count."},
        {"mismatch without the central feature", [](export_request& r) { r.panel.count_mismatch_shown = true; }, ""},
        {"mismatch in central mode",
         [](export_request& r) {
             // Chained assignment: all three flags become true.
             r.panel.count_mismatch_shown = r.config.enable_use_central = r.settings.central_html = true;
         },
         ""},
        {"distance 0", [](export_request& r) { r.panel.button_distance = "0"; }, ""},
        {"distance -1", [](export_request& r) { r.panel.button_distance = "-1"; },
         "The entered button distance is not a valid value."},
        {"distance empty", [](export_request& r) { r.panel.button_distance = ""; },
         "The entered button distance is not a valid value."},
        {"columns 12.5", [](export_request& r) { r.panel.images_horizontal = "12.5"; },
         "The entered horizontal image number is not a valid value."},
        {"rows 0", [](export_request& r) { r.panel.images_vertical = "0"; },
         "The entered vertical image number is not a valid value."},
        {"a grid too large to count",
         [](export_request& r) { r.panel.images_horizontal = r.panel.images_vertical = "100000"; },
         "The entered vertical image number is not a valid value."},
        {"start at the last column", [](export_request& r) { r.panel.starting_horizontal = "3"; }, ""},
        {"start one past the columns", [](export_request& r) { r.panel.starting_horizontal = "4"; }, start_column},
        {"start column 0", [](export_request& r) { r.panel.starting_horizontal = "0"; }, start_column},
        {"start row 2 of 1", [](export_request& r) { r.panel.starting_vertical = "2"; },
         "The entered vertical starting image number is not a valid value."},
        {"preview height 101", [](export_request& r) { r.panel.output_height = "101"; }, ""},
        {"preview height 100", [](export_request& r) { r.panel.output_height = "100"; },
         "The entered preview output height is not a valid value."},
        {"preview width 100", [](export_request& r) { r.panel.output_width = "100"; },
         "The entered preview output width is not a valid value."},
        {"full height 100", [](export_request& r) { r.panel.output_full_height = "100"; },
         "The entered output height is not a valid value."},
        {"full width 100", [](export_request& r) { r.panel.output_full_width = "100"; },
         "The entered output width is not a valid value."},
        {"speed 0.1", [](export_request& r) { r.panel.as_speed = "0.1"; }, ""},
        {"speed 0", [](export_request& r) { r.panel.as_speed = "0"; }, "The entered rotation speed is not a valid value."},
        {"speed nan", [](export_request& r) { r.panel.as_speed = "nan"; }, "The entered rotation speed is not a valid value."},
        {"speed inf", [](export_request& r) { r.panel.as_speed = "inf"; }, "The entered rotation speed is not a valid value."},
        {"speed too large for a float", [](export_request& r) { r.panel.as_speed = "1e39"; },
         "The entered rotation speed is not a valid value."},
        {"delay -0.5", [](export_request& r) { r.panel.as_delay = "-0.5"; }, "The entered delay is not a valid value."},
        {"delay nan", [](export_request& r) { r.panel.as_delay = "nan"; }, "The entered delay is not a valid value."},
        {"delay whose milliseconds overflow", [](export_request& r) { r.panel.as_delay = "1e37"; },
         "The entered delay is not a valid value."},
    };
    // A fresh request per case keeps one case's change from leaking into the next; `what` names
    // the failing case in the output.
    for (const validation_case& c : cases) {
        export_request r = export_fixtures::request_for({"a.jpg", "b.jpg", "c.jpg"});
        c.change(r);
        EXPECT_EQ(validate(r).message.toStdString(), c.message) << c.what;
    }
}

// With a remote peer connected, starting positions outside the grid are not an error. validate
// sets them back to "1" in the request it was given and flags which of the two it reset.
TEST(ExportValidation, RemotePeerResetsTheStartingImageInsteadOfFailing) {
    export_request r = export_fixtures::request_for({"a.jpg", "b.jpg"});
    // Column 0 and row 5 both lie outside a two-image grid, so both resets are expected.
    r.panel.starting_horizontal = "0";
    r.panel.starting_vertical = "5";
    r.remote_connected = true;
    const validation_result result = validate(r);
    EXPECT_TRUE(result.ok());
    EXPECT_TRUE(result.reset_start_column);
    EXPECT_TRUE(result.reset_start_row);
    // validate writes the reset into the request's own panel fields, not only into its result.
    EXPECT_EQ(r.panel.starting_horizontal, "1");
    EXPECT_EQ(r.panel.starting_vertical, "1");
}

// The sizes the pictures get: within what their format holds they pass, upscaled or not; beyond
// it the first field in the checks' order fails with its own message and the reason.
TEST(ExportValidation, PictureSizesWithinWhatTheFormatHolds) {
    // `starts` is a prefix of the expected message, since the whole message goes on with both
    // sides of the image and the format's limit.
    struct size_case {
        QSize preview, full;
        const char* suffix;
        const char* starts;  // empty: valid
    };
    // JPEG holds 65500 a side and PNG 1000000, so 65535 × 43690 fails as JPEG on the width but
    // passes as PNG. When the preview is too wide as well as the full size, the preview message
    // comes, so the preview is checked first.
    const size_case cases[] = {
        {{300, 200}, {65500, 65500}, "jpg", ""},
        {{300, 200}, {65500, 65501}, "jpg",
         "The entered output height is not a valid value. The full size images would be 65500 × 65501 pixels, and a "
         "JPEG image holds at most 65500 pixels a side."},
        {{300, 200}, {65535, 43690}, "jpg",
         "The entered output width is not a valid value. The full size images would be 65535 × 43690"},
        {{65501, 10}, {65535, 43690}, "jpg",
         "The entered preview output width is not a valid value. The preview images would be 65501 × 10"},
        {{300, 200}, {65535, 43690}, "png", ""},
        {{300, 200}, {1000000, 1000000}, "png", ""},
        {{300, 200}, {1000001, 10}, "png",
         "The entered output width is not a valid value. The full size images would be 1000001 × 10 pixels, and a PNG "
         "image holds at most 1000000 pixels a side."},
    };
    for (const size_case& c : cases) {
        const QString message = check_picture_sizes(c.preview, c.full, c.suffix);
        // An empty `starts` marks a size pair that must give no message at all.
        const bool valid = c.starts[0] == '\0';
        EXPECT_TRUE(valid ? message.isEmpty() : message.startsWith(c.starts))
            << c.full.width() << " x " << c.full.height() << " " << c.suffix << ": " << message.toStdString();
    }
}

// Slashes and backslashes are dropped from the name, so "../x" becomes "..x". "." and "..", and
// names with a line break or tab, are refused. An empty field falls back to "rotavue", while an
// override that is empty after dropping, or becomes "..", is refused.
TEST(ExportName, IsOneFolderName) {
    struct name_case {
        QString field;
        // When set, override_name replaces the field entirely, as the "remote/name" case shows.
        std::optional<QString> override_name;
        QString name;   // expected, when accepted
        bool refused;
    };
    const name_case cases[] = {
        {"a/b\\c", std::nullopt, "abc", false},
        {"/\\//", std::nullopt, "rotavue", false},
        {"", std::nullopt, "rotavue", false},
        {"../x", std::nullopt, "..x", false},
        {"..", std::nullopt, "", true},
        {".", std::nullopt, "", true},
        {"line\nbreak", std::nullopt, "", true},
        {"tab\there", std::nullopt, "", true},
        {"Ring 42 ä", std::nullopt, "Ring 42 ä", false},
        {"field", QString("remote/name"), "remotename", false},
        {"field", QString("..\\/"), "", true},
        {"field", QString("//"), "", true},
        {"field", QString(""), "", true},
    };
    for (const name_case& c : cases) {
        const export_name_result result = export_name(c.field, c.override_name);
        // Refusal is compared for every case; the name only for accepted ones, since refused cases
        // carry no expected name.
        EXPECT_EQ(!result.ok(), c.refused) << c.field.toStdString();
        if (!c.refused) {
            EXPECT_EQ(result.name, c.name) << c.field.toStdString();
        }
    }
}

// fit_box scales the photo into the box keeping its shape and truncates the other side. A 4000 ×
// 3000 photo in an 800 × 500 box is bound by the height, giving 500 × 4000 / 3000 = 666.67, kept
// as 666. A 100 × 30000 photo in 300 × 200 would be 0.67 wide and is raised to 1.
TEST(OutputSizes, BoxesFitThePhotographsShape) {
    struct fit_case {
        QSize box, photo, fitted;
    };
    const fit_case cases[] = {
        {{800, 800}, {4000, 3000}, {800, 600}},
        {{2000, 2000}, {4000, 3000}, {2000, 1500}},
        {{800, 800}, {3000, 4000}, {600, 800}},
        {{800, 600}, {4000, 3000}, {800, 600}},  // same aspect: the height is taken
        {{800, 500}, {4000, 3000}, {666, 500}},
        {{300, 200}, {100, 30000}, {1, 200}},    // never narrower than one pixel
    };
    for (const fit_case& c : cases)
        EXPECT_EQ(fit_box(c.box, c.photo), c.fitted) << c.box.width() << "x" << c.box.height();
}

// A zoom needs a full size bigger than the preview: equal sizes, or a full size only wider at the
// same height, give none.
TEST(OutputSizes, Zoom) {
    EXPECT_TRUE(zoom_possible({800, 600}, {1000, 750}));
    EXPECT_FALSE(zoom_possible({800, 600}, {800, 600}));
    EXPECT_FALSE(zoom_possible({800, 600}, {1000, 600}));
}

// cell_of places an index in the grid from a 1-based starting column; preview_name writes the cell
// as row_column.suffix. With 12 columns from 4, index 3 is column 0, index 0 wraps to 9, and 15 is
// row 1 column 0. Inverted, columns run backwards from the start: index 4 is column 11, index 2
// column 1.
TEST(PhotoNames, StartingColumnAndInversion) {
    struct cell_case {
        int index, columns, start;
        bool invert;
        const char* preview;
    };
    const cell_case cases[] = {
        {3, 12, 4, false, "0_0.jpg"}, {0, 12, 4, false, "0_9.jpg"}, {11, 12, 4, false, "0_8.jpg"},
        {15, 12, 4, false, "1_0.jpg"}, {3, 12, 4, true, "0_0.jpg"},  {4, 12, 4, true, "0_11.jpg"},
        {2, 12, 4, true, "0_1.jpg"},   {12, 12, 1, false, "1_0.jpg"}, {23, 12, 1, false, "1_11.jpg"},
        {30, 12, 1, false, "2_6.jpg"},  // beyond the last row when there are more photographs
    };
    for (const cell_case& c : cases)
        EXPECT_EQ(preview_name(cell_of(c.index, c.columns, c.start, c.invert), "jpg"), c.preview)
            << c.index << " of " << c.columns << " from " << c.start << (c.invert ? " inverted" : "");
    // Full size names carry the same row and column, with a "full_" prefix.
    EXPECT_EQ(full_size_name({0, 3}, "png"), "full_0_3.png");
}

// Each byte becomes two upper-case hex digits, keeping a leading zero.
TEST(HotspotNames, ByteToHex) {
    EXPECT_EQ(byte_to_hex(0x05), "05");
    EXPECT_EQ(byte_to_hex(0xA0), "A0");
    EXPECT_EQ(byte_to_hex(0xFF), "FF");
}

// A path whose hash's lowest byte is `wanted`, found by trying numbered names.
std::string path_with_lowest_byte(unsigned char wanted, int from = 0) {
    // Tries "/hotspots/<n>.png" from `from` upwards. Each path's bytes are hashed with 32-bit
    // murmur3, seed 0, and the first path whose low byte matches is returned.
    for (int n = from;; ++n) {
        const std::string path = "/hotspots/" + std::to_string(n) + ".png";
        const auto hash = stk::hash_murmur3_32(reinterpret_cast<const std::uint8_t*>(path.data()), path.size(), 0);
        if ((hash & 0xFF) == wanted)
            return path;
    }
}

// The cases show a name is "i" plus the digits of the low hash byte's hex form, letters dropped:
// 0x05 gives "i05", 0x5A gives "i5". The generator remembers what it gave, so 0xA5, also "5", gets
// another all-digit name. 0xAB, with no digits, still gets a name starting with "i".
TEST(HotspotNames, DigitsOfTheHashAndRetries) {
    image_name_generator names;
    // An empty path gives "EMPTY" instead of a hashed name.
    EXPECT_EQ(names.unique_image_filename_from_filepath(""), "EMPTY");
    EXPECT_EQ(names.unique_image_filename_from_filepath(path_with_lowest_byte(0x05)), "i05");
    EXPECT_EQ(names.unique_image_filename_from_filepath(path_with_lowest_byte(0x5A)), "i5");
    // 0xA5 gives "5" too, which is taken: another name, still "i" and digits.
    const std::string retried = names.unique_image_filename_from_filepath(path_with_lowest_byte(0xA5));
    EXPECT_NE(retried, "i5");
    EXPECT_EQ(retried.find_first_not_of("0123456789", 1), std::string::npos) << retried;
    // Two letters give no digits: named all the same, without an error.
    const std::string lettered = names.unique_image_filename_from_filepath(path_with_lowest_byte(0xAB));
    EXPECT_GE(lettered.size(), 2u);
    EXPECT_EQ(lettered[0], 'i');
}

// Four hundred paths through one generator must each get a distinct name of "i" and digits; the
// loop finishing shows every call returns.
TEST(HotspotNames, ManyPathsGetDistinctNamesAndNeverStop) {
    image_name_generator names;
    std::set<std::string> given;
    int short_names = 0;
    for (int n = 0; n < 400; ++n) {
        const std::string name = names.unique_image_filename_from_filepath("/icons/" + std::to_string(n) + ".png");
        ASSERT_EQ(name[0], 'i');
        ASSERT_EQ(name.find_first_not_of("0123456789", 1), std::string::npos) << name;
        EXPECT_TRUE(given.insert(name).second) << name << " given twice";
        short_names += name.size() <= 3 ? 1 : 0;
    }
    // 10 one-digit plus 100 two-digit names make 110: every short name is taken before any longer
    // one.
    EXPECT_EQ(short_names, 110);  // every one- and two-digit name was used before the longer ones
    // The same path gives the same name in the next export.
    image_name_generator next_export;
    image_name_generator again;
    EXPECT_EQ(next_export.unique_image_filename_from_filepath("/icons/star.png"),
              again.unique_image_filename_from_filepath("/icons/star.png"));
}

// Each of a pixel's four bytes, alpha included, is mixed with white by that pixel's alpha a as
// (byte × a + 255 × (256 − a)) >> 8. Black at alpha 128 becomes (255 × 128) >> 8 = 127, with alpha
// (128 × 128 + 255 × 128) >> 8 = 191. Alpha 255 keeps the colour and alpha 0 gives white.
TEST(Compositing, OverWhiteByAlpha) {
    std::uint8_t pixels[] = {0, 0, 0, 128,  10, 20, 30, 255,  99, 99, 99, 0,  200, 100, 0, 64};
    // The count is in pixels of four bytes, so 4 covers all sixteen bytes.
    composite_over_white(pixels, 4);
    const std::uint8_t expected[] = {127, 127, 127, 191,  10, 20, 30, 255,  255, 255, 255, 255,
                                     (200 * 64 + 255 * 192) >> 8, (100 * 64 + 255 * 192) >> 8, (255 * 192) >> 8,
                                     (64 * 64 + 255 * 192) >> 8};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(int(pixels[i]), int(expected[i])) << "byte " << i;
}

// choose_export_folder only chooses. A subfolder of the images gets the export name and a slash,
// with path_save the images' folder plus a slash. Beside the images, the folder gets a slash and
// path_save has none. No host here has anything stored.
TEST(ExportFolder, LocationRules) {
    export_fixtures::scratch scratch;
    const QString photos = scratch.path("photos/ring");
    ASSERT_TRUE(QDir().mkpath(photos));
    folder_inputs in;
    in.first_photo = photos + "/ring01.jpg";
    in.export_name = "ring42";

    // Chosen, not yet stored: the export stores it once nothing refuses it any more.
    const auto expect_chosen = [](const std::optional<chosen_folder>& chosen, const QString& folder,
                                  const std::optional<QString>& path_save, bool override_used) {
        ASSERT_TRUE(chosen.has_value()) << folder.toStdString();
        EXPECT_EQ(chosen->folder, folder);
        EXPECT_EQ(chosen->path_save, path_save) << folder.toStdString();
        EXPECT_EQ(chosen->override_used, override_used) << folder.toStdString();
    };
    recording_host host;
    in.location = folder_choice::subfolder_of_images;
    expect_chosen(choose_export_folder(in, host), photos + "/ring42/", photos + "/", false);
    in.location = folder_choice::besides_images;
    expect_chosen(choose_export_folder(in, host), photos + "/", photos, false);
    in.first_photo = "/ring01.jpg";  // the root folder: stored as "/", the slash comes back
    expect_chosen(choose_export_folder(in, host), "/", QString("/"), false);
    EXPECT_TRUE(host.stored.empty());

    recording_host asked;
    in.location = folder_choice::ask;
    in.path_save = photos;
    EXPECT_FALSE(choose_export_folder(in, asked).has_value());  // cancelled
    // The dialog was opened once, from the remembered path_save.
    EXPECT_EQ(asked.asked_from, QStringList{photos});
    asked.folder_answer = scratch.path("out");
    // An answered dialog gives the answer with a slash as the folder and without one as path_save.
    expect_chosen(choose_export_folder(in, asked), scratch.path("out/"), scratch.path("out"), false);

    recording_host overridden;
    // An override wins over asking: its folder is used with a slash added, path_save stays unset,
    // and no dialog opens.
    in.override_folder = scratch.path("remote");
    expect_chosen(choose_export_folder(in, overridden), scratch.path("remote/"), std::nullopt, true);
    EXPECT_TRUE(overridden.asked_from.isEmpty());
    // The override is reported only through override_used; the host's count of overrides is left
    // at zero.
    EXPECT_EQ(overridden.overrides_used, 0);
    EXPECT_TRUE(asked.stored.empty() && overridden.stored.empty());
}

// A first folder that is given but missing goes straight to the Pictures location, skipping the
// second argument. The second is used only when no first folder is given, and every fallback to
// Pictures ends in a slash.
TEST(ExportFolder, DialogStartsWhereItCan) {
    export_fixtures::scratch scratch;
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) + "/";
    EXPECT_EQ(dialog_start_folder(scratch.path("a"), scratch.path()), pictures);  // "a" does not exist
    EXPECT_EQ(dialog_start_folder(std::nullopt, scratch.path()), scratch.path());
    EXPECT_EQ(dialog_start_folder(scratch.path(), QString("/elsewhere")), scratch.path());
    EXPECT_EQ(dialog_start_folder(std::nullopt, std::nullopt), pictures);
}

// icon_files lists each switched-on group's files in a fixed order. Play alone gives five: play
// and pause, each followed by its _over file, then x.png. All six groups give 22.
TEST(ControlIcons, GroupsInOrder) {
    icon_groups only_play;
    only_play.play = true;
    const std::vector<QString> expected = {"play.png", "play_over.png", "pause.png", "pause_over.png", "x.png"};
    EXPECT_EQ(icon_files(only_play), expected);
    icon_groups all{true, true, true, true, true, true};
    EXPECT_EQ(icon_files(all).size(), 22u);
    // buttons_folder adds a trailing slash only when it is missing and leaves an empty folder
    // empty. With its flag set, it returns ":/images/" whatever the path.
    EXPECT_EQ(buttons_folder("/b", false), "/b/");
    EXPECT_EQ(buttons_folder("/b/", false), "/b/");
    EXPECT_EQ(buttons_folder("/b", true), ":/images/");
    EXPECT_EQ(buttons_folder("", false), "");
}

}  // namespace
