#include <qv/image/exiftool_tags.h>

#include <qv/image/exiftool_tags_generated.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace qv::exiftool_data {

namespace {

// Views of the `count` NUL-terminated names that follow each other in `text`.
std::vector<std::string_view> split_names(const char* text, std::size_t count) {
    std::vector<std::string_view> names;
    names.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        names.emplace_back(text);
        text += names.back().size() + 1;
    }
    return names;
}

std::set<std::string_view> name_set(const char* text, std::size_t count) {
    const std::vector<std::string_view> names = split_names(text, count);
    return {names.begin(), names.end()};
}

const std::vector<std::string_view>& look_tags() {
    static const std::vector<std::string_view> names = {
        "LookAmount",
        "LookGroup",
        "LookName",
        "LookParametersCameraProfile",
        "LookParametersConvertToGrayscale",
        "LookParametersLookTable",
        "LookParametersProcessVersion",
        "LookParametersToneCurvePV2012",
        "LookParametersToneCurvePV2012Blue",
        "LookParametersToneCurvePV2012Green",
        "LookParametersToneCurvePV2012Red",
        "LookParametersVersion",
        "LookSupportsAmount",
        "LookSupportsMonochrome",
        "LookSupportsOutputReferred",
        "LookUuid",
        "OverrideLookVignette",
    };
    return names;
}

const std::vector<std::string_view>& file_tags() {
    static const std::vector<std::string_view> names = {"FileName", "Directory"};
    return names;
}

// A name read with its group ("System:FileModifyDate", "File:FileModifyDate"): the file
// system's facts and the file's own description.
bool in_file_system_group(std::string_view name) {
    for (std::string_view group : {"System:", "File:"})
        if (name.substr(0, group.size()) == group)
            return true;
    return false;
}

void erase_all(metadata_map& tags, const std::vector<std::string_view>& names) {
    for (std::string_view name : names) {
        const auto found = tags.find(std::string(name));
        if (found != tags.end())
            tags.erase(found);
    }
}

}  // namespace

const std::string_view exiftool_version = generated::exiftool_version;

const std::vector<std::string_view> forbidden_tags =
    split_names(generated::forbidden_tag_text, generated::forbidden_tag_count);

const std::set<std::string_view> writable_file_extensions =
    name_set(generated::writable_extension_text, generated::writable_extension_count);

const std::vector<std::string_view> filesystem_tags = {
    "FileAccessDate", "FileCreateDate", "FileModifyDate", "FileInodeChangeDate", "FilePermissions", "FileUserID",
    "FileGroupID", "FileAttributes", "HardLink", "SymLink", "TestName", "ZoneIdentifier",
};

const std::vector<std::string_view> layout_tags = {
    // Of the old file's strips, samples and compression.
    "SamplesPerPixel", "Compression", "RowsPerStrip", "BitsPerSample", "PhotometricInterpretation",
    "PlanarConfiguration", "YCbCrSubSampling", "TileWidth", "TileLength",
    // The new file's header gives its own size.
    "ImageWidth", "ImageHeight",
    // Embedded images and where they sat in the old file.
    "ThumbnailLength", "ThumbnailOffset", "ThumbnailImage", "PhotoshopThumbnail", "PreviewImage",
    "PreviewImageStart", "PreviewImageLength", "JpgFromRaw", "JpgFromRawStart", "JpgFromRawLength", "OtherImage",
    "OtherImageStart", "OtherImageLength",
};

bool is_binary_placeholder(std::string_view value) {
    static constexpr std::string_view prefix = "(Binary data ";
    return value.substr(0, prefix.size()) == prefix;
}

bool can_write_extension(std::string_view suffix) {
    std::string lower(suffix);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return writable_file_extensions.count(lower) != 0;
}

metadata_map remove_nonwriteable_tags(const metadata_map& tags, bool keep_file_tags) {
    metadata_map kept;
    // The map is small and the table large: look each key up in the sorted table.
    for (const auto& [name, value] : tags) {
        if (!std::binary_search(forbidden_tags.begin(), forbidden_tags.end(), std::string_view(name)) &&
            !is_binary_placeholder(value))
            kept.emplace_hint(kept.end(), name, value);
    }
    erase_all(kept, look_tags());
    // A new file is dated, owned and permitted as it is written, not as the old one was.
    erase_all(kept, filesystem_tags);
    for (auto tag = kept.begin(); tag != kept.end();)
        tag = in_file_system_group(tag->first) ? kept.erase(tag) : std::next(tag);
    if (!keep_file_tags)
        erase_all(kept, file_tags());
    erase_all(kept, layout_tags);
    return kept;
}

}  // namespace qv::exiftool_data
