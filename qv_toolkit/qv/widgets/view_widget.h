#pragma once
// A zoomable image view ready for a window: a scene holding one scene_image, shown by a
// graphics_view named "view" (wheel zoom, hand-drag scrolling, no frame), and, when asked for,
// a dark button bar above it with a left, a middle and a right group.
//
//     auto* preview = new qv::view_widget(panel, false);
//     preview->set_image(&photo, true);  // fits the photo into the view
//     preview->view->click_hook = ...;
//
// GUI thread only.
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QImage>
#include <QPushButton>
#include <QSize>
#include <QString>
#include <QTransform>
#include <QWidget>

#include <memory>
#include <optional>

namespace qv {

class graphics_view;
class scene_image;

class view_widget : public QWidget {
    Q_OBJECT
public:
    enum class button_slot { left = 0, middle = 1, right = 2 };

    view_widget(QWidget* parent, bool with_buttons);
    ~view_widget() override;

    // Shows `shown` (not owned, null: nothing); with `fit` the image is fitted into the view.
    void set_image(QImage* shown, bool fit);
    // Sets the scene rectangle to the image and repaints the first and a second view of the
    // scene; `fit` fits the image into the first view keeping its shape, a second view (a
    // navigation) is always fitted. Then the view's zoom_hook gets the scale.
    void fit_image(bool fit);

    float get_zoom_level() const;
    // Sets the view's horizontal and vertical scale; the view emits zoom_level_changed when it
    // changes.
    void set_zoom_level(float level);
    // The view's background rgb(g, g, g), g truncated toward zero.
    void set_background_grayscale(float grey);
    // Places the button in a group of the bar: left and middle in call order, right groups
    // right-aligned with later buttons to the right. Without the bar it only complains.
    void add_button(QPushButton* button, button_slot slot);

    // An empty image of the widget's own, the scene item's underlay for the widget's life.
    QImage* underlay;
    // An empty image of the widget's own, shown until set_image gives another.
    QImage* image;
    QHBoxLayout* buttons_left = nullptr;
    QHBoxLayout* buttons_middle = nullptr;
    QHBoxLayout* buttons_right = nullptr;
    const bool with_buttons;
    graphics_view* view;
    QGraphicsScene* scene;
    QString border_style = QStringLiteral("border:none;");
    scene_image* scene_item;

signals:
    // For the widget's users; nothing of the widget emits it (the view emits its own).
    void zoom_level_changed(float level);

private:
    void build_button_bar(QBoxLayout* main_layout);

    std::unique_ptr<QImage> own_underlay_;
    std::unique_ptr<QImage> own_image_;
    // The first view's transform and size after the last fit; none when the shown image was not
    // fitted. (Scroll bars coming and going resize only its viewport, not the view.)
    struct fit_record {
        QTransform transform;
        QSize view_size;
    };
    std::optional<fit_record> fitted_;
};

}  // namespace qv
