#pragma once
// The compiled-in feature configuration: eight flags that decide which features the program
// offers. Read once from a JSON resource while the main window is built; read-only afterwards.
#include <QJsonObject>
#include <QString>
#include <memory>

struct application_config {
    bool enable_hotspots = false;
    bool enable_use_central = false;
    bool enable_make_js_lib = false;
    bool enable_export_html_example = false;
    bool enable_analytics_callbacks = false;      // read, consulted by nothing
    bool enable_override_image_callback = false;  // read, consulted by nothing
    bool only_images_and_json = false;
    bool disable_settings = false;

    // The process-wide record, all flags false until the configuration is loaded.
    static std::shared_ptr<application_config> instance();
};

// Each flag takes the object's value for its key when that value is a JSON boolean; absent
// keys and values of other kinds leave the flag as it is, unknown keys are ignored.
void application_config_read(application_config& config, const QJsonObject& object);

// The resource of each configuration number: 0 ":/config/default.json", 1 ":/config/admin.json",
// 2 ":/config/valdra_dealer.json"; empty for any other number.
QString application_config_resource(int number);

// The number this build loads, chosen when building (ROTAVUE_APP_CONFIG): defined by one of the
// rotavue_app_config_* object libraries that the program or test links.
int application_config_number();

// Opens `path` and applies its object to the instance. False when the file cannot be opened
// (the flags stay as they were); a file that is not a JSON object changes nothing and counts as
// read. Logs "Loading application config <path>" first, through Qt's information channel.
bool load_application_config(const QString& path);

// Registers the configuration resources with Qt; idempotent.
void init_app_config_resources();
