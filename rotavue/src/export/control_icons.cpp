#include "export/control_icons.h"

#include "export/file_writes.h"
#include "export/picture_file.h"
#include "export/source_guard.h"
#include "export/translation.h"
#include "export/unsettled_files.h"

#include "resources/app_resources.h"

#include <qv/image/regular_file.h>

namespace spin_export {

namespace {

bool counts_for_bar_height(const QString& name) {
    return name != QLatin1String("drag_to_spin.png") && name != QLatin1String("x.png");
}

// The image's size, or an empty size when the file is no image.
QSize image_size(const QString& path) {
    if (path.isEmpty())
        return {};
    return qv::read_image_with_qt(path).size();
}

// Where the buttons folder holds the icon, when the user's icons are used at all (not embedded).
QString users_icon_path(const icon_step_inputs& in, const QString& name) {
    return in.embed || in.buttons_folder.isEmpty() ? QString() : in.buttons_folder + name;
}

// The icon of the buttons folder when the folder holds it as an image; empty when it does not.
QString users_icon(const icon_step_inputs& in, const QString& name) {
    const QString path = users_icon_path(in, name);
    return image_size(path).isEmpty() ? QString() : path;
}

class icon_step {
public:
    explicit icon_step(const icon_step_inputs& inputs) : in_(inputs) {}

    void handle(const QString& name) {
        const std::string key = name.toStdString();
        const QString target = in_.target_folder + name;
        const bool writes = in_.export_icons || in_.embed;
        if (!in_.embed)
            result_.urls[key] = in_.icon_prefix + key;

        if (!writes) {
            // The icons live on the web server already: only their sizes are wanted.
            const QSize size = image_size(in_.buttons_folder.isEmpty() ? built_in_image(name) : in_.buttons_folder + name);
            if (!size.isEmpty())
                measured(name, size);
            return;
        }

        // The user's icon when the folder holds it as an image, the built-in one otherwise; read
        // once, so the icon measured is the icon written. One that keeps changing while it is
        // read, or that another program holds open for writing, is named and the built-in one
        // takes its place, but for one that is the target itself: that stays as it is.
        const QString users = users_icon_path(in_, name);
        QString source = users;
        picture_file icon = users.isEmpty() ? picture_file() : read_picture(users, *in_.waits);
        if (icon.why_unsettled != qv::unsettled::none) {
            result_.failures << not_read_because(translated("The icon %1").arg(users), icon.why_unsettled,
                                                 translated("the built-in icon is used"));
            if (same_file(users, target))
                return;
        }
        if (icon.size.isEmpty()) {
            source = built_in_image(name);
            icon = read_picture(source, *in_.waits);
        }
        if (icon.size.isEmpty()) {
            result_.failures << translated("The icon %1 is missing.").arg(name);
            return;
        }
        if (in_.embed) {
            result_.urls[key] = png_data_uri(icon.bytes);
        } else if (!same_file(source, target)) {
            // The buttons folder may be the very folder the icons go to: its icon then stays.
            const QString failure = replace_with_bytes(target, icon.bytes);
            if (!failure.isEmpty())
                result_.failures << failure;
        }
        measured(name, icon.size);
    }

    icon_step_result take() { return std::move(result_); }

private:
    void measured(const QString& name, QSize size) {
        result_.sizes[name.toStdString()] = {size.width(), size.height()};
        if (counts_for_bar_height(name) && size.height() >= result_.max_height)
            result_.max_height = size.height();
    }

    const icon_step_inputs& in_;
    icon_step_result result_;
};

}  // namespace

QString built_in_image(const QString& name) {
    init_app_resources();
    return built_in_icons + name;
}

std::vector<QString> icon_files(const icon_groups& groups) {
    std::vector<QString> files;
    const auto add = [&files](std::initializer_list<const char*> names) {
        for (const char* name : names)
            files.emplace_back(QLatin1String(name));
    };
    if (groups.fullscreen)
        add({"fullscreen.png", "fullscreen_over.png", "smaller.png", "smaller_over.png"});
    if (groups.left_right)
        add({"right.png", "right_over.png", "left.png", "left_over.png"});
    if (groups.up_down)
        add({"up.png", "up_over.png", "down.png", "down_over.png"});
    if (groups.play)
        add({"play.png", "play_over.png", "pause.png", "pause_over.png"});
    if (groups.zoom)
        add({"plus.png", "plus_over.png", "minus.png", "minus_over.png"});
    if (groups.drag_hint)
        add({"drag_to_spin.png"});
    add({"x.png"});
    return files;
}

QString buttons_folder(const QString& settings_buttons_path, bool embed_icons) {
    if (embed_icons)
        return built_in_image(QString());
    if (settings_buttons_path.isEmpty() || settings_buttons_path.endsWith(QLatin1Char('/')))
        return settings_buttons_path;
    return settings_buttons_path + QLatin1Char('/');
}

icon_step_result export_control_icons(const icon_step_inputs& inputs) {
    icon_step step(inputs);
    for (const QString& name : icon_files(inputs.groups))
        step.handle(name);
    return step.take();
}

QStringList icon_targets(const icon_step_inputs& inputs) {
    QStringList targets;
    if (inputs.export_icons && !inputs.embed)
        for (const QString& name : icon_files(inputs.groups))
            if (!same_file(users_icon(inputs, name), inputs.target_folder + name))
                targets << inputs.target_folder + name;
    return targets;
}

std::vector<QString> icon_sources(const icon_step_inputs& inputs) {
    std::vector<QString> sources;
    for (const QString& name : icon_files(inputs.groups)) {
        const QString source = users_icon(inputs, name);
        if (!source.isEmpty())
            sources.push_back(source);
    }
    return sources;
}

viewer::icon_size drag_hint_size(const QString& settings_buttons_path) {
    const QString name = QStringLiteral("drag_to_spin.png");
    QSize size;
    if (!settings_buttons_path.isEmpty())
        size = image_size(buttons_folder(settings_buttons_path, false) + name);
    if (size.isEmpty())
        size = image_size(built_in_image(name));
    if (size.isEmpty())
        return {95, 50};  // the built-in image's size, should it be missing
    return {size.width(), size.height()};
}

std::string png_data_uri(const QByteArray& bytes) {
    return "data:image/png;base64," + bytes.toBase64().toStdString();
}

}  // namespace spin_export
