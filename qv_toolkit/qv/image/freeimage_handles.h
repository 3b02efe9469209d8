/*
 * Deleters that let std::unique_ptr own a FreeImage bitmap or memory stream, so each is unloaded
 * or closed exactly once when its handle goes out of scope.
 */
#pragma once
// Owning handles for FreeImage objects.
#include <FreeImage.h>

#include <memory>

namespace qv {

struct freeimage_bitmap_unloader {
    void operator()(FIBITMAP* bitmap) const noexcept { FreeImage_Unload(bitmap); }
};
using freeimage_bitmap = std::unique_ptr<FIBITMAP, freeimage_bitmap_unloader>;

struct freeimage_memory_closer {
    void operator()(FIMEMORY* memory) const noexcept { FreeImage_CloseMemory(memory); }
};
using freeimage_memory = std::unique_ptr<FIMEMORY, freeimage_memory_closer>;

}  // namespace qv
