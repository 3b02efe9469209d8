/*
 * Puts a margin-free frame inside the fixed-size tile, then stacks the captions and the image in
 * the frame's own layout.
 */
#include <qv/widgets/widget_thumbnail.h>

namespace qv {

widget_thumbnail::widget_thumbnail(int width, int height)
    : QWidget(nullptr),
      box_layout(new QVBoxLayout),
      top_label(new QLabel),
      image_label(new clickable_label),
      bottom_label(new QLabel) {
    setFixedSize(width, height);
    auto* own_layout = new QVBoxLayout(this);
    own_layout->setContentsMargins(0, 0, 0, 0);
    own_layout->setSpacing(0);

    // The object name sits on the inner frame, so style sheets for it style the frame that fills
    // the tile.
    auto* frame = new QWidget;
    frame->setObjectName(QStringLiteral("widget_thumbnail"));
    own_layout->addWidget(frame);
    box_layout->setContentsMargins(4, 4, 4, 4);
    box_layout->setSpacing(0);
    frame->setLayout(box_layout);

    // Captions are file names and numbers: shown as they are, never as markup.
    top_label->setTextFormat(Qt::PlainText);
    bottom_label->setTextFormat(Qt::PlainText);
    top_label->setAlignment(Qt::AlignCenter);
    box_layout->addWidget(top_label, 0);
    // Stretch 1 against the captions' 0 gives the image all the height they leave.
    box_layout->addWidget(image_label, 1, Qt::AlignCenter);
    bottom_label->setAlignment(Qt::AlignCenter);
    box_layout->addWidget(bottom_label, 0);
}

widget_thumbnail::~widget_thumbnail() = default;

}  // namespace qv
