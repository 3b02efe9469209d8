/*
 * Tests the preset bundle format end to end: bundle_file_name's suffix rule, read_preset_bundle's
 * refusals and its member-by-member reading rules for hotspots and placements, apply_preset_bundle
 * replacing the window's lists, write_preset_bundle's output under a decimal-comma locale, and
 * save_whole_file replacing a file. Reading is given the photograph count, and the placement lists
 * come back padded or cut to that count. A round trip through writer and reader, and a read of the
 * written file by Python's json module, tie the writer to this reader and to a strict outside
 * parser.
 */
#include "bundle/preset_bundle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>

using namespace bundle;

namespace {

// Expects a bundle and no error; on failure it returns an empty bundle, so the caller's own checks
// fail instead of the test crashing on an empty optional.
preset_bundle read_ok(const char* text, std::size_t images) {
    const bundle_reading r = read_preset_bundle(QByteArray(text), images);
    EXPECT_TRUE(r.bundle.has_value()) << text << ": " << r.error.toStdString();
    EXPECT_TRUE(r.error.isEmpty());
    return r.bundle.value_or(preset_bundle{});
}

std::vector<int> ids(const std::vector<hotspot>& list) {
    std::vector<int> out;
    for (const hotspot& h : list)
        out.push_back(h.id);
    return out;
}

// Sets LC_NUMERIC for its lifetime, as Qt does from the environment of a German user.
class numeric_locale {
public:
    // The current name is copied into a string because the pointer setlocale returns may be
    // overwritten by the next setlocale call; a null answer falls back to "C".
    explicit numeric_locale(const char* name) {
        const char* current = std::setlocale(LC_NUMERIC, nullptr);
        previous = current ? current : "C";
        // False when the locale is not installed; the destructor still restores the saved name
        // either way.
        active = std::setlocale(LC_NUMERIC, name) != nullptr;
    }
    ~numeric_locale() { std::setlocale(LC_NUMERIC, previous.c_str()); }
    bool active = false;

private:
    std::string previous;
};

// 0.25 as the C library prints it in the current numeric locale.
std::string comma_check() {
    // %f prints six decimals, so under a decimal-comma locale 0.25 gives "0,250000"; the tests
    // compare against that to prove the switch took effect.
    char printed[32];
    std::snprintf(printed, sizeof printed, "%f", 0.25);
    return printed;
}

// Texts that older writers mangled: quotes, backslashes, line breaks, tabs, control characters,
// non-ASCII and a character outside the basic plane.
const std::vector<hotspot> awkward_hotspots{
    {1, "C:\\icons\\star \"gold\".png", "Größe \"XL\"\tback\\slash", "/tmp/image\nname.png",
     "<p class=\"a\">Zeile 1\r\nZeile 2 \\n \u00e9\u65e5\U0001F600</p>\x01", true},
    {7, "", "", "", "", false},
    {3, "/icons/pin.png", "Pin", "", "<b>Hi</b>", false},
};

// Three photographs: the first holds an id no hotspot has and positions outside 0 to 1 (-0.125,
// 1.75), the second none, the third six-digit fractions. The round trip expects all of them back,
// so neither writer nor reader clamps or drops them.
std::vector<image_entry> placed_images() {
    return {{"/photos/a.jpg", {{1, 0.25f, 0.5f}, {3, 1.0f, 0.0f}, {99, -0.125f, 1.75f}}},
            {"/photos/b.jpg", {}},
            {"/photos/c.jpg", {{7, 0.333333f, 0.666667f}}}};
}

}  // namespace

// ".tpb" is added unless the name already ends in it, in any letter case (ring.TPB stays); a
// ".tpb" earlier in the name or in a folder does not count, and an empty name stays empty.
TEST(PresetBundle, EveryNameThatDoesNotEndInTpbGetsIt) {
    const std::pair<const char*, const char*> cases[] = {
        {"/b/plain", "/b/plain.tpb"},
        {"/b/studio_bündel", "/b/studio_bündel.tpb"},
        {"/b/sneaker v1.2", "/b/sneaker v1.2.tpb"},
        {"/b/ring.json", "/b/ring.json.tpb"},
        {"/b/ring.tpb.bak", "/b/ring.tpb.bak.tpb"},
        {"/b/ringtpb", "/b/ringtpb.tpb"},
        {"/b/studio.tpb", "/b/studio.tpb"},
        {"/b/ring.TPB", "/b/ring.TPB"},
        {"/b/ring.Tpb", "/b/ring.Tpb"},
        {"/b.d/ring", "/b.d/ring.tpb"},
        {"/b.tpb/ring", "/b.tpb/ring.tpb"},
        {"", ""},
    };
    for (const auto& [chosen, saved] : cases)
        EXPECT_EQ(bundle::bundle_file_name(QString::fromUtf8(chosen)), QString::fromUtf8(saved)) << chosen;
}

// Refused: text that is no JSON, a top level that is not an object, an object with neither list
// (the bundle below with only images_hotspots is read), and a list member that is not an array,
// even when an earlier member of the same name was one.
TEST(PresetBundle, FilesThatAreNoBundleAreRefusedWithAReason) {
    const char* cases[] = {
        "",
        " \n\t ",
        "not json at all",
        "{\"hotspots\": [",
        "{\"hotspots\": []} trailing words",
        "[{\"hotspots\": []}]",
        "\"hotspots\"",
        "42",
        "null",
        "{}",
        "{\"settings\": {\"a\": 1}}",
        "{\"hotspots\": {\"id\": 1}}",
        "{\"hotspots\": [], \"images_hotspots\": 3}",
        "{\"hotspots\": [], \"hotspots\": \"again\"}",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        const bundle_reading r = read_preset_bundle(QByteArray(text), 2);
        EXPECT_FALSE(r.bundle.has_value());
        EXPECT_FALSE(r.error.isEmpty());
    }
}

// Only a positive whole number that fits an int makes a hotspot: 0, -3, "5", 5.0, 3000000000 and a
// missing id drop it, as does any element that is no object. A duplicate id is kept as a further
// hotspot.
TEST(PresetBundle, HotspotMembersFollowTheReadingRules) {
    const preset_bundle b = read_ok(R"({"hotspots": [
        {"id": 0}, {"id": -3}, {"id": "5"}, {"id": 5.0}, {"id": 3000000000}, {"name": "no id"},
        7, "text", [1, 2], null,
        {"id": 5, "required": "yes", "name": 12, "icon": null, "image": ["x"], "html": {"a": 1}},
        {"id": 6, "required": 1},
        {"id": 8, "required": true, "name": "first", "name": "last", "id": 9, "unknown": 1, "Name": "case"},
        {"id": 5, "name": "duplicate id"}
    ]})",
                                    0);
    EXPECT_EQ(ids(b.hotspots), (std::vector<int>{5, 6, 9, 5}));
    ASSERT_EQ(b.hotspots.size(), 4u);
    // A member of the wrong type reads as empty or false rather than dropping the hotspot;
    // required is true only for the boolean true, so 1 counts as false.
    const hotspot& wrong_types = b.hotspots[0];
    EXPECT_FALSE(wrong_types.required);
    EXPECT_TRUE(wrong_types.name.isEmpty() && wrong_types.icon.isEmpty() && wrong_types.image.isEmpty() &&
                wrong_types.html.isEmpty());
    EXPECT_FALSE(b.hotspots[1].required);
    EXPECT_TRUE(b.hotspots[2].required);
    // Of a repeated member the last counts (id 9, name "last"); unknown members and "Name", which
    // differs in case, are ignored.
    EXPECT_EQ(b.hotspots[2].name, "last");
    EXPECT_EQ(b.hotspots[3].name, "duplicate id");
}

// A position that is missing, not a number, written as an integer, or beyond what a float holds
// reads as 0.5; ids follow the hotspot rule, and an element that is no array gives that photograph
// no placements.
TEST(PresetBundle, PlacementsFollowTheReadingRules) {
    const preset_bundle b = read_ok(R"({"images_hotspots": [
        [{"id": 2, "x": 1}, {"id": 2, "x": 1.0, "y": 0.25}, {"id": 0, "x": 0.1, "y": 0.1}, {"id": "3"}, 5,
         {"id": 4, "x": "0.3", "y": 1e-3}, {"id": 4, "x": 1e39, "y": -2.5}],
        "not a list",
        [{"id": 1, "x": 0.75, "y": 0.125, "x": 0.5}],
        [{"id": 1, "x": 0.1, "y": 0.1}]
    ], "hotspots": []})",
                                    3);
    // Three photographs are given, so the fourth placement list is dropped.
    ASSERT_EQ(b.placements.size(), 3u);  // the fourth element has no photograph
    const auto& first = b.placements[0];
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(first[0].x, 0.5f);  // an integer is no position
    EXPECT_EQ(first[0].y, 0.5f);
    EXPECT_EQ(first[1].x, 1.0f);
    EXPECT_EQ(first[1].y, 0.25f);
    EXPECT_EQ(first[2].x, 0.5f);
    EXPECT_FLOAT_EQ(first[2].y, 0.001f);
    EXPECT_EQ(first[3].x, 0.5f);  // beyond what a float holds
    EXPECT_EQ(first[3].y, -2.5f);
    EXPECT_TRUE(b.placements[1].empty());
    ASSERT_EQ(b.placements[2].size(), 1u);
    EXPECT_EQ(b.placements[2][0].x, 0.5f);  // the last of a repeated member counts

    // Five photographs, three elements: the last two get none.
    const preset_bundle five = read_ok(R"({"images_hotspots": [[{"id": 1, "x": 0.1, "y": 0.2}], [], []]})", 5);
    // Given five photographs and three lists, the placements are padded with empty lists up to
    // five.
    ASSERT_EQ(five.placements.size(), 5u);
    EXPECT_EQ(five.placements[0].size(), 1u);
    EXPECT_TRUE(five.placements[3].empty() && five.placements[4].empty());
}

TEST(PresetBundle, RepeatedListsAreReadInTurn) {
    // Opens with a UTF-8 byte order mark, which the reader skips; a second hotspots list is
    // appended to the first, and a second images_hotspots adds its placements to the same
    // photographs, so photograph 0 ends with two.
    const preset_bundle b = read_ok("\xEF\xBB\xBF" R"({"hotspots": [{"id": 2}], "images_hotspots": [[{"id": 2, "x": 0.1, "y": 0.1}]],
        "hotspots": [{"id": 1}], "images_hotspots": [[{"id": 1, "x": 0.2, "y": 0.2}]]})",
                                    1);
    EXPECT_EQ(ids(b.hotspots), (std::vector<int>{2, 1}));
    ASSERT_EQ(b.placements[0].size(), 2u);
    EXPECT_EQ(b.placements[0][1].id, 1);
}

TEST(PresetBundle, ApplyingReplacesHotspotsAndEveryPlacement) {
    std::vector<hotspot> hotspots{{4, "", "old", "", "", false}};
    std::vector<image_entry> images = placed_images();
    // The bundle has no placements at all, yet every photograph's placements are cleared and the
    // paths and their order stay.
    apply_preset_bundle(read_ok(R"({"hotspots": []})", images.size()), hotspots, images);
    EXPECT_TRUE(hotspots.empty());
    ASSERT_EQ(images.size(), 3u);
    for (const image_entry& entry : images)
        EXPECT_TRUE(entry.placements.empty()) << entry.path.toStdString();
    EXPECT_EQ(images[2].path, "/photos/c.jpg");
}

TEST(PresetBundle, EmptyListsWriteEmptyArrays) {
    const QByteArray text = write_preset_bundle({}, {});
    // simplified() folds the writer's line breaks and indentation into single spaces, so only the
    // members and their order are compared.
    EXPECT_EQ(text.simplified(), QByteArray("{ \"hotspots\": [], \"images_hotspots\": [] }")) << text.toStdString();
    // One photograph without placements still writes one empty array, which reads back as one
    // placement list.
    const QByteArray one_photo = write_preset_bundle({}, {{"/a.jpg", {}}});
    EXPECT_EQ(read_ok(one_photo.constData(), 1).placements.size(), 1u);
}

TEST(PresetBundle, RoundTripKeepsEveryTextAndPositionUnderAGermanLocale) {
    // Written and read back as in a program that Qt gave a German user's number format.
    numeric_locale german("de_DE.UTF-8");
    ASSERT_TRUE(german.active) << "de_DE.UTF-8 is not installed (scripts/install-deps.sh installs it)";
    ASSERT_EQ(comma_check(), "0,250000") << "the locale has no decimal comma: this test would prove nothing";
    // Positions are written with a decimal point and six decimals whatever LC_NUMERIC says: 0.25
    // becomes 0.250000 and never 0,25.
    const QByteArray text = write_preset_bundle(awkward_hotspots, placed_images());
    EXPECT_TRUE(text.contains("\"x\": 0.250000")) << text.toStdString();
    EXPECT_TRUE(text.contains("\"x\": -0.125000"));
    EXPECT_FALSE(text.contains("0,25"));
    // Member order as the other application writes it.
    EXPECT_LT(text.indexOf("\"hotspots\""), text.indexOf("\"images_hotspots\""));
    // Every indexOf finds the first occurrence, which lies in the first hotspot, so this checks
    // that hotspot's member order.
    const int first = text.indexOf("\"id\"");
    EXPECT_LT(first, text.indexOf("\"required\""));
    EXPECT_LT(text.indexOf("\"required\""), text.indexOf("\"name\""));
    EXPECT_LT(text.indexOf("\"name\""), text.indexOf("\"icon\""));
    EXPECT_LT(text.indexOf("\"icon\""), text.indexOf("\"image\""));
    EXPECT_LT(text.indexOf("\"image\""), text.indexOf("\"html\""));

    // The photographs start with no placements, so every placement compared below can only have
    // come from the bundle.
    std::vector<hotspot> hotspots;
    std::vector<image_entry> images = placed_images();
    for (image_entry& entry : images)
        entry.placements.clear();
    apply_preset_bundle(read_ok(text.constData(), images.size()), hotspots, images);

    ASSERT_EQ(hotspots.size(), awkward_hotspots.size());
    for (std::size_t i = 0; i < hotspots.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(hotspots[i].id, awkward_hotspots[i].id);
        EXPECT_EQ(hotspots[i].icon, awkward_hotspots[i].icon);
        EXPECT_EQ(hotspots[i].name, awkward_hotspots[i].name);
        EXPECT_EQ(hotspots[i].image, awkward_hotspots[i].image);
        EXPECT_EQ(hotspots[i].html, awkward_hotspots[i].html);
        EXPECT_EQ(hotspots[i].required, awkward_hotspots[i].required);
    }
    const std::vector<image_entry> expected = placed_images();
    for (std::size_t i = 0; i < images.size(); ++i) {
        ASSERT_EQ(images[i].placements.size(), expected[i].placements.size()) << i;
        for (std::size_t k = 0; k < images[i].placements.size(); ++k) {
            EXPECT_EQ(images[i].placements[k].id, expected[i].placements[k].id);
            // Six decimals put each written position within half a millionth of the float, so 5e-7
            // is the rounding the text format allows.
            EXPECT_NEAR(images[i].placements[k].x, expected[i].placements[k].x, 5e-7);
            EXPECT_NEAR(images[i].placements[k].y, expected[i].placements[k].y, 5e-7);
        }
    }
}

// The other application's writer escapes double quotes only: its bundles hold Windows paths with
// backslashes before characters that make no escape. Such a backslash is kept as written.
TEST(PresetBundle, BackslashesTheOtherApplicationLeftAreKeptAsWritten) {
    // In this raw string \" is a JSON escape for a quote, while \U, \d, \p and \2 form no escape
    // and must come back with their backslash.
    const preset_bundle read = read_ok(R"({"hotspots": [{"id": 2, "required": false, "name": "Dan's \"pin\"",
        "icon": "C:\Users\dan\icons\pin.png", "image": "D:\photos\2024\detail.jpg", "html": "<p>\d</p>"}],
        "images_hotspots": [[{"id": 2, "x": 0.5, "y": 0.5}]]})",
                                       1);
    ASSERT_EQ(read.hotspots.size(), 1u);
    EXPECT_EQ(read.hotspots[0].name, "Dan's \"pin\"");
    EXPECT_EQ(read.hotspots[0].icon, "C:\\Users\\dan\\icons\\pin.png");
    EXPECT_EQ(read.hotspots[0].image, "D:\\photos\\2024\\detail.jpg");
    EXPECT_EQ(read.hotspots[0].html, "<p>\\d</p>");
    ASSERT_EQ(read.placements.size(), 1u);
    EXPECT_EQ(read.placements[0].size(), 1u);
}

// Python's json module by default refuses raw control characters inside strings, so this passes
// only if the writer escapes the line breaks, tab and \x01 of the awkward texts; list(b) and
// list(h) check member order.
TEST(PresetBundle, PythonReadsTheWrittenBundle) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("tetherix preset bundle.tpb");
    {
        numeric_locale german("de_DE.UTF-8");
        ASSERT_TRUE(german.active) << "de_DE.UTF-8 is not installed (scripts/install-deps.sh installs it)";
        ASSERT_EQ(comma_check(), "0,250000");
        // Written under the German locale; an empty string from save_whole_file means success.
        ASSERT_EQ(save_whole_file(path, write_preset_bundle(awkward_hotspots, placed_images())), QString());
    }
    const char* check = R"(
import json, sys
b = json.load(open(sys.argv[1], encoding="utf-8"))
assert list(b) == ["hotspots", "images_hotspots"], list(b)
h = b["hotspots"][0]
assert list(h) == ["id", "required", "name", "icon", "image", "html"], list(h)
assert h["id"] == 1 and h["required"] is True
assert h["name"] == "Gr\u00f6\u00dfe \"XL\"\tback\\slash", h["name"]
assert h["icon"] == "C:\\icons\\star \"gold\".png", h["icon"]
assert h["html"] == "<p class=\"a\">Zeile 1\r\nZeile 2 \\n \u00e9\u65e5\U0001F600</p>\x01", repr(h["html"])
assert b["images_hotspots"][0][0] == {"id": 1, "x": 0.25, "y": 0.5}, b["images_hotspots"][0][0]
assert b["images_hotspots"][1] == []
assert b["images_hotspots"][2][0]["x"] == 0.333333
)";
    QProcess python;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Python runs under the same locale, so its float reading is checked against a decimal-comma
    // environment as well.
    environment.insert("LC_ALL", "de_DE.UTF-8");
    python.setProcessEnvironment(environment);
    python.start("python3", {"-c", check, path});
    // A python3 that is missing or hangs fails here, after at most thirty seconds.
    ASSERT_TRUE(python.waitForFinished(30000)) << "python3 did not run";
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
}

TEST(PresetBundle, SavingReportsWhatFailedAndKeepsTheOldFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("bundle.tpb");
    // The shorter second content must replace the first wholly, with nothing of the old bytes left
    // behind.
    ASSERT_EQ(save_whole_file(path, "old"), QString());
    ASSERT_EQ(save_whole_file(path, "new content"), QString());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("new content"));

    // A folder that does not exist, and a "folder" that is a file.
    EXPECT_NE(save_whole_file(dir.filePath("missing/bundle.tpb"), "x"), QString());
    // A path below a regular file cannot be created, so a message is returned.
    EXPECT_NE(save_whole_file(path + "/inside.tpb", "x"), QString());

    // A link planted under the bundle's name is replaced; the file it named stays as it was.
    const QString linked = dir.filePath("linked.tpb");
    // Saving through a symbolic link replaces the link with a regular file of its own and leaves
    // the file it pointed to untouched.
    ASSERT_TRUE(QFile::link(path, linked));
    ASSERT_EQ(save_whole_file(linked, "through the link?"), QString());
    EXPECT_FALSE(QFileInfo(linked).isSymLink());
    QFile named(path);
    ASSERT_TRUE(named.open(QIODevice::ReadOnly));
    EXPECT_EQ(named.readAll(), QByteArray("new content"));
    // Hidden files are listed too, so any leftover temporary file from the saves would show up
    // here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{"bundle.tpb", "linked.tpb"}));
}
