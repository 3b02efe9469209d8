#pragma once
// A fixed-size tile for the scrollable strip: a caption above, an image in a clickable label in
// the middle and a caption below, inside a frame named "widget_thumbnail" for style sheets.
//
//     auto* tile = new qv::widget_thumbnail(120, 120);
//     tile->top_label->setText("3");
//     tile->image_label->setPixmap(thumbnail);
//     tile->path = file;
//     QObject::connect(tile->image_label, &qv::clickable_label::clicked, [=] { open(tile->path); });
#include <qv/widgets/clickable_label.h>

#include <QLabel>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

namespace qv {

class widget_thumbnail : public QWidget {
    Q_OBJECT
public:
    widget_thumbnail(int width, int height);
    ~widget_thumbnail() override;

    // The frame's layout: the three labels inside a 4-pixel margin.
    QVBoxLayout* box_layout;
    // The captions show their text as plain text (file names may look like markup).
    QLabel* top_label;
    // Takes the height the captions leave; sends clicked() on a left press.
    clickable_label* image_label;
    QLabel* bottom_label;
    // The file the tile stands for, kept for its user.
    QString path;
};

}  // namespace qv
