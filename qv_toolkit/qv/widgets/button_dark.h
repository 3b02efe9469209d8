#pragma once
// The toolkit's push button: a nine-patch face chosen by a type name ("dark" or "header"), a
// caption style the button rebuilds itself, and an optional small icon recoloured from one
// image file into a normal, a highlight and a disabled image.
//
//     auto* load = new qv::button_dark(panel);
//     load->set_icon(":/gui/icon_load.png", -1, -1, qv::make_argb(255, 240, 240, 240),
//                    qv::make_argb(255, 129, 136, 133));
#include <qv/image/pixel.h>

#include <QImage>
#include <QPushButton>
#include <QString>
#include <functional>
#include <memory>

namespace qv {

class button_dark : public QPushButton {
    Q_OBJECT
public:
    // One icon and its three derived images.
    class img_highlighter {
    public:
        using painter_function = std::function<void(QPainter&, QPushButton*)>;

        // Loads `path` (as 32-bit ARGB) into new images and recolours them; an empty path
        // changes nothing, an unreadable file leaves null images and width 0.
        void update();
        // Single colour: every pixel takes the colour (normal, disabled at half alpha) or the
        // highlight colour, keeping its alpha. Multicolour: the highlight image is shifted by
        // highlight colour minus the pixel closest to the colour; the disabled one has half alpha.
        void create_images(QImage& normal_image, QImage& highlight_image, QImage& disabled_image) const;
        // Paints this icon on a qv::button_dark with its top-left corner at (x, y); -1 centres it
        // on that axis. The function reads the images at call time, so it follows later updates;
        // it must not outlive the highlighter.
        painter_function get_custom_paint_ex(int x, int y) const;

        pixel_argb color = argb_opaque_black;
        pixel_argb highlight_color = argb_opaque_black;
        QString path;
        std::unique_ptr<QImage> normal;
        std::unique_ptr<QImage> highlight;
        std::unique_ptr<QImage> disabled;
        int width = 0;
        bool multicolor = false;
    };

    explicit button_dark(const QString& text, QWidget* parent = nullptr);
    explicit button_dark(QWidget* parent = nullptr);
    ~button_dark() override;

    // The name of the background image pair ":/gui/button/<type>_normal.png" / "_pressed.png".
    void set_type(const QString& type);
    // A value of the style-sheet property text-align.
    void set_text_align(const QString& alignment);
    void set_style(bool frame_when_checked, bool checked_background, bool highlight_when_checked,
                   bool pressed_background);
    // Extra horizontal padding of the caption; 0 for none.
    void set_extra_padding(int pixels);
    void set_text_color(pixel_argb color);
    void reset_text_color();
    void update_stylesheet();

    // x, y: the icon's top-left corner in button pixels, -1 to centre it on that axis.
    void set_icon(const QString& path, int x, int y, pixel_argb highlight_color, pixel_argb color);
    // Shown while the button is checked (the normal icon otherwise, at these x, y); also stops
    // the checked background at the next update_stylesheet.
    void set_checked_icon(const QString& path, int x, int y, pixel_argb highlight_color, pixel_argb color);
    // Shown while the button is held down.
    void set_pressed_icon(const QString& path, int x, int y, pixel_argb highlight_color, pixel_argb color);
    // The same, keeping each icon's own colours (the highlight shifts them); the mode stays set.
    void set_multicolor_icon(const QString& path, int x, int y, pixel_argb highlight_color, pixel_argb color);
    void set_multicolor_checked_icon(const QString& path, int x, int y, pixel_argb highlight_color,
                                     pixel_argb color);
    void set_multicolor_pressed_icon(const QString& path, int x, int y, pixel_argb highlight_color,
                                     pixel_argb color);

    // Fixed width: the two margins plus the normal icon's width.
    void adjust_width_to_icon(int a, int b);

    const QString default_type = QStringLiteral("dark");
    const QString default_alignment = QStringLiteral("center");
    QString type = default_type;
    QString alignment = default_alignment;

    img_highlighter normal_icon;
    img_highlighter checked_icon;
    img_highlighter pressed_icon;

    bool frame_when_checked = false;
    bool highlight_when_checked = true;
    bool checked_background = true;
    bool pressed_background = true;
    // In an exclusive group, a click on the checked button unchecks it (no setter).
    bool uncheck_in_exclusive_group = false;
    int extra_padding = 0;
    pixel_argb text_color = argb_opaque_black;
    bool custom_text_color = false;
    // A checkable button is checked while the left button holds it; a right click toggles (no setter).
    bool momentary_check = false;

    // Run at the end of every paint, after the face and the icon; set by the button's holder.
    std::function<void(QPainter&)> paint_hook;
    // Paints the icon; installed by the icon setters.
    img_highlighter::painter_function icon_painter;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Stores the colours and path and rebuilds the images of `icon`.
    void load_icon(img_highlighter& icon, const QString& path, pixel_argb highlight_color, pixel_argb color);
};

}  // namespace qv
