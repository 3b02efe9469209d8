// Prints how long the export spends on the viewer template: parsing the real resource (once per
// process), filling a copy with the 90 values and obfuscating the result. Cold is the first run,
// warm the median of the runs after it.
#include "sample_export.h"
#include "viewer/js_obfuscator.h"
#include "viewer/text_template.h"
#include "viewer/viewer_code.h"

#include <QFile>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

struct figures {
    double cold_ms = 0;
    double warm_ms = 0;
};

// Times each run on the steady clock in milliseconds. runs must be at least 2, or the warm list is
// empty and the median read is out of bounds.
figures measure(int runs, const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    figures result;
    result.cold_ms = times.front();
    std::vector<double> warm(times.begin() + 1, times.end());
    std::sort(warm.begin(), warm.end());
    // With 21 runs the warm list has 20 entries and index 10 is taken, the upper of the two middle
    // values.
    result.warm_ms = warm[warm.size() / 2];
    return result;
}


}  // namespace

int main() {
    const text_template& prototype = viewer::template_prototype();  // registers the resource
    // Reads the raw resource again because the prototype holds only parsed text, so the parse
    // timing starts from the resource bytes.
    QFile resource(QStringLiteral(":/images/input.js"));
    if (!resource.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "viewer_benchmark: the template resource is missing\n");
        return 1;
    }
    const QByteArray bytes = resource.readAll();
    const std::string raw(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    const viewer::export_values values = sample_export();
    constexpr int runs = 21;

    // Every timed lambda adds to sink, and sink % 10 is printed, so each result is used and the
    // measured work cannot be optimised away.
    std::size_t sink = 0;
    const figures parse = measure(runs, [&] {
        text_template parsed(raw);
        parsed.parse();
        sink += parsed.positions.size();
    });
    const figures fill = measure(runs, [&] { sink += viewer::filled_template(prototype, values).text.size(); });
    const std::string source = viewer::viewer_source(prototype, values);
    const figures obfuscate = measure(runs, [&] { sink += js_obfuscator(source, values.name_suffix).size(); });

    // runs - 1 is the number of warm runs the median is taken from: 20.
    std::printf("viewer template (%zu bytes, %zu placeholders): parse %.2f ms cold / %.2f ms warm, "
                "fill %.2f / %.2f ms, obfuscate %.2f / %.2f ms (median of %d runs) [%zu]\n",
                raw.size(), prototype.positions.size(), parse.cold_ms, parse.warm_ms, fill.cold_ms, fill.warm_ms,
                obfuscate.cold_ms, obfuscate.warm_ms, runs - 1, sink % 10);
    return 0;
}
