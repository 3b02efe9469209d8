/*
 * Keeps one process-wide feature record and fills it from a JSON file. load_application_config
 * registers the compiled-in configuration resources, opens and parses the file, and passes the
 * top-level object to application_config_read, which overwrites only the flags whose keys hold
 * booleans. application_config_resource turns a configuration number into the resource path to
 * load.
 */
#include <app/application_config.h>

#include <QDebug>
#include <QFile>
#include <QJsonDocument>
#include <QJsonValue>
#include <QMap>

std::shared_ptr<application_config> application_config::instance() {
    // A function-local static is built on the first call, so every caller shares the same record
    // for the rest of the process.
    static const std::shared_ptr<application_config> config = std::make_shared<application_config>();
    return config;
}

void application_config_read(application_config& config, const QJsonObject& object) {
    const auto read = [&object](const char* key, bool& flag) {
        // toBool(flag) falls back to the current value, so {"enable_hotspots": 1} or a missing key
        // leaves the flag unchanged.
        flag = object.value(QLatin1String(key)).toBool(flag);
    };
    read("enable_hotspots", config.enable_hotspots);
    read("enable_use_central", config.enable_use_central);
    read("enable_make_js_lib", config.enable_make_js_lib);
    read("enable_export_html_example", config.enable_export_html_example);
    read("enable_analytics_callbacks", config.enable_analytics_callbacks);
    read("enable_override_image_callback", config.enable_override_image_callback);
    read("only_images_and_json", config.only_images_and_json);
    read("disable_settings", config.disable_settings);
}

QString application_config_resource(int number) {
    static const QMap<int, QString> resources{
        {0, QStringLiteral(":/config/default.json")},
        {1, QStringLiteral(":/config/admin.json")},
        {2, QStringLiteral(":/config/valdra_dealer.json")},
    };
    return resources.value(number);
}

bool load_application_config(const QString& path) {
    // This must run before QFile sees a ":/config/..." path, which resolves only after
    // registration.
    init_app_config_resources();
    QFile file(path);
    qInfo("Loading application config %s", file.fileName().toUtf8().constData());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    application_config_read(*application_config::instance(), document.object());
    return true;
}

void init_app_config_resources() {
    // The lambda runs once, on the first call, so Q_INIT_RESOURCE is never repeated; the bool
    // exists only to hold that one-time result.
    static const bool registered = [] {
        Q_INIT_RESOURCE(app_config);
        return true;
    }();
    (void)registered;
}
