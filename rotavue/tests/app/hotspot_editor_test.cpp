// The hotspot editor's fields and icon list: what they show, and that edits reach the selected
// hotspot only.
#include "hotspot_test_support.h"

#include <qv/widgets/clickable_label.h>

#include <QSettings>

#include <functional>

#include <sys/stat.h>

namespace {

using hotspot_test::file_dialog_answer;
using hotspot_test::hotspot_window;
using hotspot_test::message_box_answer;
using hotspot_test::named;

// Fixture with two hotspots on one photograph, and a way to replace a field's whole text as a user
// would by keyboard.
class hotspot_editor : public hotspot_window {
protected:
    // One photograph with hotspots A (selected by a click on its marker) and B.
    void select_a() {
        load_photos(1);
        show_photo(0);
        hotspot a = named(1, "A");
        a.html = "<b>Hi</b>";
        window->hotspots = {a, named(2, "B")};
        window->images[0].placements = {{1, 0.5f, 0.333333f}, {2, 0.9f, 0.9f}};
        // The editor is opened before the click so that its fields exist, are laid out and get
        // filled by the selection.
        open_editor();
        // A's placement (0.5, 0.333333) on the 400 x 200 photograph at scale 1 lies at scene (200,
        // 66.6667), far from B's marker at (360, 180), so this click can only pick A, index 0.
        click_preview(at_scene(QPointF(200, 66.6667)));
        ASSERT_EQ(window->selected_hotspot, 0);
    }

    void type_into(QWidget* field, const QString& text) {
        field->setFocus();
        // Ctrl+A selects the existing text first, so the typed text replaces it instead of being
        // added to it.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, text);
    }
};

TEST_F(hotspot_editor, shows_the_selected_hotspot_as_plain_text_and_its_position_in_percent) {
    select_a();
    EXPECT_EQ(window->hotspot_name_field->text(), "A");
    EXPECT_EQ(window->hotspot_html_field->toPlainText(), "<b>Hi</b>");
    // The position is shown in percent with at most one decimal and no trailing zero: 0.5 gives
    // "50%", 0.333333 gives "33.3%".
    EXPECT_EQ(window->hotspot_x_field->text(), "50%");
    EXPECT_EQ(window->hotspot_y_field->text(), "33.3%");
    // Showing changed nothing.
    EXPECT_EQ(window->hotspots[0].html, "<b>Hi</b>");
    EXPECT_EQ(window->hotspots[0].name, "A");
    EXPECT_FALSE(window->hotspots[0].required);

    // A hotspot placed only on other photographs shows no position, not the one shown before.
    window->hotspots.push_back(named(3, "C"));
    // Selecting by C's id through its tile; C has no placement, so the position fields must be
    // emptied rather than keep A's.
    window->hotspot_tile_clicked(3);
    EXPECT_EQ(window->hotspot_name_field->text(), "C");
    EXPECT_EQ(window->hotspot_x_field->text(), "");
    EXPECT_EQ(window->hotspot_y_field->text(), "");
}

TEST_F(hotspot_editor, the_fields_follow_every_change_of_photograph_list_and_selection) {
    load_photos(3);
    show_photo(0);
    hotspot a = named(1, "A");
    a.required = true;
    window->hotspots = {a};
    window->images[0].placements = {{1, 0.657f, 0.5f}};
    window->images[1].placements = {{1, 0.635f, 0.603f}};
    open_editor();
    // 0.657 of 400 is scene x 262.8 and 0.5 of 200 is y 100, so the click lands on A's marker on
    // the first photograph.
    click_preview(at_scene(QPointF(0.657 * 400, 100)));
    ASSERT_EQ(window->selected_hotspot, 0);
    // The four visible editor values in one list, so each step is checked with a single
    // comparison.
    const auto shown = [this] {
        return QStringList{window->hotspot_name_field->text(), window->hotspot_x_field->text(),
                           window->hotspot_y_field->text(),
                           window->hotspot_required_checkbox->isChecked() ? "required" : "-"};
    };
    EXPECT_EQ(shown(), QStringList({"A", "65.7%", "50%", "required"}));

    // Each step as a user takes it: a tile clicked with the mouse, the arrow keys, the reset.
    const auto tile = [this](std::size_t column) {
        // The clickable image label of thumbnail `column` in the strip, the part a user clicks.
        return static_cast<qv::widget_thumbnail*>(window->thumbnail_strip->widgets.at(column))->image_label;
    };
    // Each action is paired with the fields it must leave. Photograph 2 has no placement of A, and
    // after the reset there is no photograph, so both show no position. Only Esc clears name and
    // Required.
    const std::pair<std::function<void()>, QStringList> steps[] = {
        {[&] { click(tile(1), tile(1)->rect().center()); }, {"A", "63.5%", "60.3%", "required"}},
        {[&] { QTest::keyClick(window->windowHandle(), Qt::Key_Right); }, {"A", "", "", "required"}},  // not placed
        {[&] { QTest::keyClick(window->windowHandle(), Qt::Key_Left); }, {"A", "63.5%", "60.3%", "required"}},
        {[&] { click(tile(0), tile(0)->rect().center()); }, {"A", "65.7%", "50%", "required"}},
        {[&] { click(window->reset_button, window->reset_button->rect().center()); }, {"A", "", "", "required"}},
        {[&] { QTest::keyClick(window->windowHandle(), Qt::Key_Escape); }, {"", "", "", "-"}},
    };
    int step = 0;
    for (const auto& [act, expected] : steps) {
        act();
        // The step number in the failure message tells which action left the wrong fields.
        EXPECT_EQ(shown(), expected) << "step " << step++;
    }
    EXPECT_TRUE(window->images.empty());
    // Every step filled the checkbox from the hotspot, and none of them wrote it back.
    EXPECT_TRUE(window->hotspots[0].required);  // showing stored nothing
}

TEST_F(hotspot_editor, edits_reach_the_selected_hotspot_only) {
    select_a();
    // Quotes in the name must be stored as typed.
    type_into(window->hotspot_name_field, "Ring \"gold\"");
    // Return commits the name field to the selected hotspot.
    QTest::keyClick(window->hotspot_name_field, Qt::Key_Return);
    type_into(window->hotspot_html_field, "<i>new</i>");
    // Required starts unchecked for A, so one click makes it true.
    window->hotspot_required_checkbox->click();
    EXPECT_EQ(window->hotspots[0].name, "Ring \"gold\"");
    EXPECT_EQ(window->hotspots[0].html, "<i>new</i>");
    EXPECT_TRUE(window->hotspots[0].required);
    EXPECT_EQ(window->hotspots[1].name, "B");
    EXPECT_EQ(window->hotspots[1].html, "");
    EXPECT_FALSE(window->hotspots[1].required);

    // Esc empties the editor, the Required box too; edits then go nowhere.
    QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(window->selected_hotspot, -1);
    EXPECT_EQ(window->hotspot_name_field->text(), "");
    EXPECT_EQ(window->hotspot_html_field->toPlainText(), "");
    EXPECT_EQ(window->hotspot_x_field->text(), "");
    EXPECT_FALSE(window->hotspot_required_checkbox->isChecked());
    // With no selection, typing, Return and a checkbox click must change neither hotspot.
    type_into(window->hotspot_name_field, "lost");
    QTest::keyClick(window->hotspot_name_field, Qt::Key_Return);
    window->hotspot_required_checkbox->click();
    EXPECT_EQ(window->hotspots[0].name, "Ring \"gold\"");
    EXPECT_EQ(window->hotspots[1].name, "B");
    EXPECT_TRUE(window->hotspots[0].required);
    EXPECT_FALSE(window->hotspots[1].required);

    // Selecting B fills the fields from B, and filling stores nothing into either hotspot.
    click_preview(at_scene(QPointF(360, 180)));
    // The click at scene (360, 180) is on B's marker: 0.9 of 400 by 0.9 of 200.
    EXPECT_EQ(window->hotspot_name_field->text(), "B");
    EXPECT_FALSE(window->hotspot_required_checkbox->isChecked());
    // The box now shows B's false, yet A keeps its true, so filling the fields stored nothing.
    EXPECT_TRUE(window->hotspots[0].required);
    EXPECT_EQ(window->hotspots[0].html, "<i>new</i>");
}

TEST_F(hotspot_editor, the_hotspot_image_comes_from_its_dialog) {
    select_a();
    const QString image = picture("detail.png");
    {
        // An empty answer cancels. The block ends the answerer before the next dialog is answered.
        file_dialog_answer cancel({});
        window->hotspot_image_button->click();
        // Exactly one dialog was shown and cancelled.
        ASSERT_EQ(cancel.count(), 1);
    }
    EXPECT_EQ(window->hotspots[0].image, "");
    // A cancelled dialog remembers no path.
    EXPECT_FALSE(window->settings.contains("image_hotspot"));
    file_dialog_answer choose({image});
    window->hotspot_image_button->click();
    EXPECT_EQ(choose.titles, QStringList{"Select Hotspot Image"});
    EXPECT_EQ(window->hotspots[0].image, image);
    EXPECT_EQ(window->hotspot_image_field->text(), image);
    // The chosen file is remembered under "image_hotspot" for the next dialog.
    EXPECT_EQ(window->settings.value("image_hotspot").toString(), image);
    EXPECT_EQ(window->hotspots[1].image, "");
}

TEST_F(hotspot_editor, the_icon_set_is_kept_sorted_in_the_settings_and_refills_change_no_hotspot) {
    const QString a = picture("icons/a.png");
    const QString b = picture("icons/b.png", QSize(30, 60));
    const QString c = picture("icons/c.png");
    // Stored in unsorted order, so that the restart shows whether the list gets sorted on reading.
    QSettings().setValue("hotspot_icons", QStringList{b, a});
    restart();
    ASSERT_EQ(window->hotspot_icon_combobox->count(), 2);
    // a comes before b, so the list is sorted.
    EXPECT_EQ(window->hotspot_icon_combobox->itemText(0), a);

    select_a();
    window->hotspots[0].icon = b;
    // Refills the editor from the changed hotspot, so the combobox moves to b.
    window->update_selected_hotspot(&window->hotspots[0]);
    EXPECT_EQ(window->hotspot_icon_combobox->currentText(), b);
    // b is 30 x 60: fitted into the 120 x 120 preview.
    EXPECT_EQ(window->hotspot_preview_label->pixmap(Qt::ReturnByValue).size(), QSize(60, 120));

    // Adding icons refills the list: the hotspot keeps b, the list still shows it.
    {
        // a is already in the set. Choosing it again must not add a duplicate.
        file_dialog_answer choose({c, a});
        window->add_icon_button->click();
        EXPECT_EQ(choose.titles, QStringList{"Open Icons"});
    }
    EXPECT_EQ(window->hotspots[0].icon, b);
    EXPECT_EQ(window->hotspot_icon_combobox->currentText(), b);
    // Three sorted entries with no second a, written back to the settings.
    EXPECT_EQ(QSettings().value("hotspot_icons").toStringList(), (QStringList{a, b, c}));
    // The first answered file, c, is remembered.
    EXPECT_EQ(QSettings().value("path_icons").toString(), c);

    // Deleting b keeps it on the hotspots that use it.
    {
        // Answering No keeps the current entry b.
        message_box_answer no(QMessageBox::No);
        window->remove_icon_button->click();
        EXPECT_EQ(no.texts, QStringList{"Do you really want to delete this icon?"});
    }
    EXPECT_EQ(window->hotspot_icons.size(), 3u);
    {
        message_box_answer yes(QMessageBox::Yes);
        // Yes removes the current entry b from the set and the settings.
        window->remove_icon_button->click();
    }
    EXPECT_EQ(QSettings().value("hotspot_icons").toStringList(), (QStringList{a, c}));
    EXPECT_EQ(window->hotspots[0].icon, b);
    EXPECT_EQ(window->hotspot_icon_combobox->currentText(), b);

    // The user's choice of an entry is stored; an entry whose file is gone is not.
    window->hotspot_icon_combobox->setCurrentIndex(1);
    // Index 1 of the remaining {a, c} is c. The 40 x 20 file is fitted to 120 x 60.
    EXPECT_EQ(window->hotspots[0].icon, c);
    EXPECT_EQ(window->hotspot_preview_label->pixmap(Qt::ReturnByValue).size(), QSize(120, 60));
    // The cache key shows whether the preview pixmap is later replaced.
    const qint64 shown = window->hotspot_preview_label->pixmap(Qt::ReturnByValue).cacheKey();
    ASSERT_TRUE(QFile::remove(a));
    // Index 0 is a, whose file is now deleted: neither the hotspot nor the preview may change.
    window->hotspot_icon_combobox->setCurrentIndex(0);
    EXPECT_EQ(window->hotspots[0].icon, c);
    EXPECT_EQ(window->hotspot_preview_label->pixmap(Qt::ReturnByValue).cacheKey(), shown);
    EXPECT_EQ(window->hotspots[1].icon, "");
}

TEST_F(hotspot_editor, an_icon_that_is_no_regular_file_is_never_opened) {
    select_a();
    const QString fifo = path("icon.png");
    // A named pipe with a picture's name. mkfifo returns 0 on success.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    window->hotspots[0].icon = fifo;
    // Opening a FIFO nobody writes to would hang the window here.
    window->update_selected_hotspot(&window->hotspots[0]);
    // The path is still listed and kept, though its content is never read.
    EXPECT_EQ(window->hotspot_icon_combobox->currentText(), fifo);
    EXPECT_EQ(window->hotspots[0].icon, fifo);
}

}  // namespace
