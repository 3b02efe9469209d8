/*
 * Builds the settings dialog and moves its values to and from a settings store. The constructor
 * lays out a grid of fields, check boxes and radios inside a scroll area, hides rows that the
 * compiled-in feature flags turn off, wires the signals, loads the stored values and then fixes
 * the dialog's size to fit the screen. While the dialog is open, click handlers set related boxes
 * and follow_boxes keeps the enabled states consistent with the boxes. ok_clicked writes every
 * value back in one call. write_default_buttons exports the built-in button images into a folder.
 */
#include <app/dialog_settings.h>

#include <app/application_config.h>
#include <resources/app_resources.h>

#include <qv/image/pixel.h>
#include <qv/image/qimage_encoding.h>
#include <qv/image/unattended.h>
#include <qv/image/whole_file_qt.h>
#include <qv/widgets/button_dark.h>
#include <qv/widgets/checkbox.h>
#include <qv/widgets/dark_scrollbars.h>
#include <qv/widgets/label.h>
#include <qv/widgets/lineedit.h>
#include <qv/widgets/message_box.h>
#include <qv/widgets/radio.h>

#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {

// The label has no parent here; adding it to the grid's layout reparents it to the content widget.
// This applies to every helper below.
QLabel* heading(const QString& text) {
    auto* label = new QLabel(text);
    label->setStyleSheet(QStringLiteral("font-weight: bold;"));
    return label;
}

// An empty widget, 10 pixels high with free width, used as the vertical gap between sections of
// the grid and above "Ok".
QWidget* spacer() {
    auto* widget = new QWidget;
    widget->setFixedHeight(10);
    return widget;
}

// The 22-pixel height matches the 23 x 22 folder and clear buttons that share row 1 with the path
// field.
qv::lineedit* field() {
    auto* edit = new qv::lineedit;
    edit->setFixedHeight(22);
    return edit;
}

// The caller also gives this tip to the field beside the label, so hovering over either one shows
// it.
qv::label* left_label(const QString& text, const QString& tip) {
    auto* label = new qv::label(text);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setToolTip(tip);
    return label;
}

// An empty tip leaves the box with no tooltip, as for example_html_checkbox.
qv::checkbox* check(const QString& text, const QString& tip) {
    auto* box = new qv::checkbox(text);
    if (!tip.isEmpty())
        box->setToolTip(tip);
    return box;
}

// The trailing slash matches the form that choose_buttons_folder writes into the field. If the
// pictures location cannot be determined, the result is just "/".
QString pictures_folder() {
    return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) + QLatin1Char('/');
}

// The scroll area of the rows asks for all of them (QScrollArea's own hint stops at 24 lines), so
// the dialog's preferred size is the one in which nothing scrolls.
class rows_area : public QScrollArea {
public:
    // The rows are set as widgetResizable, so the content's hint is its grid's preferred size with
    // every visible row at full height.
    QSize sizeHint() const override { return widget() != nullptr ? widget()->sizeHint() : QScrollArea::sizeHint(); }
};

// The room a window has on the screen that `anchor`'s window is on (the primary screen without
// one): the screen's area without panels, less the frame the window system gives that window.
QSize room_on_screen(const QWidget* anchor) {
    // Without an anchor there is no window, so the frame stays zero and the primary screen is
    // used.
    const QWidget* window = anchor != nullptr ? anchor->window() : nullptr;
    const QScreen* screen = window != nullptr ? window->screen() : QGuiApplication::primaryScreen();
    // With no screen at all, the largest widget size is returned, so boundedTo in the constructor
    // leaves the size unchanged.
    if (screen == nullptr)
        return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    QSize frame(0, 0);
    // The frame size is only known for a shown window; a hidden one counts as having no frame.
    // Example: an available area of 1920 x 1040 with a frame 2 pixels wider and 30 taller than the
    // client area gives 1918 x 1010.
    if (window != nullptr && window->isVisible())
        frame = window->frameGeometry().size() - window->geometry().size();
    return screen->availableGeometry().size() - frame;
}

}  // namespace

// Each entry pairs a resource path with the file name it gets in the target folder. There are 22
// entries: ten image pairs with their "_over" variants, plus drag_to_spin.png and x.png.
const std::vector<dialog_settings::button_image>& dialog_settings::default_button_images() {
    static const std::vector<button_image> images{
        {":/images/fullscreen.png", "fullscreen.png"}, {":/images/fullscreen_over.png", "fullscreen_over.png"},
        {":/images/smaller.png", "smaller.png"},       {":/images/smaller_over.png", "smaller_over.png"},
        {":/images/right.png", "right.png"},           {":/images/right_over.png", "right_over.png"},
        {":/images/left.png", "left.png"},             {":/images/left_over.png", "left_over.png"},
        {":/images/up.png", "up.png"},                 {":/images/up_over.png", "up_over.png"},
        {":/images/down.png", "down.png"},             {":/images/down_over.png", "down_over.png"},
        {":/images/play.png", "play.png"},             {":/images/play_over.png", "play_over.png"},
        {":/images/pause.png", "pause.png"},           {":/images/pause_over.png", "pause_over.png"},
        {":/images/plus.png", "plus.png"},             {":/images/plus_over.png", "plus_over.png"},
        {":/images/minus.png", "minus.png"},           {":/images/minus_over.png", "minus_over.png"},
        {":/images/drag_to_spin.png", "drag_to_spin.png"}, {":/images/x.png", "x.png"},
    };
    return images;
}

// Returns how many of the 22 images were written. The prefix is used as given, so it needs its own
// trailing separator.
int dialog_settings::write_default_buttons(const QString& prefix) {
    // The ":/images/..." resources load only after this registration.
    init_app_resources();
    int written = 0;
    for (const button_image& image : default_button_images()) {
        // Re-encoded by the target's suffix and written whole; a file that can't be written is
        // skipped.
        const QString target = prefix + QString::fromLatin1(image.file_name);
        const QByteArray bytes = qv::encoded_qimage(QImage(QString::fromLatin1(image.resource)), target, {}, -1);
        // An empty result from write_whole_file counts as success. Only encodings that are not
        // empty and writes that succeed add to the count.
        if (!bytes.isEmpty() && qv::write_whole_file(target, bytes).isEmpty())
            ++written;
    }
    return written;
}

dialog_settings::dialog_settings(QWidget* parent, qv::settings_store& settings)
    : QDialog(parent), settings(settings) {
    // The style sheet cascades to every child widget, giving a dark background, light text, grey
    // borders and a 12-pixel FreeSans font.
    setStyleSheet(QStringLiteral("QDialog{background-color:rgb(47,47,47);}*{color:rgb(198,213,210);"
                                 "border-color:rgb(99,99,99);font-size: 12px;font-family: FreeSans, sans-serif;}"));
    // The dialog is a tool window with a title and only a close button.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(tr("Settings"));

    // The rows scroll inside the dialog when they are taller than the screen allows; the spacer
    // and "Ok" stay below them, where a grid row of their own would have put them.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 10, 10, 10);
    outer->setSpacing(5);
    auto* rows = new rows_area;
    rows->setFrameShape(QFrame::NoFrame);
    // Because the rows are resizable, the content stretches to the viewport's width instead of
    // keeping its hint.
    rows->setWidgetResizable(true);
    qv::set_dark_scrollbars(rows);
    auto* content = new QWidget;
    auto* grid = new QGridLayout(content);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(5);
    grid->setHorizontalSpacing(5);
    // Column 1, which holds the fields, takes all spare width. Columns 2 and 3 hold only the fixed
    // 23-pixel buttons.
    grid->setColumnStretch(1, 1);

    // The flags are read once here, so later changes to the configuration do not reach an open
    // dialog. make_js_lib_offered is kept as a member because follow_boxes needs it after
    // construction.
    const auto config = application_config::instance();
    const bool use_central = config->enable_use_central;
    make_js_lib_offered = config->enable_make_js_lib;
    const bool html_example = config->enable_export_html_example;
    const bool images_only = config->only_images_and_json;

    // Colours passed to the icon buttons: opaque light grey for highlight, and opaque 0x81, 0x88,
    // 0x85 (129, 136, 133) for normal.
    const qv::pixel_argb highlight = qv::make_argb(255, 240, 240, 240);
    const qv::pixel_argb normal = qv::make_argb(255, 0x81, 0x88, 0x85);

    grid->addWidget(heading(tr("Load buttons from folder:")), 0, 0, 1, 4);
    buttons_path_field = field();
    // The path field spans columns 0 and 1, leaving columns 2 and 3 for the two icon buttons.
    grid->addWidget(buttons_path_field, 1, 0, 1, 2);
    folder_button = new qv::button_dark;
    folder_button->setFixedSize(23, 22);
    folder_button->set_icon(QStringLiteral(":/images/load.png"), -1, -1, highlight, normal);
    grid->addWidget(folder_button, 1, 2);
    clear_button = new qv::button_dark;
    clear_button->setFixedSize(23, 22);
    clear_button->set_icon(QStringLiteral(":/images/reset.png"), -1, -1, highlight, normal);
    grid->addWidget(clear_button, 1, 3);
    fill_button = new qv::button_dark(QStringLiteral("Fill with default buttons"));
    fill_button->setMinimumHeight(22);
    fill_button->setToolTip(tr("Exports the default buttons into the given folder."));
    grid->addWidget(fill_button, 2, 0, 1, 2);
    grid->addWidget(spacer(), 3, 0);

    grid->addWidget(heading(tr("Image folder path on server:")), 4, 0, 1, 4);
    const QString folder_tip =
        tr("This can be used to specify the path to the rotavue data folder on your server.\nRelative path example:  "
           "turntable_images/  absolute path example:  /turntable_images/\nA missing trailing / will be added "
           "automatically.");
    grid->addWidget(left_label(tr("Folder prefix:"), folder_tip), 5, 0);
    images_prefix_field = field();
    images_prefix_field->setToolTip(folder_tip);
    grid->addWidget(images_prefix_field, 5, 1, 1, 3);
    grid->addWidget(spacer(), 6, 0);

    grid->addWidget(heading(tr("Icons:")), 7, 0, 1, 4);
    auto* icons_hint = new QLabel(tr("The exported turntable requires various icons\n(depending on settings)."));
    grid->addWidget(icons_hint, 8, 0, 1, 4);
    no_button_export_checkbox =
        check(tr("Don't export icons"), tr("Disables icon export (buttons and \"drag to spin\")."));
    grid->addWidget(no_button_export_checkbox, 9, 0, 1, 4);
    embed_icons_checkbox =
        check(tr("Embed icons"), tr("Embeds the icons into the HTML file instead of linking to external files."));
    grid->addWidget(embed_icons_checkbox, 10, 0, 1, 4);
    const QString icon_tip =
        tr("This is only used when the \"Don't export icons\" checkbox is checked.\nThis can be used to specify the "
           "path to the icons on your server or to set a file name prefix.\nPath examples: relative path:  "
           "turntable_icons/  absolute path:  /turntable_icons/\nFilename prefix example: big_turntable_\nPath and "
           "filename prefix example: turntable_icons/big_turntable_");
    grid->addWidget(left_label(tr("Icon prefix:"), icon_tip), 11, 0);
    buttons_prefix_field = field();
    buttons_prefix_field->setToolTip(icon_tip);
    grid->addWidget(buttons_prefix_field, 11, 1, 1, 3);
    only_export_images_checkbox =
        check(tr("Only export images (in Central HTML mode\nan additional JSON file will be exported)"),
              tr("Only export the images and not the HTML or Javascript files or the icons.\nAlso exports the JSON "
                 "file that describes the exported turntable when using central HTML file."));
    grid->addWidget(only_export_images_checkbox, 12, 0, 1, 4);
    central_html_checkbox = check(
        tr("Use central HTML file"),
        tr("Multiple turntable mode. Creates a HTML or javascript file that reads JSON files from custom "
           "locations\nto get the picture data instead of hardcoding the images from a single turn table into a HTML "
           "file."));
    grid->addWidget(central_html_checkbox, 13, 0, 1, 4);
    javascript_library_checkbox =
        check(tr("Make Javascript Library"),
              tr("When using the central HTML mode, a Javascript library will be created with\nan "
                 "qv_rotavue_init(element) function that has to be called manually."));
    grid->addWidget(javascript_library_checkbox, 14, 0, 1, 4);
    example_html_checkbox = check(tr("Export HTML example with fetch from URL"), QString());
    grid->addWidget(example_html_checkbox, 15, 0, 1, 4);
    grid->addWidget(spacer(), 16, 0);

    auto* size_heading = heading(tr("HTML element size:"));
    grid->addWidget(size_heading, 17, 0, 1, 4);
    const QString size_texts[4] = {
        tr("Use preview size"), tr("Size of parent element"),
        tr("Adapt width to height using the entered\npreview aspect ratio"),
        tr("Adapt height to width using the entered\npreview aspect ratio")};
    for (int i = 0; i < 4; ++i) {
        size_radios[i] = new qv::radio(size_texts[i]);
        size_radios[i]->indicator_spacing = 4;
        size_radios[i]->init();
    }
    // Rows in the order 0, 1, 3, 2.
    grid->addWidget(size_radios[0], 18, 0, 1, 4);
    grid->addWidget(size_radios[1], 19, 0, 1, 4);
    grid->addWidget(size_radios[3], 20, 0, 1, 4);
    grid->addWidget(size_radios[2], 21, 0, 1, 4);
    grid->addWidget(spacer(), 22, 0);
    double_zoom_checkbox = check(tr("2x zoom in limit"),
                                 tr("Allows to zoom in further in the rotavue.\nIf this is checked 200% is the upper "
                                    "limit, if not 100% (\"1:1\").\n"));
    grid->addWidget(double_zoom_checkbox, 23, 0, 1, 4);
    always_jpeg_checkbox = check(
        tr("Always export JPEG images"),
        tr("By default the images are exported as PNG if they are PNG and as JPEG otherwise.\nWith this option "
           "enabled they are always exported as JPEG.\nTransparency is treated as if in front of a white background.\n"));
    grid->addWidget(always_jpeg_checkbox, 24, 0, 1, 4);
    // Content is set only after the grid is filled; the scroll area then owns it.
    rows->setWidget(content);
    outer->addWidget(rows);
    // The spacer and "Ok" sit outside the scroll area, so they stay visible when the rows scroll.
    outer->addWidget(spacer());
    ok_button = new qv::button_dark(QStringLiteral("Ok"));
    // As the default button, "Ok" is triggered by Enter.
    ok_button->setDefault(true);
    ok_button->setMinimumHeight(22);
    outer->addWidget(ok_button);

    // When only images and JSON are exported, these rows are hidden. The prefixes, the check boxes
    // set visible below and always_jpeg_checkbox stay shown.
    for (QWidget* widget : std::initializer_list<QWidget*>{icons_hint, no_button_export_checkbox,
                                                          embed_icons_checkbox, size_heading, size_radios[0],
                                                          size_radios[1], size_radios[2], size_radios[3],
                                                          double_zoom_checkbox})
        widget->setVisible(!images_only);
    only_export_images_checkbox->setVisible(use_central);
    central_html_checkbox->setVisible(use_central);
    javascript_library_checkbox->setVisible(make_js_lib_offered);
    example_html_checkbox->setVisible(html_example);

    // Each lambda has this as its context object, so the connection ends when the dialog is
    // destroyed.
    connect(folder_button, &QPushButton::clicked, this, [this] { choose_buttons_folder(); });
    connect(clear_button, &QPushButton::clicked, this, [this] { buttons_path_field->clear(); });
    connect(fill_button, &QPushButton::clicked, this, [this] { fill_with_default_buttons(); });
    connect(ok_button, &QPushButton::clicked, this, [this] { ok_clicked(); });
    // A click also checks or clears other boxes; those changes fire no click of their own, so
    // which fields are enabled follows every change of a box, whoever made it.
    connect(embed_icons_checkbox, &QCheckBox::clicked, this, [this](bool checked) { embed_icons_clicked(checked); });
    connect(only_export_images_checkbox, &QCheckBox::clicked, this,
            [this](bool checked) { only_export_images_clicked(checked); });
    connect(central_html_checkbox, &QCheckBox::clicked, this, [this](bool checked) { central_html_clicked(checked); });
    connect(javascript_library_checkbox, &QCheckBox::clicked, this,
            [this](bool checked) { javascript_library_clicked(checked); });
    // toggled fires on every state change, including setChecked from a click handler or from
    // load_values. Example: clicking the central HTML box to uncheck it clears the JavaScript
    // library box, whose own toggled then runs follow_boxes and disables it and the example box.
    for (qv::checkbox* box : {embed_icons_checkbox, only_export_images_checkbox, central_html_checkbox,
                              javascript_library_checkbox})
        connect(box, &QCheckBox::toggled, this, [this] { follow_boxes(); });

    // This comes after the connections, so the loaded states go through follow_boxes.
    load_values();

    // Hidden rows take no room. The rows keep their whole height and scroll when the dialog is
    // bounded by the screen.
    content->setMinimumHeight(content->sizeHint().height());
    const QSize preferred = sizeHint();
    // The width grows by a fifth while the height stays as it is. Example: a preferred 400 x 700
    // becomes 480 x 700.
    const QSize whole(static_cast<int>(static_cast<float>(preferred.width()) * 1.2f), preferred.height());
    // A fixed size stops the user from resizing the dialog. If the room on the screen is smaller,
    // the size is cut to that room and the rows scroll.
    setFixedSize(whole.boundedTo(room_on_screen(parent)));
}

dialog_settings::~dialog_settings() = default;

void dialog_settings::load_values() {
    // The stored value is converted with toBool, and default_value applies only when the key is
    // absent.
    const auto flag = [this](const char* key, bool default_value) {
        return settings.value(QLatin1String(key), default_value).toBool();
    };
    buttons_path_field->setText(settings.value(QStringLiteral("settings_buttons_path"), QString()).toString());
    only_export_images_checkbox->setChecked(flag("only_export_images", false));
    no_button_export_checkbox->setChecked(flag("no_button_export", false));
    embed_icons_checkbox->setChecked(flag("embed_icons", false));
    buttons_prefix_field->setText(settings.value(QStringLiteral("settings_buttons_prefix"), QString()).toString());
    images_prefix_field->setText(settings.value(QStringLiteral("settings_images_prefix"), QString()).toString());
    central_html_checkbox->setChecked(flag("central_html", false));
    javascript_library_checkbox->setChecked(flag("javascript_library", false));
    example_html_checkbox->setChecked(flag("javascript_library_url_example_html", false));
    double_zoom_checkbox->setChecked(flag("double_zoom_in", true));
    always_jpeg_checkbox->setChecked(flag("always_export_jpeg", false));
    const int size_type = settings.value(QStringLiteral("size_type"), 0).toInt();
    // Any stored value outside 0 to 2 selects radio 3. Example: 7 or -1 picks "Adapt height to
    // width", the same as a stored 3.
    size_radios[size_type >= 0 && size_type <= 2 ? size_type : 3]->setChecked(true);
    // This is called explicitly because setChecked fires no toggled when a box already holds the
    // loaded state, as with all-false defaults.
    follow_boxes();
}

void dialog_settings::follow_boxes() {
    // Disabled while only-images or embed is checked. A click that checks either of those also
    // checks this box first, but loaded values can leave it disabled and unchecked.
    no_button_export_checkbox->setEnabled(!only_export_images_checkbox->isChecked() &&
                                          !embed_icons_checkbox->isChecked());
    javascript_library_checkbox->setEnabled(central_html_checkbox->isChecked());
    // The image prefix is disabled only when the JavaScript library is both offered by the
    // configuration and checked.
    images_prefix_field->setEnabled(!(make_js_lib_offered && javascript_library_checkbox->isChecked()));
    // The example export needs both the library and central HTML checked. central_html_clicked and
    // javascript_library_clicked also clear it when either one is unchecked.
    example_html_checkbox->setEnabled(javascript_library_checkbox->isChecked() && central_html_checkbox->isChecked());
}

void dialog_settings::embed_icons_clicked(bool checked) {
    // Only checking has an effect; unchecking embed leaves the no-export box as it is.
    if (checked)
        no_button_export_checkbox->setChecked(true);
}

void dialog_settings::only_export_images_clicked(bool checked) {
    if (checked)
        no_button_export_checkbox->setChecked(true);
}

// Unchecking central HTML clears the two boxes that depend on it, so their stored values stay
// consistent with a disabled state.
void dialog_settings::central_html_clicked(bool checked) {
    if (!checked) {
        javascript_library_checkbox->setChecked(false);
        example_html_checkbox->setChecked(false);
    }
}

void dialog_settings::javascript_library_clicked(bool checked) {
    if (!checked)
        example_html_checkbox->setChecked(false);
}

void dialog_settings::choose_buttons_folder() {
    // The start comes from the stored path, not from the field's current unsaved text.
    QString start = settings.value(QStringLiteral("settings_buttons_path"), pictures_folder()).toString();
    // An empty or missing stored folder falls back to the pictures folder.
    if (start.isEmpty() || !QDir(start).exists())
        start = pictures_folder();
    const QString folder = QFileDialog::getExistingDirectory(this, tr("choose directory to save images to"), start,
                                                             QFileDialog::ShowDirsOnly);
    // A cancelled dialog returns an empty string, which leaves the field unchanged. A chosen
    // folder gets a trailing slash, so write_default_buttons can append file names directly.
    if (!folder.isEmpty())
        buttons_path_field->setText(folder + QLatin1Char('/'));
}

void dialog_settings::fill_with_default_buttons() {
    // The field's current text is used even if it has not been saved with "Ok" yet.
    const QString folder = buttons_path_field->text();
    if (folder.isEmpty() || !QDir(folder).exists()) {
        const qv::asked_at_screen asked;
        qv::message_box::critical(nullptr, tr("Error"), tr("You have to choose a folder to export the images into."),
                                  QMessageBox::Ok, QMessageBox::NoButton);
        return;
    }
    // The folder text already ends in "/" when it came from choose_buttons_folder. The returned
    // count is not shown.
    write_default_buttons(folder);
}

void dialog_settings::ok_clicked() {
    // size_type stays 0 when radio 0 is checked or when no radio is checked.
    int size_type = 0;
    if (size_radios[1]->isChecked())
        size_type = 1;
    else if (size_radios[2]->isChecked())
        size_type = 2;
    else if (size_radios[3]->isChecked())
        size_type = 3;
    // All twelve keys are written in a single call, with the same keys and meanings that
    // load_values reads.
    settings.set_values({
        {QStringLiteral("settings_buttons_path"), buttons_path_field->text()},
        {QStringLiteral("only_export_images"), only_export_images_checkbox->isChecked()},
        {QStringLiteral("no_button_export"), no_button_export_checkbox->isChecked()},
        {QStringLiteral("embed_icons"), embed_icons_checkbox->isChecked()},
        {QStringLiteral("settings_buttons_prefix"), buttons_prefix_field->text()},
        {QStringLiteral("settings_images_prefix"), images_prefix_field->text()},
        {QStringLiteral("central_html"), central_html_checkbox->isChecked()},
        {QStringLiteral("javascript_library"), javascript_library_checkbox->isChecked()},
        {QStringLiteral("javascript_library_url_example_html"), example_html_checkbox->isChecked()},
        {QStringLiteral("double_zoom_in"), double_zoom_checkbox->isChecked()},
        {QStringLiteral("size_type"), size_type},
        {QStringLiteral("always_export_jpeg"), always_jpeg_checkbox->isChecked()},
    });
    // The dialog closes with an Accepted result only after the values have been stored.
    accept();
}
