#pragma once
// Helpers of the hotspot window tests (admin configuration): photographs made in code, one of
// them shown in the preview at scale 1, and the mouse on the preview, the tiles and the strip
// through the window system's path (QWindow events), as a user's hand would come.
#include "app_test_support.h"

#include <app/rotavue_hotspot.h>

#include <qv/widgets/button_dark.h>
#include <qv/widgets/checkbox.h>
#include <qv/widgets/combobox.h>
#include <qv/widgets/lineedit.h>
#include <qv/widgets/textedit.h>

#include <qv/widgets/clickable_label.h>
#include <qv/widgets/graphics_view.h>
#include <qv/widgets/scene_image.h>
#include <qv/widgets/view_widget.h>
#include <qv/widgets/widget_box_scrollable.h>
#include <qv/widgets/widget_thumbnail.h>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QAbstractButton>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

namespace hotspot_test {

class hotspot_window : public app_test::window_test {
protected:
    QTemporaryDir scratch;
    std::unique_ptr<MainWindow> window;

    void SetUp() override {
        window_test::SetUp();
        window = std::make_unique<MainWindow>();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override { window.reset(); }

    // A new window on the same settings store, as at the program's next start.
    void restart() {
        window.reset();
        window = std::make_unique<MainWindow>();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // A small picture file of `size` in <scratch>.
    QString picture(const QString& name, QSize size = QSize(40, 20)) {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(QColor(200, 40, 40));
        const QString file = path(name);
        QDir().mkpath(QFileInfo(file).path());
        EXPECT_TRUE(image.save(file));
        return file;
    }

    QString path(const QString& name) const { return scratch.filePath(name); }

    // `count` photographs of `size` in <scratch>/photos, named 1.png ... (natural order), each
    // its own colour, as one row of the grid.
    void load_photos(int count, QSize size = QSize(400, 200)) {
        QDir().mkpath(path("photos"));
        window->images.clear();
        for (int i = 1; i <= count; ++i) {
            QImage image(size, QImage::Format_RGB32);
            image.fill(QColor(30 * i % 255, 120, 200));
            const QString file = path(QStringLiteral("photos/%1.png").arg(i));
            image.save(file);
            window->images.push_back({file, {}});
        }
        window->columns_field->setText(QString::number(count));
        window->rows_field->setText(QStringLiteral("1"));
    }

    // Shows photograph `index` of the first row in the preview by its thumbnail, then unscaled.
    void show_photo(int index) {
        window->update_labels();
        auto* tile = static_cast<qv::widget_thumbnail*>(window->thumbnail_strip->widgets.at(std::size_t(index)));
        emit tile->image_label->clicked();
        ASSERT_EQ(window->active_column, index);
        ASSERT_FALSE(window->preview_image.isNull());
        window->view_widget->set_zoom_level(1.0f);
        window->view_widget->view->centerOn(window->view_widget->scene_item);
        QTest::qWait(1);
    }

    qv::graphics_view* view() const { return window->view_widget->view; }
    QWidget* viewport() const { return view()->viewport(); }

    // A scene point of the shown photograph in viewport coordinates.
    QPoint at_scene(QPointF scene) const { return view()->mapFromScene(scene); }

    // Mouse on a widget of the window, at a position in that widget's coordinates.
    QPoint in_window(QWidget* widget, QPoint p) const { return widget->mapTo(window.get(), p); }
    void press(QWidget* widget, QPoint p) {
        QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, in_window(widget, p));
    }
    void move(QWidget* widget, QPoint p) { QTest::mouseMove(window->windowHandle(), in_window(widget, p)); }
    void release(QWidget* widget, QPoint p) {
        QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, in_window(widget, p));
    }
    void click(QWidget* widget, QPoint p) {
        press(widget, p);
        release(widget, p);
    }
    void click_preview(QPoint viewport_position) { click(viewport(), viewport_position); }

    // Places a new hotspot on the shown photograph at a scene point, as the user does: placement
    // mode on (F1), a click, and the new hotspot is the selected one.
    void place_new(QPointF scene) {
        window->selected_hotspot = -1;
        QTest::keyClick(window->windowHandle(), Qt::Key_F1);
        ASSERT_TRUE(window->pipette_button->isChecked());
        click_preview(at_scene(scene));
        ASSERT_FALSE(window->pipette_button->isChecked());
    }

    // The tiles of the strip, after the deletions the event loop owes.
    std::vector<rotavue_hotspot*> tiles() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        std::vector<rotavue_hotspot*> out;
        for (QWidget* widget : window->hotspot_strip->widgets)
            out.push_back(static_cast<rotavue_hotspot*>(widget));
        return out;
    }

    // Shows the hotspot editor, so its widgets are laid out and can be clicked.
    void open_editor() {
        if (!window->hotspots_button->isChecked())
            window->hotspots_button->click();
        QTest::qWait(1);
        window->repaint();
    }
};

// While it lives, answers every file dialog with `paths` (an empty list cancels), and keeps the
// dialog's title and start folder.
class file_dialog_answer {
public:
    explicit file_dialog_answer(QStringList paths)
        : answer([this, paths](QFileDialog& dialog) {
              if (&dialog == answered) {
                  dialog.reject();  // it did not take the answer: a test fails instead of hanging
                  return;
              }
              answered = &dialog;
              titles << dialog.windowTitle();
              folders << dialog.directory().path();
              if (paths.isEmpty()) {
                  dialog.reject();
                  return;
              }
              QString names = paths.first();
              if (paths.size() > 1) {
                  dialog.setDirectory(QFileInfo(paths.first()).path());
                  names.clear();
                  for (const QString& p : paths)
                      names += QStringLiteral("\"%1\" ").arg(QFileInfo(p).fileName());
              }
              dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(names);
              QMetaObject::invokeMethod(&dialog, "accept");
          }) {}
    int count() const { return answer.count(); }
    QStringList titles;
    QStringList folders;

private:
    QPointer<QFileDialog> answered;
    app_test::when_shown<QFileDialog> answer;
};

// While it lives, answers message boxes with `button` and keeps their texts.
class message_box_answer {
public:
    explicit message_box_answer(QMessageBox::StandardButton button = QMessageBox::Ok)
        : answer([this, button](QMessageBox& box) {
              texts << box.text();
              if (QAbstractButton* chosen = box.button(button))
                  chosen->click();
              else
                  box.reject();
          }) {}
    QStringList texts;

private:
    app_test::when_shown<QMessageBox> answer;
};

inline hotspot named(int id, const QString& name) {
    hotspot h;
    h.id = id;
    h.name = name;
    return h;
}

}  // namespace hotspot_test
