/*
 * Wraps Little CMS profile creation, whether the built-in sRGB or one opened from memory, in
 * owning handles, and turns a profile back into ICC bytes.
 */
#include <qv/image/lcms_handles.h>

namespace qv {

lcms_profile make_srgb_profile() {
    return lcms_profile(cmsCreate_sRGBProfile());
}

lcms_profile open_profile(const void* bytes, std::size_t size) {
    if (!bytes || size == 0)
        return nullptr;
    return lcms_profile(cmsOpenProfileFromMem(bytes, static_cast<cmsUInt32Number>(size)));
}

std::vector<unsigned char> profile_to_bytes(cmsHPROFILE profile) {
    cmsUInt32Number size = 0;
    // A null buffer asks only for the size; the second call fills the vector and may report a
    // smaller size, which is why the vector is resized to it.
    if (!profile || !cmsSaveProfileToMem(profile, nullptr, &size) || size == 0)
        return {};
    std::vector<unsigned char> bytes(size);
    if (!cmsSaveProfileToMem(profile, bytes.data(), &size))
        return {};
    bytes.resize(size);
    return bytes;
}

}  // namespace qv
