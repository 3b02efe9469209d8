// Preset bundles and settings files from the window: the round trip through the dialogs, files
// that are no bundle or can't be read or written (a box, nothing changed), and cancelled dialogs.
#include "hotspot_test_support.h"

#include <bundle/preset_bundle.h>
#include <bundle/whole_file.h>

#include <QFile>

#include <sys/stat.h>

namespace {

using hotspot_test::file_dialog_answer;
using hotspot_test::hotspot_window;
using hotspot_test::message_box_answer;
using hotspot_test::named;

// Each test starts from the same window: three photographs with the first shown, two hotspots with
// ids 1 and 4, placements on photographs 0 and 2, and the second hotspot selected.
class bundle_window : public hotspot_window {
protected:
    void SetUp() override {
        hotspot_window::SetUp();
        load_photos(3);
        show_photo(0);
        // A quote, a backslash and non-ASCII letters in the name and a newline in the HTML, so a
        // round trip also checks how the bundle escapes text.
        hotspot ring = named(1, "Ring \"gold\" \\ größe");
        ring.html = "<p>Zeile 1\nZeile 2</p>";
        ring.icon = path("icons/ring.png");
        ring.required = true;
        window->hotspots = {ring, named(4, "Clasp")};
        window->images[0].placements = {{1, 0.25f, 0.5f}, {4, 0.75f, 0.125f}};
        // Photograph 1 keeps no placements, so a round trip also has an empty list to carry.
        window->images[2].placements = {{4, 1.0f, 0.0f}};
        // An index into hotspots, not an id (a click on the second tile sets 1 below), so this
        // selects Clasp; the failure tests check it stays 1.
        window->selected_hotspot = 1;
    }

    // The QFile closes when it leaves scope, so the content is on disk before the caller opens the
    // returned path; a failed open is reported but the test goes on.
    QString write(const QString& name, const QByteArray& content) {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path(name);
    }

    // file_dialog_answer gives `file` to the next file dialog; the title check proves the import
    // button opened exactly one dialog, the open one.
    void open_bundle(const QString& file) {
        file_dialog_answer choose({file});
        window->bundle_import_button->click();
        ASSERT_EQ(choose.titles, QStringList{"Open Tetherix Preset Bundle"});
    }
};

TEST_F(bundle_window, a_saved_bundle_opens_to_the_same_hotspots_and_placements) {
    const std::vector<hotspot> saved_hotspots = window->hotspots;
    const std::vector<image_entry> saved_images = window->images;
    const QString file = path("bundles/tetherix preset bundle.tpb");
    QDir().mkpath(path("bundles"));
    {
        file_dialog_answer choose({file});
        window->bundle_export_button->click();
        ASSERT_EQ(choose.titles, QStringList{"Save as"});
    }
    ASSERT_TRUE(QFile::exists(file));
    // Saving leaves path_tetherix_preset_bundle unset; only opening stores it, as checked after
    // the import below.
    EXPECT_FALSE(window->settings.contains("path_tetherix_preset_bundle")) << "saving remembers no path";

    window->hotspots = {named(9, "other")};
    // Hotspots and placements are replaced first, so matching values below can only come from the
    // file read back.
    for (image_entry& entry : window->images)
        entry.placements = {{9, 0.1f, 0.1f}};
    open_bundle(file);

    EXPECT_EQ(window->settings.value("path_tetherix_preset_bundle").toString(), file);
    EXPECT_EQ(window->tetherix_settings_file_field->text(), file);
    EXPECT_EQ(window->selected_hotspot, -1);
    ASSERT_EQ(window->hotspots.size(), saved_hotspots.size());
    for (std::size_t i = 0; i < saved_hotspots.size(); ++i) {
        EXPECT_EQ(window->hotspots[i].id, saved_hotspots[i].id);
        EXPECT_EQ(window->hotspots[i].name, saved_hotspots[i].name);
        EXPECT_EQ(window->hotspots[i].html, saved_hotspots[i].html);
        EXPECT_EQ(window->hotspots[i].icon, saved_hotspots[i].icon);
        EXPECT_EQ(window->hotspots[i].required, saved_hotspots[i].required);
    }
    // Exact float equality holds because 0.25, 0.5, 0.75, 0.125, 1 and 0 are exact binary
    // fractions that any decimal form reads back unchanged.
    for (std::size_t i = 0; i < saved_images.size(); ++i) {
        ASSERT_EQ(window->images[i].placements.size(), saved_images[i].placements.size());
        for (std::size_t k = 0; k < saved_images[i].placements.size(); ++k) {
            EXPECT_EQ(window->images[i].placements[k].id, saved_images[i].placements[k].id);
            EXPECT_EQ(window->images[i].placements[k].x, saved_images[i].placements[k].x);
            EXPECT_EQ(window->images[i].placements[k].y, saved_images[i].placements[k].y);
        }
    }

    // The next save proposes the folder of the bundle opened last.
    file_dialog_answer cancel({});
    window->bundle_export_button->click();
    EXPECT_EQ(cancel.folders, QStringList{path("bundles")});
}

TEST_F(bundle_window, a_click_on_a_tile_after_an_import_selects_the_imported_hotspot) {
    open_editor();
    // Refreshing the editor before and after clearing the selection leaves tiles showing no
    // selection, so the import that follows changes nothing but the ids.
    window->update_selected_hotspot(nullptr);
    window->selected_hotspot = -1;
    window->update_selected_hotspot(nullptr);
    ASSERT_EQ(tiles().size(), 2u);
    // As many hotspots as before and no selection either side: only the ids differ.
    open_bundle(write("two.tpb", R"({"hotspots": [{"id": 5, "name": "five"}, {"id": 6, "name": "six"}]})"));
    ASSERT_EQ(tiles().size(), 2u);
    EXPECT_EQ(tiles()[1]->hotspot_id, 6);
    // Lets pending events run before the click reaches the rebuilt tile.
    QTest::qWait(1);
    QWidget* tile = tiles()[1];
    click(tile, tile->rect().center());
    // The clicked tile carries id 6, and the selection becomes its index 1, whose name the field
    // then shows.
    EXPECT_EQ(window->selected_hotspot, 1);
    EXPECT_EQ(window->hotspot_name_field->text(), "six");
}

TEST_F(bundle_window, a_name_typed_without_tpb_is_saved_as_a_bundle_that_opens) {
    QDir().mkpath(path("bundles"));
    // A name without the suffix gets ".tpb" added, also when it holds a dot ("v1.2"); a suffix
    // already typed, in either case, is kept as typed.
    const std::pair<QString, QString> cases[] = {
        {"studio_bündel", "studio_bündel.tpb"},
        {"sneaker v1.2", "sneaker v1.2.tpb"},
        {"ring.tpb", "ring.tpb"},
        {"RING2.TPB", "RING2.TPB"},
    };
    for (const auto& [typed, saved] : cases) {
        {
            file_dialog_answer choose({path("bundles/" + typed)});
            window->bundle_export_button->click();
            ASSERT_EQ(choose.count(), 1) << typed.toStdString();
        }
        ASSERT_TRUE(QFile::exists(path("bundles/" + saved))) << typed.toStdString();
    }
    // Exactly four files, none under the name as typed; QDir::Name sorts case-sensitively here, so
    // the upper-case name comes first.
    EXPECT_EQ(QDir(path("bundles")).entryList(QDir::Files, QDir::Name),
              QStringList({"RING2.TPB", "ring.tpb", "sneaker v1.2.tpb", "studio_bündel.tpb"}));
    // Opened again, it gives back the hotspots.
    window->hotspots.clear();
    open_bundle(path("bundles/sneaker v1.2.tpb"));
    EXPECT_EQ(window->hotspots.size(), 2u);
}

TEST_F(bundle_window, a_bundle_the_added_tpb_would_replace_is_replaced_only_when_the_user_agrees) {
    const QString existing = write("sneaker v1.2.tpb", "{\"hotspots\": []}");
    // No comes first so the file still holds its own empty list; Yes then overwrites it with the
    // window's hotspots, whose "Clasp" the check looks for.
    for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        message_box_answer box(answer);
        {
            file_dialog_answer choose({path("sneaker v1.2")});
            window->bundle_export_button->click();
        }
        ASSERT_EQ(box.texts.size(), 1);
        EXPECT_TRUE(box.texts[0].contains("sneaker v1.2.tpb")) << box.texts[0].toStdString();
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll().contains("Clasp"), answer == QMessageBox::Yes);
    }
    // In neither answer is a file left under the name as typed.
    EXPECT_FALSE(QFile::exists(path("sneaker v1.2")));
}

TEST_F(bundle_window, a_new_hotspot_takes_no_id_a_stray_placement_of_a_bundle_uses) {
    // Another program's bundle: a placement on the fifth photograph whose id names no hotspot.
    const QByteArray stray =
        R"({"hotspots": [], "images_hotspots": [[],[],[],[],[{"id":1,"x":0.9,"y":0.9}]]})";
    // Five photographs, so the bundle's five placement lists fit and the fifth holds id 1, which
    // names no hotspot.
    load_photos(5);
    open_bundle(write("stray.tpb", stray));
    ASSERT_TRUE(window->hotspots.empty());
    show_photo(0);
    // The file dialog took the window's activation with it; F1 needs it back.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    place_new(QPointF(100, 50));

    ASSERT_EQ(window->hotspots.size(), 1u);
    // Id 1 is taken by the stray placement, so the new hotspot gets 2 and the id the next one
    // would take is 3.
    EXPECT_EQ(window->hotspots[0].id, 2);
    EXPECT_EQ(window->get_hotspot_id(), 3);
    ASSERT_EQ(window->images[0].placements.size(), 1u);
    EXPECT_EQ(window->images[0].placements[0].id, 2);
    for (std::size_t i = 1; i < 4; ++i)
        EXPECT_TRUE(window->images[i].placements.empty()) << i;
    // The stray placement stays as it was read, and is saved back unchanged.
    ASSERT_EQ(window->images[4].placements.size(), 1u);
    EXPECT_EQ(window->images[4].placements[0].id, 1);
    EXPECT_EQ(window->images[4].placements[0].x, 0.9f);
    EXPECT_EQ(window->images[4].placements[0].y, 0.9f);
    {
        file_dialog_answer choose({path("saved.tpb")});
        window->bundle_export_button->click();
    }
    QFile saved(path("saved.tpb"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray text = saved.readAll();
    // Read back for five photographs, the stray placement must still be at index 4 with its
    // values.
    const bundle::bundle_reading reading = bundle::read_preset_bundle(text, 5);
    ASSERT_TRUE(reading.bundle) << text.toStdString();
    ASSERT_EQ(reading.bundle->placements[4].size(), 1u);
    EXPECT_EQ(reading.bundle->placements[4][0].id, 1);
    EXPECT_EQ(reading.bundle->placements[4][0].x, 0.9f);
    EXPECT_EQ(reading.bundle->placements[4][0].y, 0.9f);
    // The text itself holds x with six decimals, the form the save writes.
    EXPECT_TRUE(text.contains(R"("x": 0.900000)")) << text.toStdString();
}

TEST_F(bundle_window, a_file_that_is_no_bundle_says_so_and_changes_nothing) {
    const QString fifo = path("pipe.tpb");
    // A FIFO with no writer would block a plain read, so this case shows the file type is checked
    // before reading.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const struct {
        QString file;
        const char* said;
    } cases[] = {
        {write("empty.tpb", ""), "empty"},
        {write("text.tpb", "hotspots: none"), "not JSON"},
        {write("cut.tpb", R"({"hotspots": [{"id": 1)"), "not JSON"},
        {write("array.tpb", R"([{"hotspots": []}])"), "no JSON object"},
        {write("other.tpb", R"({"preset": {"hotspots": []}})"), "neither"},
        {write("types.tpb", R"({"hotspots": {"id": 1}, "images_hotspots": []})"), "not a list"},
        {fifo, "not a regular file"},
    };
    const std::vector<hotspot> before = window->hotspots;
    // A new box catcher each round, so each case must raise exactly one box naming its own reason,
    // with hotspots, placements and selection as the fixture set them.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        message_box_answer box;
        open_bundle(c.file);
        ASSERT_EQ(box.texts.size(), 1);
        EXPECT_TRUE(box.texts[0].contains(c.said)) << box.texts[0].toStdString();
        ASSERT_EQ(window->hotspots.size(), before.size());
        EXPECT_EQ(window->hotspots[0].name, before[0].name);
        EXPECT_EQ(window->images[0].placements.size(), 2u);
        EXPECT_EQ(window->images[2].placements.size(), 1u);
        EXPECT_EQ(window->selected_hotspot, 1);
    }
}

TEST_F(bundle_window, a_bundle_that_cannot_be_written_is_reported) {
    message_box_answer box;
    {
        // The folder does not exist, so the write must fail and the box must name the path.
        file_dialog_answer choose({path("no such folder/bundle.tpb")});
        window->bundle_export_button->click();
    }
    ASSERT_EQ(box.texts.size(), 1);
    EXPECT_TRUE(box.texts[0].contains("no such folder/bundle.tpb")) << box.texts[0].toStdString();
    EXPECT_FALSE(QFile::exists(path("no such folder/bundle.tpb")));
}

TEST_F(bundle_window, cancelled_dialogs_change_nothing) {
    {
        file_dialog_answer cancel({});
        window->bundle_import_button->click();
        window->bundle_export_button->click();
        window->tetherix_settings_file_button->click();
        // Three cancelled dialogs, one per button, and nothing stored or changed afterwards.
        EXPECT_EQ(cancel.count(), 3);
    }
    EXPECT_FALSE(window->settings.contains("path_tetherix_preset_bundle"));
    EXPECT_FALSE(window->settings.contains("path_tetherix_settings_file"));
    EXPECT_EQ(window->tetherix_settings_file_field->text(), "");
    EXPECT_EQ(window->hotspots.size(), 2u);
    EXPECT_EQ(window->selected_hotspot, 1);
}

TEST_F(bundle_window, the_settings_file_is_read_whole_only_when_it_is_a_regular_file) {
    // The explicit length of 12 keeps the embedded NUL and the byte after it, which the
    // one-argument QByteArray constructor would cut off at the NUL.
    const QString file = write("studio.dat", QByteArray("\x01\x02settings\0\xff", 12));
    {
        file_dialog_answer choose({file});
        window->tetherix_settings_file_button->click();
    }
    EXPECT_EQ(window->file_buffer, QByteArray("\x01\x02settings\0\xff", 12));
    EXPECT_EQ(window->settings.value("path_tetherix_settings_file").toString(), file);
    EXPECT_EQ(window->tetherix_settings_file_field->text(), file);

    // A FIFO nobody writes to: refused at once instead of waiting for a writer.
    const QString fifo = path("pipe.dat");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    message_box_answer box;
    {
        file_dialog_answer choose({fifo});
        window->tetherix_settings_file_button->click();
    }
    ASSERT_EQ(box.texts.size(), 1);
    EXPECT_TRUE(box.texts[0].contains("not a regular file"));
    EXPECT_EQ(window->file_buffer, QByteArray("\x01\x02settings\0\xff", 12));
    // The field shows the refused FIFO while file_buffer keeps the earlier file's bytes.
    EXPECT_EQ(window->tetherix_settings_file_field->text(), fifo);

    // A file beyond the cap (sparse, so it costs no disk) is refused before it is read.
    QFile huge(path("huge.dat"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // One byte beyond bundle::max_settings_file_bytes, so the size check is tested at its edge.
    ASSERT_TRUE(huge.resize(bundle::max_settings_file_bytes + 1));
    huge.close();
    {
        file_dialog_answer choose({huge.fileName()});
        window->tetherix_settings_file_button->click();
    }
    // The same catcher as for the FIFO, so this refusal is its second text.
    ASSERT_EQ(box.texts.size(), 2);
    EXPECT_TRUE(box.texts[1].contains("larger than 64 MB")) << box.texts[1].toStdString();
    EXPECT_EQ(window->file_buffer, QByteArray("\x01\x02settings\0\xff", 12));
}

}  // namespace
