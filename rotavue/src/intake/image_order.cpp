// The natural path order of the image list.
#include "intake/image_order.h"

#include "intake/natural_collator.h"

#include <QCollatorSortKey>

#include <algorithm>
#include <cstddef>

void sort_and_deduplicate(std::vector<image_entry>& images) {
    if (images.size() < 2)
        return;
    // Qt's default: case-sensitive, punctuation significant.
    const QCollator collator = natural_collator(Qt::CaseSensitive);
    struct keyed {
        QCollatorSortKey key;
        std::size_t index;
    };
    std::vector<keyed> order;
    order.reserve(images.size());
    for (std::size_t i = 0; i < images.size(); ++i)
        order.push_back({collator.sortKey(images[i].path), i});
    // Texts the collator takes as equal still get one order, so equal texts always meet; the
    // sort is stable, so of two entries with one path the earlier one comes first and stays.
    std::stable_sort(order.begin(), order.end(), [&images](const keyed& a, const keyed& b) {
        const int by_key = a.key.compare(b.key);
        return by_key != 0 ? by_key < 0 : images[a.index].path < images[b.index].path;
    });

    std::vector<image_entry> sorted;
    sorted.reserve(images.size());
    for (const keyed& k : order) {
        image_entry& entry = images[k.index];
        if (!sorted.empty() && sorted.back().path == entry.path)
            continue;
        sorted.push_back(std::move(entry));
    }
    images = std::move(sorted);
}
