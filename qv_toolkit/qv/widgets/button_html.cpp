/*
 * Renders an HTML string with a QTextDocument into a transparent pixmap the size of the laid-out
 * document, then makes that pixmap the button's icon at full size.
 */
#include <qv/widgets/button_html.h>

#include <QPainter>
#include <QPixmap>
#include <QTextDocument>

namespace qv {

button_html::button_html(const QString& html, QWidget* parent) : button(parent, QRect()) {
    QTextDocument document;
    document.setHtml(html);
    const QSizeF size = document.size();
    QPixmap face(static_cast<int>(size.width()), static_cast<int>(size.height()));
    face.fill(Qt::transparent);
    {
        // The painter has its own scope so that painting on the pixmap ends before the pixmap is
        // turned into the icon.
        QPainter painter(&face);
        document.drawContents(&painter, QRectF(face.rect()));
    }
    setIcon(QIcon(face));
    setIconSize(face.size());
}

button_html::button_html(QWidget* parent) : button_html(QString(), parent) {}

button_html::~button_html() = default;

}  // namespace qv
