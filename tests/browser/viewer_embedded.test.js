// The exported viewer embedded in a shop's page: each sizing keeps the picture, the buttons and the
// grab area inside the element the page gave the viewer.
'use strict';
const h = require('./harness');

// Two rows, so that the bar carries all eight buttons (352 px, wider than a 320 px column).
const spin = { columns: 12, rows: 2, preview: '480x320', image: '960x640', text_below: 1 };

// The element's size for each sizing type (0 the entered box, 1 the parent's size, 2 the width from
// the parent's height, 3 the height from the parent's width), in a parent smaller and larger than
// the entered box, and in one that gives no height, where the viewer keeps the entered height.
const sizes_in_parent = {
  'width:320px;height:240px': { 0: [480, 320], 1: [320, 240], 2: [360, 240], 3: [320, 213] },
  'width:1200px;height:500px': { 0: [480, 320], 1: [1200, 500], 2: [750, 500], 3: [1200, 800] },
  'width:600px': { 0: [480, 320], 1: [600, 320], 2: [480, 320], 3: [600, 400] },
};

// The sizing element's box, the boxes of the viewer's parts that must lie inside it (the wrapper, the
// overlay that takes the drags, the two picture boxes, the button bar and each visible button), and
// the points of a band below the element where a click or a tap would reach the viewer, not the page.
function parts_and_hits(page, host) {
  return page.evaluate((host_selector) => {
    const preview = document.querySelector(host_selector).querySelector('img');
    const wrapper = preview.parentNode.parentNode;
    const sizing = wrapper.parentNode.parentNode;
    const box = (element) => {
      const b = element.getBoundingClientRect();
      return { left: b.left, top: b.top, right: b.right, bottom: b.bottom };
    };
    const [picture, full_picture, overlay, bar] = wrapper.children;
    const parts = { wrapper, picture, full_picture, overlay, bar };
    [...bar.children].filter((button) => button.getClientRects().length > 0)
      .forEach((button, i) => { parts[`button ${i + 1}`] = button; });
    const element = box(sizing);
    const hits = [];
    for (let y = element.bottom + 1; y < element.bottom + 160; y += 8) {
      for (let x = element.left + 2; x < element.right; x += (element.right - element.left - 4) / 4) {
        const hit = document.elementFromPoint(x, y);
        if (hit && sizing.contains(hit))
          hits.push([Math.round(x), Math.round(y)]);
      }
    }
    return { element, parts: Object.fromEntries(Object.entries(parts).map(([name, part]) => [name, box(part)])), hits };
  }, host);
}

function expect_inside(found, label) {
  const e = found.element;
  for (const [name, b] of Object.entries(found.parts)) {
    h.expect(b.left >= e.left - 0.5 && b.top >= e.top - 0.5 && b.right <= e.right + 0.5 && b.bottom <= e.bottom + 0.5,
      `${label}: the ${name} ${JSON.stringify(b)} lies outside the element ${JSON.stringify(e)}`);
  }
  h.expect_equal(found.hits, [], `${label}: points below the element that reach the viewer`);
}

h.run({
  async 'each sizing keeps picture, buttons and grab area inside the element, in smaller and larger parents'() {
    const cases = [];
    for (const [parent, sizes] of Object.entries(sizes_in_parent)) {
      for (const [size_type, size] of Object.entries(sizes))
        cases.push({ form: 'fragment', options: {}, parent, size_type, size });
    }
    // The library, started in the page's own element, in the small parent.
    for (const [size_type, size] of Object.entries(sizes_in_parent['width:320px;height:240px']))
      cases.push({ form: 'library', options: { library: 1 }, parent: 'width:320px;height:240px', size_type, size });

    // Every case runs; the failures are told together.
    const failures = [];
    for (const { form, options, parent, size_type, size } of cases) {
      const label = `${form}, type ${size_type} in "${parent}"`;
      const host = form === 'library' ? '#target' : '.host';
      const v = await h.open_viewer({ ...spin, ...options, size_type, host_style: parent }, 'index.html',
        { viewport: { width: 1300, height: 1000 } });
      try {
        // The layout pass has run once the outer element has taken the sizing element's size.
        const shown = await h.wait_for(v.page, (s) => s.visible && s.full_visible && s.outer.width > 0 &&
          s.outer.width === s.sizing.width && s.outer.height === s.sizing.height, host);
        h.expect_equal([shown.sizing.width, shown.sizing.height], size, `${label}: the element's size`);
        expect_inside(await parts_and_hits(v.page, host), label);
      } catch (error) {
        failures.push(error.message);
      }
      await v.close();
    }
    h.expect(failures.length === 0, `${failures.length} of ${cases.length} cases failed:\n    ${failures.join('\n    ')}`);
  },
});
