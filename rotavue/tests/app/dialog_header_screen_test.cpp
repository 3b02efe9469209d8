// The settings dialog and the header's mode label on a real screen, in the configuration this
// program is built with, on a private X server of the size XVFB_SCREEN gives at the scale
// QT_SCALE_FACTOR gives (2 on 1920 x 1000: 960 x 500 logical pixels). The dialog opens within
// the screen's available area, its rows scroll when they are taller than that and "Ok" stays in
// view and saves; where the rows fit, nothing scrolls. The mode label's text is never covered by
// the help or about button.
#include "app_test_support.h"

#include <app/application_config.h>
#include <app/dialog_settings.h>

#include <qv/widgets/button_dark.h>
#include <qv/widgets/checkbox.h>
#include <qv/widgets/label.h>

#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

namespace {

using app_test::when_shown;

class dialog_header_screen : public app_test::window_test {
protected:
    void SetUp() override {
        window_test::SetUp();
        if (QGuiApplication::platformName() != "xcb")
            GTEST_SKIP() << "needs the X server of scripts/with-x-server.sh";
    }
    static QString where() {
        const QScreen* screen = QGuiApplication::primaryScreen();
        return QStringLiteral("%1x%2 logical at %3")
            .arg(screen->availableGeometry().width())
            .arg(screen->availableGeometry().height())
            .arg(qApp->devicePixelRatio());
    }
};

// `inner`'s rectangle in `outer`'s coordinates.
QRect rect_in(const QWidget* inner, const QWidget* outer) {
    return QRect(inner->mapTo(outer, QPoint(0, 0)), inner->size());
}

TEST_F(dialog_header_screen, the_settings_dialog_opens_within_the_screen_and_ok_saves) {
    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRect available = window.screen()->availableGeometry();

    QRect frame;
    bool ok_in_view = false;
    bool scrolls = false;
    int rows_height = 0;
    when_shown<dialog_settings> answer([&](dialog_settings& dialog) {
        if (!QTest::qWaitForWindowExposed(&dialog))
            return dialog.reject();
        frame = dialog.frameGeometry();
        // "Ok" lies wholly inside the dialog and nothing covers it.
        const QRect ok = rect_in(dialog.ok_button, &dialog);
        ok_in_view = dialog.ok_button->isVisible() && dialog.rect().contains(ok) &&
                     dialog.ok_button->visibleRegion().boundingRect() == dialog.ok_button->rect();
        auto* rows = dialog.findChild<QScrollArea*>();
        scrolls = rows != nullptr && rows->verticalScrollBar()->isVisible();
        rows_height = rows != nullptr ? rows->widget()->height() : 0;
        // The last row, checked as the user does, then "Ok" clicked where it shows.
        dialog.always_jpeg_checkbox->click();
        QTest::mouseClick(dialog.windowHandle(), Qt::LeftButton, {}, ok.center());
    });
    window.settings_clicked();
    ASSERT_EQ(answer.count(), 1);
    EXPECT_TRUE(available.contains(frame)) << "frame " << frame.width() << "x" << frame.height() << " at "
                                           << frame.x() << "," << frame.y() << " on " << qPrintable(where());
    EXPECT_TRUE(ok_in_view) << qPrintable(where());
    QSettings store;
    EXPECT_TRUE(store.value("always_export_jpeg").toBool()) << "\"Ok\" did not save";
    // The rows scroll exactly when they are taller than what the screen leaves them.
    dialog_settings fresh(&window, window.settings);
    const int natural_height = fresh.sizeHint().height();
    EXPECT_EQ(scrolls, natural_height > available.height())
        << natural_height << " high on " << qPrintable(where());
    EXPECT_GT(rows_height, 0);
}

TEST_F(dialog_header_screen, the_header_shows_the_whole_mode_label) {
    {
        QSettings store;
        store.setValue("central_html", true);
    }
    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(20);
    if (!application_config::instance()->enable_use_central) {
        EXPECT_FALSE(window.central_mode_label->isVisible());
        return;
    }
    ASSERT_TRUE(window.central_mode_label->isVisible());
    QWidget* header = window.central_mode_label->parentWidget();
    const QRect label = rect_in(window.central_mode_label, header);
    const int text_width =
        window.central_mode_label->fontMetrics().horizontalAdvance(window.central_mode_label->text());
    const QRect text(label.topLeft(), QSize(text_width, label.height()));
    EXPECT_TRUE(header->rect().contains(text));
    EXPECT_LE(text.width(), label.width()) << "the label cuts its own text";
    int buttons_right_of_the_label = 0;
    for (auto* button : header->findChildren<qv::button_dark*>()) {
        const QRect place = rect_in(button, header);
        EXPECT_FALSE(place.intersects(text))
            << qPrintable(button->toolTip()) << " covers the label's text from x " << place.x() << " (text "
            << text.x() << " to " << text.right() << ") in a header " << header->width() << " wide on "
            << qPrintable(where());
        if (place.left() > text.left())
            ++buttons_right_of_the_label;
    }
    EXPECT_EQ(buttons_right_of_the_label, 2) << "help and about";
}

}  // namespace
