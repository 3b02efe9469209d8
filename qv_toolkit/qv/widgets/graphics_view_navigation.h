#pragma once
// A small overview of a graphics_view (the steered view): the same scene shrunk to at most
// 240 x 150 pixels, with a frame around the part the steered view shows. A click or a drag
// centres the steered view on the point under the mouse.
//
//     auto* overview = new qv::graphics_view_navigation(view, false);
//     overview->fit();  // after the scene changed
//
// The steered view repaints the navigation after each of its own paints. Either may be
// destroyed first: each holds the other through a pointer that clears itself. GUI thread only.
#include <QColor>
#include <QGraphicsView>
#include <QImage>
#include <QPointer>
#include <QSize>
#include <QString>

#include <cstdint>

namespace qv {

class graphics_view;

class graphics_view_navigation : public QGraphicsView {
    Q_OBJECT
public:
    // Shows the scene the view shows now and becomes its companion; with `fixed` the size stays
    // 240 x 150, else it follows the scene's shape at every paint.
    graphics_view_navigation(graphics_view* steered, bool fixed);
    ~graphics_view_navigation() override;

    // Brings the size up to date, then fits the scene's items into the navigation without
    // keeping their shape.
    void fit();
    // The style sheet: `style` followed by the background colour rule.
    void update_stylesheet();
    // `style` = the sheet trimmed and ending in ";".
    void set_style_sheet(const QString& sheet);
    void set_background_color(const QColor& colour);

    // The navigation's size for a scene whose items cover `items`: 240 wide, or less when the
    // height would pass 150; 240 x 150 for an empty scene. Single precision, truncated.
    static QSize size_for(const QRectF& items);

    QPointer<graphics_view> view;
    // 0: checkerboard texture, 1: solid white, 2: solid black, other values: no background.
    std::uint8_t background_mode = 0;
    QImage background_texture;
    // Not owned; drawn at the viewport's top-left corner under the scene.
    QImage* overlay = nullptr;
    bool fixed_size;
    QString style = QStringLiteral("border:none;");
    QColor background_color = QColor(0, 0, 0, 255);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void update_size();
    void centre_steered_view(QPoint position);
    // The part of the scene the steered view shows, on this viewport.
    QRect visible_area() const;
};

}  // namespace qv
