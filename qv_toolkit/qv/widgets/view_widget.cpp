#include <qv/widgets/view_widget.h>

#include <qv/widgets/dark_scrollbars.h>
#include <qv/widgets/graphics_view.h>
#include <qv/widgets/graphics_view_navigation.h>
#include <qv/widgets/scene_image.h>

#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

namespace qv {

namespace {

// A group of the button bar: buttons 6 pixels apart between its stretches.
QHBoxLayout* button_group(int stretches_before, int stretches_after) {
    auto* group = new QHBoxLayout;
    group->setContentsMargins(0, 0, 0, 0);
    group->setSpacing(6);
    for (int i = 0; i < stretches_before + stretches_after; ++i)
        group->addStretch(1);
    return group;
}

// Fits `rect` into the view keeping its shape, with `zoom_limits` within the wheel's range.
void fit_whole(QGraphicsView* view, const QRectF& rect, bool zoom_limits) {
    fit_without_scroll_bars(*view, rect, Qt::KeepAspectRatio);
    // A scale outside the wheel's range would make the next notch jump back into it, the wrong
    // way: a tiny photo fitted at 30 times would zoom out on the first notch in.
    const qreal scale = view->transform().m11();
    if (zoom_limits && (scale > graphics_view::max_zoom || scale < graphics_view::min_zoom)) {
        const qreal limited = std::clamp(scale, graphics_view::min_zoom, graphics_view::max_zoom);
        view->setTransform(transform_with_scale(view->transform(), limited));  // the base: no signal, as for any fit
        view->centerOn(rect.center());
    }
}

}  // namespace

view_widget::view_widget(QWidget* parent, bool buttons)
    : QWidget(parent),
      underlay(nullptr),
      image(nullptr),
      with_buttons(buttons),
      view(nullptr),
      scene(nullptr),
      scene_item(nullptr),
      own_underlay_(std::make_unique<QImage>()),
      own_image_(std::make_unique<QImage>()) {
    auto* main_layout = new QVBoxLayout(this);
    main_layout->setContentsMargins(0, 0, 0, 0);
    main_layout->setSpacing(0);

    underlay = own_underlay_.get();
    image = own_image_.get();
    scene_item = new scene_image(image, underlay);

    // Owned by the widget; made before the view, so it is destroyed first and leaves the view
    // without a scene rather than with a dangling one.
    scene = new QGraphicsScene(this);
    // One item whose size changes with every image: an index would only go stale.
    scene->setItemIndexMethod(QGraphicsScene::NoIndex);
    scene->addItem(scene_item);

    view = new graphics_view(nullptr, true);
    view->setObjectName(QStringLiteral("view"));
    view->setScene(scene);
    view->setDragMode(QGraphicsView::ScrollHandDrag);
    view->setFrameStyle(0);
    set_dark_scrollbars(view);

    setStyleSheet(border_style);
    if (with_buttons)
        build_button_bar(main_layout);
    set_background_grayscale(0);
    main_layout->addWidget(view, 1);
    // A view resized while its image is shown as the last fit left it is fitted again: the first
    // fit of a window's photograph comes before the window has its size. Zoomed or scaled since,
    // the view keeps what the user made of it.
    view->resize_hook = [this] {
        if (fitted_ && view->size() != fitted_->view_size && view->transform() == fitted_->transform)
            fit_image(true);
    };
}

view_widget::~view_widget() {
    delete scene_item;
    scene_item = nullptr;
}

void view_widget::build_button_bar(QBoxLayout* main_layout) {
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("buttons"));
    bar->setStyleSheet(QStringLiteral("#buttons{background-color:rgb(14,14,14);}"));
    auto* bar_layout = new QHBoxLayout(bar);
    bar_layout->setContentsMargins(14, 6, 14, 6);
    bar_layout->setSpacing(0);
    main_layout->addWidget(bar, 0);

    buttons_left = button_group(0, 1);
    buttons_middle = button_group(1, 1);
    buttons_right = button_group(1, 0);
    bar_layout->addLayout(buttons_left, 0);
    bar_layout->addLayout(buttons_middle, 0);
    bar_layout->addLayout(buttons_right, 0);
}

void view_widget::set_image(QImage* shown, bool fit) {
    scene_item->set_image(shown);
    if (fit)
        fit_image(true);
    else
        fitted_.reset();
}

void view_widget::fit_image(bool fit) {
    const QImage* const shown = scene_item->image;
    const QList<QGraphicsView*> views = scene_item->scene()->views();
    // Nothing to show scrolls nowhere: a null rectangle would give the views back the scene's
    // own one, which only ever grows, so they would keep the last photo's extent.
    const bool empty = shown == nullptr || shown->isNull();
    const QRectF rect = empty ? QRectF(0, 0, 1, 1) : QRectF(0, 0, shown->width(), shown->height());
    for (int i = 0; i < views.size() && i < 2; ++i) {
        QGraphicsView* shown_in = views.at(i);
        shown_in->setSceneRect(rect);
        if (!empty && i == 1) {
            // A navigation takes the new photo's shape before it fits it.
            if (auto* navigation = qobject_cast<graphics_view_navigation*>(shown_in))
                navigation->fit();
            else
                fit_whole(shown_in, rect, false);
        } else if (!empty && fit) {
            fit_whole(shown_in, rect, shown_in == view);
        }
        shown_in->viewport()->update();
    }
    if (fit && !empty)
        fitted_ = fit_record{view->transform(), view->size()};
    if (shown == nullptr)
        return;
    if (view->zoom_hook)
        view->zoom_hook(static_cast<float>(view->transform().m11()));
}

float view_widget::get_zoom_level() const { return static_cast<float>(view->transform().m11()); }

void view_widget::set_zoom_level(float level) {
    const QTransform current = view->transform();
    if (current.m11() == static_cast<double>(level))
        return;
    view->setTransform(transform_with_scale(current, level));
}

void view_widget::set_background_grayscale(float grey) {
    const QString level = QString::number(static_cast<int>(grey));
    setStyleSheet(QStringLiteral("#view{") + border_style + QStringLiteral("background:rgb(%1,%1,%1);").arg(level) +
                  QStringLiteral("}"));
}

void view_widget::add_button(QPushButton* button, button_slot slot) {
    if (!with_buttons) {
        std::fputs("This view_widget has buttons disabled... you can't do this.\n", stderr);
        return;
    }
    switch (slot) {
    case button_slot::left:
        buttons_left->insertWidget(buttons_left->count() - 1, button, 0);
        break;
    case button_slot::middle:
        buttons_middle->insertWidget(buttons_middle->count() - 1, button, 0);
        break;
    case button_slot::right:
        buttons_right->insertWidget(buttons_right->count(), button, 0);
        break;
    }
}

}  // namespace qv
