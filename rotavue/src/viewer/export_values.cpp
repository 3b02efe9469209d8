#include "viewer/export_values.h"

namespace viewer {

icon_size button_icon_size(const export_values& values, const std::string& file_name) {
    const auto found = values.button_icon_sizes.find(file_name);
    return found == values.button_icon_sizes.end() ? icon_size{} : found->second;
}

std::string icon_url(const export_values& values, const std::string& file_name) {
    const auto found = values.icon_urls.find(file_name);
    return found == values.icon_urls.end() ? std::string() : found->second;
}

int autoplay_mode(const export_values& values) {
    if (values.spin_rotate)
        return 1;
    return values.spin_pingpong ? 2 : 0;
}

}  // namespace viewer
