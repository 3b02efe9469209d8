#pragma once
// Owning handles for Little CMS profiles and transforms, and the few profile helpers
// every user of them needs.
#include <lcms2.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace qv {

struct lcms_profile_closer {
    void operator()(cmsHPROFILE profile) const noexcept { cmsCloseProfile(profile); }
};
using lcms_profile = std::unique_ptr<void, lcms_profile_closer>;

struct lcms_transform_deleter {
    void operator()(cmsHTRANSFORM transform) const noexcept { cmsDeleteTransform(transform); }
};
using lcms_transform = std::unique_ptr<void, lcms_transform_deleter>;

// Little CMS's built-in sRGB profile.
lcms_profile make_srgb_profile();
// A profile opened from bytes (null when they are not a profile Little CMS can read).
lcms_profile open_profile(const void* bytes, std::size_t size);
// The profile serialised as ICC bytes (empty when it can't be written).
std::vector<unsigned char> profile_to_bytes(cmsHPROFILE profile);

}  // namespace qv
