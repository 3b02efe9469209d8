// The thumbnail strip, the preview and the moves through rows and columns in the window.
#include "app_test_support.h"
#include "fixtures.h"
#include "window_photos.h"

#include <thumbnails/thumbnail_image.h>

#include <qv/image/allocator_tuning.h>
#include <qv/widgets/button_dark.h>
#include <qv/widgets/clickable_label.h>
#include <qv/widgets/graphics_view.h>
#include <qv/widgets/lineedit.h>
#include <qv/widgets/view_widget.h>
#include <qv/widgets/widget_box_scrollable.h>
#include <qv/widgets/widget_thumbnail.h>

#include <QDir>
#include <QTextEdit>

#include <malloc.h>
#include <mutex>

namespace {

using app_test::wait_until;
using window_photos::write_photo;

qv::widget_thumbnail* tile_at(const MainWindow& window, std::size_t column) {
    return static_cast<qv::widget_thumbnail*>(window.thumbnail_strip->widgets.at(column));
}

QStringList captions_of(const MainWindow& window, bool numbers) {
    QStringList captions;
    for (std::size_t i = 0; i < window.thumbnail_strip->widgets.size(); ++i)
        captions += numbers ? tile_at(window, i)->top_label->text() : tile_at(window, i)->bottom_label->text();
    return captions;
}

QPixmap pixmap_of(const qv::widget_thumbnail* tile) {
    return tile->image_label->pixmap(Qt::ReturnByValue);
}

// Which tile carries the selection frame; -1 for none.
int highlighted_column(const MainWindow& window) {
    int found = -1;
    for (std::size_t i = 0; i < window.thumbnail_strip->widgets.size(); ++i)
        if (tile_at(window, i)->styleSheet().contains("solid white")) {
            EXPECT_EQ(found, -1) << "two tiles are highlighted";
            found = int(i);
        }
    return found;
}

bool every_tile_has_its_picture(const MainWindow& window) {
    for (QWidget* tile : window.thumbnail_strip->widgets)
        if (pixmap_of(static_cast<qv::widget_thumbnail*>(tile)).isNull())
            return false;
    return true;
}

// How often the log window shows `line` once everything written so far has reached it.
int times_logged(MainWindow& window, const QString& line) {
    window.pump_log();
    return window.log_window->toPlainText().count(line);
}

class thumbnails : public app_test::window_folder_test {
protected:

    // A folder of `count` photographs p01.jpg … in the window, in `columns` columns; the window
    // is shown.
    void load_photos(MainWindow& window, int count, int columns) {
        QDir(folder.path()).mkdir("photos");
        for (int i = 1; i <= count; ++i)
            write_photo(path(QString("photos/p%1.jpg").arg(i, 2, 10, QLatin1Char('0'))), 64, 48,
                        QColor(10 * i, 100, 200));
        window.columns_field->setText(QString::number(columns));
        window.add_files_or_folders({path("photos")});
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Presses a key the way the user does: the window's application-wide shortcuts take it.
    void press(MainWindow& window, Qt::Key key) {
        QApplication::setActiveWindow(&window);
        QTest::keyClick(&window, key);
    }
};

TEST_F(thumbnails, twelve_photographs_in_five_columns_are_shown_row_by_row) {
    MainWindow window;
    load_photos(window, 12, 5);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Nothing was chosen yet: the first photograph is shown.
    EXPECT_EQ(highlighted_column(window), 0);
    EXPECT_EQ(window.preview_image.size(), QSize(64, 48));
    EXPECT_EQ(window.row_field->text(), "1");
    EXPECT_EQ(captions_of(window, true), QStringList({"1", "2", "3", "4", "5"}));
    EXPECT_EQ(captions_of(window, false), QStringList({"p01.jpg", "p02.jpg", "p03.jpg", "p04.jpg", "p05.jpg"}));
    ASSERT_TRUE(wait_until([&] { return window.row_up_button->isEnabled() && !window.row_down_button->isEnabled(); }));

    press(window, Qt::Key_Up);
    EXPECT_EQ(window.row_field->text(), "2");
    EXPECT_EQ(captions_of(window, false), QStringList({"p06.jpg", "p07.jpg", "p08.jpg", "p09.jpg", "p10.jpg"}));
    ASSERT_TRUE(wait_until([&] { return window.row_up_button->isEnabled() && window.row_down_button->isEnabled(); }));

    press(window, Qt::Key_Up);
    EXPECT_EQ(window.row_field->text(), "3");
    EXPECT_EQ(captions_of(window, true), QStringList({"1", "2"}));
    EXPECT_EQ(captions_of(window, false), QStringList({"p11.jpg", "p12.jpg"}));
    // The last row: the up button leads nowhere and goes grey; the down button leads to row 2.
    ASSERT_TRUE(wait_until([&] { return !window.row_up_button->isEnabled() && window.row_down_button->isEnabled(); }));
    press(window, Qt::Key_Up);
    EXPECT_EQ(window.current_row, 2);

    // Columns wrap within the short row.
    emit tile_at(window, 1)->image_label->clicked();
    EXPECT_EQ(highlighted_column(window), 1);
    press(window, Qt::Key_Right);
    EXPECT_EQ(window.active_column, 0);
    EXPECT_EQ(highlighted_column(window), 0);
    press(window, Qt::Key_Left);
    EXPECT_EQ(window.active_column, 1);
    EXPECT_EQ(highlighted_column(window), 1);

    press(window, Qt::Key_Down);
    EXPECT_EQ(window.row_field->text(), "2");
    // The column survives the row change: the same column of the new row is selected.
    EXPECT_EQ(highlighted_column(window), 1);
    EXPECT_EQ(window.preview_image.size(), QSize(64, 48));
}

TEST_F(thumbnails, a_folder_on_the_command_line_shows_its_first_row_in_natural_order_and_its_first_photograph) {
    QDir(folder.path()).mkdir("shots");
    write_photo(path("shots/img1.jpg"), 64, 48);
    for (const char* name : {"shots/img10.jpg", "shots/img2.jpg", "a_loose.jpg"})
        write_photo(path(name), 50, 50);
    MainWindow window;
    window.columns_field->setText("2");
    // As the program takes its arguments: in their order, not sorted; what does not exist is left out.
    window.add_command_line_paths({"rotavue", path("shots"), path("missing.jpg"), path("a_loose.jpg")});
    window.update_labels();
    EXPECT_EQ(window_photos::paths_of(window), QStringList({path("shots/img1.jpg"), path("shots/img2.jpg"),
                                                            path("shots/img10.jpg"), path("a_loose.jpg")}));
    EXPECT_EQ(captions_of(window, false), QStringList({"img1.jpg", "img2.jpg"}));
    EXPECT_EQ(highlighted_column(window), 0);
    EXPECT_EQ(window.preview_image.size(), QSize(64, 48));
    // The thumbnails come later, from the worker through the task queue.
    EXPECT_TRUE(window.thumbnail_cache.empty());
    EXPECT_TRUE(wait_until([&] { return window.thumbnail_cache.size() == 4 && every_tile_has_its_picture(window); }));
}

TEST_F(thumbnails, a_row_too_short_for_the_selected_column_shows_nothing_until_a_column_is_chosen) {
    MainWindow window;
    load_photos(window, 12, 5);
    window.current_row = 1;
    window.update_labels();
    emit tile_at(window, 3)->image_label->clicked();
    ASSERT_FALSE(window.preview_image.isNull());

    window.row_up_button->click();
    EXPECT_EQ(window.thumbnail_strip->widgets.size(), 2u);
    EXPECT_EQ(highlighted_column(window), -1);
    EXPECT_TRUE(window.preview_image.isNull());

    window.next_column();
    EXPECT_EQ(window.active_column, 0);
    EXPECT_EQ(highlighted_column(window), 0);
    EXPECT_FALSE(window.preview_image.isNull());
}

TEST_F(thumbnails, the_row_field_takes_row_numbers_and_rewrites_what_is_no_number) {
    MainWindow window;
    load_photos(window, 12, 5);
    const std::pair<const char*, const char*> typed[] = {{"3", "3"},  {"0", "1"},   {"-4", "1"},
                                                         {"99", "3"}, {"abc", "3"}, {"2", "2"}};
    for (const auto& [text, shown] : typed) {
        window.row_field->setText(text);
        emit window.row_field->editingFinished();
        EXPECT_EQ(window.row_field->text(), shown) << text;
    }
    EXPECT_EQ(window.current_row, 1);
}

TEST_F(thumbnails, counts_that_give_no_grid_keep_the_photographs_in_one_row_and_say_so) {
    MainWindow window;
    load_photos(window, 4, 2);
    window.rows_field->setText("2");
    ASSERT_EQ(window.thumbnail_strip->widgets.size(), 2u);
    ASSERT_TRUE(window.mismatch_label->isHidden());
    // Typed into "Horizontal" or "Vertical": none of them hides a loaded photograph.
    const std::pair<const char*, const char*> counts[] = {{"0", "2"}, {"abc", "2"}, {"", "2"}, {"-3", "2"},
                                                          {"2", "0"}, {"2", "abc"}, {"-2", "-2"}};
    for (const auto& [columns, rows] : counts) {
        window.columns_field->setText("2");
        window.rows_field->setText("2");
        window.columns_field->setText(columns);
        window.rows_field->setText(rows);
        const std::string what = std::string(columns) + " x " + rows;
        EXPECT_FALSE(window.mismatch_label->isHidden()) << what;
        const std::size_t tiles = QString(columns).toInt() >= 1 ? 2u : 4u;  // the columns field still counts
        ASSERT_EQ(window.thumbnail_strip->widgets.size(), tiles) << what;
        EXPECT_FALSE(window.preview_image.isNull()) << what;
        EXPECT_EQ(highlighted_column(window), window.active_column) << what;
    }
    // One row of all four: the row keys stay, the column keys walk through the four.
    window.columns_field->setText("none");
    emit tile_at(window, 0)->image_label->clicked();
    press(window, Qt::Key_Up);
    EXPECT_EQ(window.current_row, 0);
    for (const int expected : {1, 2, 3, 0}) {
        press(window, Qt::Key_Right);
        EXPECT_EQ(window.active_column, expected);
    }
    press(window, Qt::Key_Left);
    EXPECT_EQ(window.active_column, 3);
    EXPECT_EQ(highlighted_column(window), 3);
}

TEST_F(thumbnails, the_photograph_is_fitted_to_the_preview_as_it_is_shown) {
    QDir(folder.path()).mkdir("photos");
    for (const char* name : {"photos/1.jpg", "photos/2.jpg"})
        write_photo(path(name), 1200, 900);
    MainWindow window;
    window.columns_field->setText("2");
    // Loaded before the window is shown (as from the command line): the first photograph is
    // fitted before the window has its size.
    window.add_files_or_folders({path("photos")});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(50);
    const auto fitted = [&] {
        return window.view_widget->view->mapFromScene(QRectF(0, 0, 1200, 900)).boundingRect().size();
    };
    const QSize first = fitted();
    const QSize viewport = window.view_widget->view->viewport()->size();
    // Fitted: as wide or as high as the preview allows, less the view's margin of a few pixels.
    EXPECT_TRUE(first.width() >= viewport.width() - 6 || first.height() >= viewport.height() - 6)
        << first.width() << "x" << first.height() << " in " << viewport.width() << "x" << viewport.height();
    emit tile_at(window, 1)->image_label->clicked();
    EXPECT_EQ(fitted(), first);

    // A window made larger keeps the photograph fitted, as a click on its tile would fit it.
    window.resize(window.width() + 200, window.height() + 100);
    QTest::qWait(50);
    const QSize after_resize = fitted();
    EXPECT_GT(after_resize.width() * after_resize.height(), first.width() * first.height());
    emit tile_at(window, 1)->image_label->clicked();
    EXPECT_EQ(fitted(), after_resize);

    // A photograph the user zoomed keeps its zoom.
    window.view_widget->set_zoom_level(0.25f);
    window.resize(window.width() - 100, window.height() - 50);
    QTest::qWait(50);
    EXPECT_EQ(window.view_widget->get_zoom_level(), 0.25f);
}

TEST_F(thumbnails, the_drop_hint_shows_only_while_no_photograph_is_loaded) {
    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QWidget* viewport = window.view_widget->view->viewport();
    // The hint lies in the middle of the black preview; what it draws is not black.
    const auto hint_shown = [&] {
        const QImage shown = viewport->grab().toImage();
        const QRect middle(shown.width() / 2 - 100, shown.height() / 2 - 40, 200, 80);
        for (int y = middle.top(); y <= middle.bottom(); ++y)
            for (int x = middle.left(); x <= middle.right(); ++x)
                if (shown.pixelColor(x, y) != QColor(Qt::black))
                    return true;
        return false;
    };
    EXPECT_TRUE(hint_shown());
    // A photograph that does not load leaves the preview empty, but it is loaded: no hint.
    QFile broken(path("broken.jpg"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("no photograph");
    broken.close();
    window.columns_field->setText("0");
    window.add_files_or_folders({path("broken.jpg")});
    ASSERT_EQ(window.images.size(), 1u);
    ASSERT_TRUE(window.preview_image.isNull());
    EXPECT_FALSE(hint_shown());
    window.reset_button->click();
    EXPECT_TRUE(hint_shown());
}

TEST_F(thumbnails, thumbnails_come_from_the_worker_and_other_rows_from_the_cache) {
    MainWindow window;
    load_photos(window, 8, 4);
    ASSERT_TRUE(wait_until([&] { return window.thumbnail_cache.size() == 8 && every_tile_has_its_picture(window); }));
    // 64 × 48 is 4:3: the thumbnail fills the box's height.
    EXPECT_EQ(pixmap_of(tile_at(window, 0)).size(), QSize(106, 80));
    // Every photograph was queued, not only the row shown: the next row needs no job.
    window.row_up_button->click();
    EXPECT_TRUE(every_tile_has_its_picture(window));
}

TEST_F(thumbnails, photographs_added_behind_the_row_shown_leave_the_strip_alone) {
    MainWindow window;
    load_photos(window, 3, 3);
    ASSERT_TRUE(wait_until([&] { return window.thumbnail_cache.size() == 3 && window.worker_pool.idle(); }));
    const std::vector<QWidget*> tiles = window.thumbnail_strip->widgets;
    write_photo(path("z1.jpg"));
    write_photo(path("z2.jpg"));
    window.add_files_or_folders({path("z1.jpg"), path("z2.jpg")});
    EXPECT_EQ(window.thumbnail_strip->widgets, tiles);
    EXPECT_TRUE(window.worker_pool.idle());
    // Row 2 holds the new ones: its tiles are built and their thumbnails queued. (The button
    // takes its state from the list when it is painted next.)
    ASSERT_TRUE(wait_until([&] { return window.row_up_button->isEnabled(); }));
    window.row_up_button->click();
    EXPECT_EQ(captions_of(window, false), QStringList({"z1.jpg", "z2.jpg"}));
    EXPECT_TRUE(wait_until([&] { return every_tile_has_its_picture(window); }));
}

TEST_F(thumbnails, deep_camera_raw_and_unreadable_files_get_pictures_and_the_failure_is_logged_once) {
    qv::freeimage_bitmap deep(FreeImage_AllocateT(FIT_RGB16, 64, 48));
    fixtures::save(deep.get(), FIF_PNG, path("a_deep.png"));
    fixtures::write_dng(path("b_shot.dng"), 64, 48, [](int, int) { return std::array<float, 3>{0.6f, 0.2f, 0.1f}; });
    fixtures::write_file(path("c_notes.jpg"), std::string("not a photograph"));

    MainWindow window;
    window.columns_field->setText("4");
    window.add_files_or_folders({path("a_deep.png"), path("b_shot.dng"), path("c_notes.jpg")});
    window.show();
    ASSERT_TRUE(wait_until([&] { return window.worker_pool.idle() && every_tile_has_its_picture(window); }, 60000));
    // Pictures of the files are kept; the file that does not load has none to keep.
    const QImage no_preview = no_preview_image();
    EXPECT_NE(window.thumbnail_cache.at(path("a_deep.png")), no_preview);
    EXPECT_NE(window.thumbnail_cache.at(path("b_shot.dng")), no_preview);
    EXPECT_EQ(window.thumbnail_cache.count(path("c_notes.jpg")), 0u);
    EXPECT_EQ(tile_at(window, 2)->bottom_label->text(), "c_notes.jpg");
    EXPECT_EQ(pixmap_of(tile_at(window, 2)).size(), QSize(thumbnail_width, thumbnail_height));

    for (std::size_t column : {0u, 1u}) {
        emit tile_at(window, column)->image_label->clicked();
        EXPECT_EQ(window.preview_image.size(), QSize(64, 48)) << column;
    }
    // Clicking it, and the new thumbnail round of the rebuilt row after another sort, try the
    // file no more.
    emit tile_at(window, 2)->image_label->clicked();
    EXPECT_TRUE(window.preview_image.isNull());
    write_photo(path("d.jpg"));
    window.add_files_or_folders({path("d.jpg")});
    ASSERT_TRUE(wait_until([&] { return window.thumbnail_cache.size() == 3 && window.worker_pool.idle(); }, 60000));
    ASSERT_TRUE(wait_until([&] { return every_tile_has_its_picture(window); }));
    EXPECT_EQ(pixmap_of(tile_at(window, 2)).size(), QSize(thumbnail_width, thumbnail_height));

    EXPECT_EQ(times_logged(window, "Can't load " + path("c_notes.jpg")), 1) << window.log_window->toPlainText().toStdString();
}

TEST_F(thumbnails, an_unreadable_first_photograph_is_reported_once_though_preview_and_thumbnail_want_it_at_once) {
    QDir(folder.path()).mkdir("photos");
    fixtures::write_file(path("photos/a_broken.jpg"), std::string("not a photograph"));
    write_photo(path("photos/b.jpg"));
    MainWindow window;
    window.columns_field->setText("2");
    // The rebuilt row queues the broken file's thumbnail first and previews it at once; the
    // output size labels measure it too.
    window.add_files_or_folders({path("photos")});
    EXPECT_TRUE(window.preview_image.isNull());
    ASSERT_TRUE(wait_until([&] { return window.worker_pool.idle() && every_tile_has_its_picture(window); }));
    EXPECT_EQ(window.thumbnail_cache.count(path("photos/b.jpg")), 1u);
    EXPECT_EQ(pixmap_of(tile_at(window, 0)).size(), no_preview_image().size());

    EXPECT_EQ(times_logged(window, "Can't load " + path("photos/a_broken.jpg")), 1) << window.log_window->toPlainText().toStdString();
}

TEST_F(thumbnails, a_photograph_handed_over_while_still_being_copied_loads_once_it_is_complete) {
    write_photo(path("whole.jpg"));
    const fixtures::bytes whole = fixtures::read_file(path("whole.jpg"));
    const QString arriving = path("arriving.jpg");
    fixtures::write_file(arriving, fixtures::bytes(whole.begin(), whole.begin() + 40));
    MainWindow window;
    window.columns_field->setText("1");
    window.add_files_or_folders({arriving});
    EXPECT_TRUE(window.preview_image.isNull());
    EXPECT_EQ(window.first_image_size(), std::nullopt);
    ASSERT_TRUE(wait_until([&] { return window.worker_pool.idle() && every_tile_has_its_picture(window); }));
    EXPECT_EQ(pixmap_of(tile_at(window, 0)).size(), no_preview_image().size());

    fixtures::write_file(arriving, whole);
    // The size actions measure it, a click shows it, and its tile gets its picture.
    EXPECT_EQ(window.first_image_size(), QSize(64, 48));
    emit tile_at(window, 0)->image_label->clicked();
    EXPECT_EQ(window.preview_image.size(), QSize(64, 48));
    ASSERT_TRUE(wait_until([&] { return window.worker_pool.idle() && window.thumbnail_cache.count(arriving) == 1; }));
    ASSERT_NE(thumbnail_size(QSize(64, 48)), no_preview_image().size());
    EXPECT_EQ(pixmap_of(tile_at(window, 0)).size(), thumbnail_size(QSize(64, 48)));
}

TEST_F(thumbnails, a_reset_gives_back_the_memory_of_the_photograph_shown) {
    write_photo(path("large.jpg"), 6000, 4000);  // 96 MB once loaded, 72 MB while decoded
    write_photo(path("small.jpg"));
    if (!qv::tune_allocator_for_large_images())
        GTEST_SKIP() << "this allocator takes no settings (a sanitizer's)";
    MainWindow window;
    window.columns_field->setText("1");
    // What stays for the window's life is made first; then the heap starts without freed blocks.
    window.add_files_or_folders({path("small.jpg")});
    ASSERT_TRUE(wait_until([&] { return window.worker_pool.idle() && every_tile_has_its_picture(window); }));
    window.reset_clicked();
    ::malloc_trim(0);
    const long before = fixtures::resident_megabytes();

    window.add_files_or_folders({path("large.jpg")});
    EXPECT_EQ(window.preview_image.size(), QSize(6000, 4000));
    ASSERT_TRUE(wait_until([&] { return window.worker_pool.idle() && every_tile_has_its_picture(window); }));
    window.reset_clicked();
    EXPECT_LT(fixtures::resident_megabytes() - before, 40) << "MB still held after the reset, from " << before << " MB";
}

TEST_F(thumbnails, names_that_look_like_markup_are_shown_as_they_are) {
    const QString name = "<b>x<.b>&amp;.jpg";
    write_photo(path(name));
    MainWindow window;
    window.columns_field->setText("1");
    window.add_files_or_folders({path(name)});
    ASSERT_EQ(window.thumbnail_strip->widgets.size(), 1u);
    EXPECT_EQ(tile_at(window, 0)->bottom_label->text(), name);
    EXPECT_EQ(tile_at(window, 0)->bottom_label->textFormat(), Qt::PlainText);
}

TEST_F(thumbnails, the_preview_of_a_rebuilt_row_loads_after_the_queue_is_unlocked) {
    MainWindow window;
    load_photos(window, 6, 3);
    emit tile_at(window, 1)->image_label->clicked();
    // Whatever runs while a photograph is handed to the view (an event loop among it) must find
    // the task queue's mutex free; the drain takes it.
    int checked = 0;
    window.view_widget->view->zoom_hook = [&](float) {
        if (window.preview_image.isNull())
            return;
        ++checked;
        const bool free = window.task_queue.mutex.try_lock();
        EXPECT_TRUE(free);
        if (free)
            window.task_queue.mutex.unlock();
    };
    window.row_up_button->click();  // rebuilds the strip and reselects column 1
    EXPECT_EQ(highlighted_column(window), 1);
    EXPECT_EQ(checked, 1);
}

// Counts what the strip's widgets are sent while a row is built: a layout pass per tile made
// a row of thousands of photographs (all missing, say) take minutes to answer.
class strip_event_counter : public QObject {
public:
    explicit strip_event_counter(QWidget* content) : content(content) { qApp->installEventFilter(this); }
    ~strip_event_counter() override { qApp->removeEventFilter(this); }
    long moves = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && watched->isWidgetType() &&
            content->isAncestorOf(static_cast<QWidget*>(watched)))
            ++moves;
        return false;
    }

private:
    QWidget* content;
};

TEST_F(thumbnails, a_row_of_thousands_of_missing_photographs_is_laid_out_once) {
    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QWidget* content = window.thumbnail_strip->scroll_area->widget();
    for (const int count : {500, 1000}) {
        QStringList missing;
        for (int i = 0; i < count; ++i)
            missing << path(QString("gone/%1.jpg").arg(i));
        window.reset_clicked();
        QCoreApplication::processEvents();
        strip_event_counter counter(content);
        window.columns_field->setText(QString::number(count));
        window.add_files_or_folders(missing);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        ASSERT_EQ(window.thumbnail_strip->widgets.size(), std::size_t(count));
        EXPECT_TRUE(tile_at(window, count - 1)->isVisible());
        EXPECT_GT(tile_at(window, count - 1)->x(), tile_at(window, count - 2)->x());
        // Each tile and its labels are placed a few times, not once for every other tile.
        EXPECT_LE(counter.moves, 20L * count) << count << " tiles";
    }
}

TEST_F(thumbnails, closing_with_hundreds_of_thumbnail_jobs_queued_ends_cleanly) {
    QDir(folder.path()).mkdir("many");
    write_photo(path("many/000.jpg"), 640, 480);
    for (int i = 1; i < 300; ++i)
        ASSERT_TRUE(QFile::copy(path("many/000.jpg"), path(QString("many/%1.jpg").arg(i, 3, 10, QLatin1Char('0')))));
    auto window = std::make_unique<MainWindow>();
    window->columns_field->setText("300");
    window->add_files_or_folders({path("many")});
    {
        const std::lock_guard<std::mutex> lock(window->worker_pool.mutex);
        EXPECT_GT(window->worker_pool.tasks.size(), 100u);
    }
    window->close();
    window.reset();  // the queued jobs are dropped; a running one posts into a queue that goes
    QTest::qWait(250);
}

}  // namespace
