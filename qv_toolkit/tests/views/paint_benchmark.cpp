// Not a test: prints how long the image view takes to paint a 6000 x 4000 photo fitted into a
// 1000 x 700 view: the first paint after the photo is set (which makes the smooth reduced
// copies), later paints, and paints at the zoom levels of the first wheel notches in; and, for
// comparison, drawing the whole photo into the fitted rectangle with nearest-neighbour
// sampling (which aliases) and with bilinear sampling (which still aliases at this reduction).
//     qv_views_paint_benchmark [runs]     (on the offscreen platform unless QT_QPA_PLATFORM says)
#include <qv/widgets/graphics_view.h>
#include <qv/widgets/scene_image.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

namespace {

// A photo-sized image with smooth gradients and fine noise, as a photograph has.
QImage sample_photo() {
    QImage photo(6000, 4000, QImage::Format_ARGB32);
    std::mt19937 noise(7);
    for (int y = 0; y < photo.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x) {
            const int grain = int(noise() % 24);
            row[x] = qRgb((x / 24 + grain) & 255, (y / 16 + grain) & 255, ((x + y) / 40 + grain) & 255);
        }
    }
    return photo;
}

// The median of `runs` timings of `step`, in milliseconds; `prepare` runs untimed before each.
double median_ms(int runs, const std::function<void()>& prepare, const std::function<void()>& step) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        prepare();
        QElapsedTimer clock;
        clock.start();
        step();
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: destroying it on the offscreen platform leaves objects the leak checker reports.
    new QApplication(argc, argv);

    QImage photo = sample_photo();
    QGraphicsScene scene;
    auto* item = new qv::scene_image(&photo, nullptr);
    scene.addItem(item);
    scene.setSceneRect(0, 0, photo.width(), photo.height());
    qv::graphics_view view(&scene, true);
    view.setFrameStyle(0);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.resize(1000, 700);
    view.show();
    QApplication::processEvents();
    view.fitInView(scene.sceneRect(), Qt::KeepAspectRatio);
    const double fitted = view.transform().m11();

    const auto nothing = [] {};
    const auto forget_copies = [&] { item->set_image(&photo); };
    const auto paint = [&] { static_cast<void>(view.grab()); };

    std::printf("Painting a %d x %d photo in a %d x %d view (median of %d runs, ms)\n", photo.width(),
                photo.height(), view.width(), view.height(), runs);
    std::printf("  fitted (scale %.3f), first paint, making the reduced copies: %8.2f\n", fitted,
                median_ms(runs, forget_copies, paint));
    std::printf("  fitted, later paints:                                      %8.2f\n",
                median_ms(runs, nothing, paint));
    double scale = fitted;
    for (int notch = 1; notch <= 5; ++notch) {
        scale *= 1.2;
        view.setTransform(QTransform::fromScale(scale, scale));
        const double first = median_ms(runs, forget_copies, paint);
        const double later = median_ms(runs, nothing, paint);
        std::printf("  notch %d in (scale %.3f): first paint %8.2f, later paints %8.2f\n", notch, scale, first, later);
    }

    // What a plain drawing of the whole photo into the fitted rectangle costs.
    const QSize fitted_size(int(photo.width() * fitted), int(photo.height() * fitted));
    QImage canvas(view.size(), QImage::Format_ARGB32_Premultiplied);
    for (const bool smooth : {false, true}) {
        const double ms = median_ms(runs, nothing, [&] {
            QPainter painter(&canvas);
            painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
            painter.drawImage(QRect(QPoint(0, 0), fitted_size), photo);
        });
        std::printf("  comparison: the whole photo drawn %s:                 %8.2f\n",
                    smooth ? "bilinear" : "nearest ", ms);
    }
    return 0;
}
