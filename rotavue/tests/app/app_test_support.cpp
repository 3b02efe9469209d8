/*
 * Fills the main window's option panel as a user would for a one-row export, and sends the
 * desktop's requests to open file addresses into a catcher's list for as long as the catcher
 * lives.
 */
#include "app_test_support.h"

#include <qv/widgets/lineedit.h>
#include <qv/widgets/radio.h>

#include <QDesktopServices>

namespace app_test {

void fill_export_panel(MainWindow& w, int columns, const QString& name) {
    w.columns_field->setText(QString::number(columns));
    w.rows_field->setText("1");
    w.start_column_field->setText("1");
    w.start_row_field->setText("1");
    w.preview_width_field->setText("200");
    w.preview_height_field->setText("200");
    w.full_width_field->setText("300");
    w.full_height_field->setText("300");
    w.button_distance_field->setText("20");
    w.autospin_speed_field->setText("4");
    w.autospin_delay_field->setText("0");
    w.export_name_field->setText(name);
    w.location_subfolder_radio->setChecked(true);
}

url_catcher::url_catcher() {
    // Qt calls the slot by its name, so open must stay a slot taking one QUrl; the destructor's
    // unset ends the redirect for every later test.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open");
}

url_catcher::~url_catcher() {
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

}  // namespace app_test
