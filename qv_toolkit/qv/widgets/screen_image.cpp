#include <qv/widgets/screen_image.h>

#include <QGuiApplication>
#include <QIcon>

namespace qv {

QImage load_screen_image(const QString& path) {
    const qreal ratio = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr
                            ? qApp->devicePixelRatio()
                            : 1.0;
    // Qt's own lookup, as its icons and style sheets do it; the reader sets the ratio from the name.
    return QImage(qt_findAtNxFile(path, ratio));
}

QSize logical_size(const QImage& image) {
    const qreal ratio = image.devicePixelRatio();
    return QSize(qRound(image.width() / ratio), qRound(image.height() / ratio));
}

}  // namespace qv
