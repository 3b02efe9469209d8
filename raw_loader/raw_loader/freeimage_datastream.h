#pragma once
// LibRaw's input stream over a FreeImage I/O handle, so LibRaw decodes straight from
// whatever FreeImage reads (a file, or the memory stream of a loaded file).
// Include this before <FreeImage.h> anywhere both are used: LibRaw defines INT64 first.
#include <libraw/libraw.h>

#include <FreeImage.h>

namespace raw_loader {

class LibRaw_freeimage_datastream : public LibRaw_abstract_datastream {
public:
    // Takes the stream from its current position to its end.
    LibRaw_freeimage_datastream(FreeImageIO* io, fi_handle handle);

    int valid() override;
    int read(void* buffer, size_t size, size_t count) override;
    int seek(INT64 offset, int origin) override;
    INT64 tell() override;
    INT64 size() override;
    int get_char() override;
    char* gets(char* buffer, int length) override;
    int scanf_one(const char* format, void* value) override;
    int eof() override;
    void* make_jas_stream() override;

    // The longest number text scanf_one collects, as LibRaw's own streams allow.
    static constexpr int max_number_text = 24;

private:
    FreeImageIO* io_;
    fi_handle handle_;
    long end_ = 0;
    INT64 size_ = 0;
};

}  // namespace raw_loader
