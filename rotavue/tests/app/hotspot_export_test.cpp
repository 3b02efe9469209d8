// Hotspots placed with the mouse reach the export's central description.
#include "hotspot_test_support.h"

#include <qv/widgets/radio.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

using hotspot_test::hotspot_window;

TEST_F(hotspot_window, the_central_description_carries_the_hotspots_placed_in_the_window) {
    load_photos(3);
    // Writes the central description that is read back below.
    window->settings.set_value("central_html", true);
    window->export_name_field->setText("ring");
    window->location_subfolder_radio->setChecked(true);
    const QString icon = picture("icons/star.png", QSize(16, 16));

    // Hotspot 1 on the first and third photographs, with an icon and HTML typed in the editor;
    // hotspot 2 on the first only.
    open_editor();
    show_photo(0);
    // Scene (100, 50) of a 400 x 200 photograph is (0.25, 0.25). The new hotspot is selected, so
    // the icon and HTML below go to it.
    place_new(QPointF(100, 50));
    window->hotspot_icons.insert(icon);
    // Refills the combobox from the set, whose only entry is the inserted icon at index 0.
    window->update_cb_hotspot_icons();
    window->hotspot_icon_combobox->setCurrentIndex(0);
    window->hotspot_html_field->setFocus();
    QTest::keyClicks(window->hotspot_html_field, "<b>Ring</b>");
    show_photo(2);
    // F1 with hotspot 1 still selected adds its placement on the third photograph at (300, 150),
    // which is 0.75, 0.75.
    QTest::keyClick(window->windowHandle(), Qt::Key_F1);
    click_preview(at_scene(QPointF(300, 150)));
    show_photo(0);
    // place_new clears the selection first, so this makes hotspot 2 at 0.5, 0.1.
    place_new(QPointF(200, 20));
    ASSERT_EQ(window->hotspots.size(), 2u);
    ASSERT_EQ(window->hotspots[0].icon, icon);

    window->save();
    ASSERT_TRUE(window->last_export.ok()) << window->last_export.summary().toStdString();
    QFile file(path("photos/ring/ring/qv_rotavue.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const QJsonObject description = QJsonDocument::fromJson(file.readAll()).object();
    const QJsonArray per_photo = description["images_hotspots"].toArray();
    ASSERT_EQ(per_photo.size(), 3);

    const QJsonArray first = per_photo[0].toArray();
    ASSERT_EQ(first.size(), 2);
    const QJsonObject ring = first[0].toObject();
    EXPECT_EQ(ring["content"].toString(), "<b>Ring</b>");
    // Tolerance of one photograph pixel: 1/400 across, 1/200 down.
    EXPECT_NEAR(ring["x"].toDouble(), 0.25, 1.0 / 400);
    EXPECT_NEAR(ring["y"].toDouble(), 0.25, 1.0 / 200);
    const QString icon_name = ring["icon"].toString();
    // The hotspot names its icon by a key into the description's icon table, which holds the PNG
    // inline.
    EXPECT_TRUE(description["icons"].toObject()[icon_name].toString().startsWith("data:image/png;base64,"));
    const QJsonObject second = first[1].toObject();
    // Hotspot 2 had no icon or HTML, so the keys are left out.
    EXPECT_FALSE(second.contains("icon"));
    EXPECT_FALSE(second.contains("content"));
    EXPECT_NEAR(second["x"].toDouble(), 0.5, 1.0 / 400);
    EXPECT_NEAR(second["y"].toDouble(), 0.1, 1.0 / 200);

    // The second photograph had no placements, but it still has its own empty entry.
    EXPECT_TRUE(per_photo[1].toArray().isEmpty());
    const QJsonArray third = per_photo[2].toArray();
    ASSERT_EQ(third.size(), 1);
    EXPECT_EQ(third[0].toObject()["icon"].toString(), icon_name);
    EXPECT_NEAR(third[0].toObject()["x"].toDouble(), 0.75, 1.0 / 400);
}

}  // namespace
