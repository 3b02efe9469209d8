// Fuzzes the whole load road of a photograph's bytes, as the export runs it (load_road.h): the
// format told, the structure check and, on what passes it, the decoders of FreeImage and LibRaw
// with the links to other pictures cut, the grey decoders of libtiff and libpng, the profile, the
// layout in 32 bits and a camera file's tone; and the size read from the file's header. ExifTool,
// a child process of its own, does not run: every input is a file without tags.
//
// A finding is a crash, a sanitizer report, an input that runs longer than libFuzzer's -timeout or
// allocates more at once than its -malloc_limit_mb (scripts/fuzz.sh sets both), and a load that
// contradicts itself (load_road::contradiction). The fuzz build lowers the size of picture that is
// decoded whatever its coding to a megapixel (cmake/RotavueTargets.cmake): any larger picture is
// decoded only where the structure check measures its cost at no more than 1032 times its data,
// a few megabytes for inputs of a few kilobytes, so an allocation beyond the limit shows a measure
// that falls short of what a decoder takes.
//
// LOAD_ROAD_FORMATS (e.g. "BMP" or "PBM,PBMRAW,PGM,PGMRAW,PPM,PPMRAW": FreeImage's names, as
// load_road::format_name gives them) keeps the fuzzing to one format's road: every other input
// returns before it is loaded, so the fuzzer's time goes to that format's road (libFuzzer still
// keeps such an input where telling its format took a new path).
#include "load_road.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>

namespace {

// The formats LOAD_ROAD_FORMATS names, upper case; none where it names none (every format).
std::set<std::string> formats_kept() {
    std::set<std::string> kept;
    const char* named = std::getenv("LOAD_ROAD_FORMATS");
    std::istringstream list(named ? named : "");
    for (std::string name; std::getline(list, name, ',');) {
        for (char& c : name)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        if (!name.empty())
            kept.insert(name);
    }
    return kept;
}

const std::set<std::string>& kept_formats() {
    static const std::set<std::string> kept = formats_kept();
    return kept;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    load_road::prepare();
    if (!kept_formats().empty()) {
        std::string names;
        for (const std::string& name : kept_formats())
            names += " " + name;
        std::fprintf(stderr, "load road: fuzzing only inputs told as%s\n", names.c_str());
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    if (!kept_formats().empty() && kept_formats().count(load_road::format_name(data, size)) == 0)
        return 0;
    const load_road::outcome outcome = load_road::load(data, size);
    const std::string contradiction = load_road::contradiction(outcome);
    if (!contradiction.empty()) {
        std::fprintf(stderr, "load road: %s (failure \"%s\", warnings \"%s\")\n", contradiction.c_str(),
                     outcome.failure.c_str(), outcome.warnings.c_str());
        std::abort();
    }
    return 0;
}
