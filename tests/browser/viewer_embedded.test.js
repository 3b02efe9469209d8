// The exported viewer embedded in a shop's page: each sizing keeps the picture, the buttons and the
// grab area inside the element the page gave the viewer, and on a phone's touch screen a spin of one
// row leaves vertical swipes to the page while a spin of several rows keeps them for its rows.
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

// A phone held upright, as shop visitors meet the viewer.
const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
// A column as wide as the screen with the spin at its full width, and page text far below it.
const phone_page = { host_style: 'width:100%', size_type: 3, page_style: 'p.below{margin-bottom:1600px;}' };

// Counts the page's pointer moves and notes when the browser takes a gesture over (pointercancel).
async function watch_pointers(page) {
  await page.evaluate(() => {
    window.rotavue_test_moves = 0;
    window.rotavue_test_cancelled = false;
    window.addEventListener('pointerdown', () => { window.rotavue_test_moves = 0; window.rotavue_test_cancelled = false; }, true);
    window.addEventListener('pointermove', () => { window.rotavue_test_moves++; }, true);
    window.addEventListener('pointercancel', () => { window.rotavue_test_cancelled = true; }, true);
  });
}

// A one-finger swipe through the browser's own touch input, which honours the page's touch-action.
// Each move is handled by the page before the next goes out (unless the browser has taken the
// gesture over), and the finger rests before it lifts, so a scrolled page does not fling on.
async function swipe(page, cdp, dx, dy, steps = 20) {
  const from = await h.viewer_centre(page, '.host');
  const finger = (i) => [{ x: from.x + (dx * i) / steps, y: from.y + (dy * i) / steps }];
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: finger(0) });
  for (let i = 1; i <= steps; i++) {
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: finger(i) });
    await page.waitForFunction((n) => window.rotavue_test_moves >= n || window.rotavue_test_cancelled, i);
  }
  await page.waitForTimeout(100);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

// Two fingers `from_gap` px either side of the viewer's centre spread to `to_gap` px.
async function pinch(page, cdp, from_gap, to_gap, steps = 10) {
  const centre = await h.viewer_centre(page, '.host');
  const fingers = (i) => {
    const gap = from_gap + ((to_gap - from_gap) * i) / steps;
    return [{ x: centre.x - gap, y: centre.y, id: 1 }, { x: centre.x + gap, y: centre.y, id: 2 }];
  };
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: fingers(0) });
  for (let i = 1; i <= steps; i++) {
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: fingers(i) });
    await page.waitForFunction((n) => window.rotavue_test_moves >= 2 * n || window.rotavue_test_cancelled, i);
  }
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

// The page's scroll position once the browser has drawn what the last gesture did.
async function scrolled(page) {
  return page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve(window.scrollY)))));
}

async function to_top(page) {
  await page.evaluate(() => window.scrollTo(0, 0));
  h.expect_equal(await scrolled(page), 0, 'the page is back at its top');
}

async function open_on_phone(options) {
  const v = await h.open_viewer({ ...spin, ...phone_page, ...options }, 'index.html', { device: phone });
  await h.wait_for(v.page, (s) => s.visible && s.full_visible, '.host');
  await watch_pointers(v.page);
  return { v, cdp: await v.page.context().newCDPSession(v.page) };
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

  async 'on a phone a one-row spin leaves vertical swipes to the page and keeps horizontal ones and the pinch'() {
    const { v, cdp } = await open_on_phone({ rows: 1 });
    // Hammer.js starts the pan after 10 px, within the first moves: 205 px turn four columns.
    const turn_and_scroll = async (label, column) => {
      await to_top(v.page);
      await swipe(v.page, cdp, 0, -200);
      h.expect(await scrolled(v.page) >= 100, `${label}: a swipe upwards scrolls the page down`);
      h.expect_equal((await h.state(v.page, '.host')).cell, { row: 0, column }, `${label}: the vertical swipe turned nothing`);
      // The browser took the last gesture over; the next one starts where the finger is.
      await to_top(v.page);
      await swipe(v.page, cdp, -205, 0);
      h.expect_equal((await h.state(v.page, '.host')).cell, { row: 0, column: (column + 4) % 12 },
        `${label}: a swipe to the left turns four columns on`);
      h.expect_equal(await scrolled(v.page), 0, `${label}: the horizontal swipe left the page where it was`);
      return (column + 4) % 12;
    };
    let column = await turn_and_scroll('at start', 0);
    column = await turn_and_scroll('again', column);
    // Closing the lightbox adds a gesture manager to the spin; the page keeps its vertical swipes.
    await h.click_button(v.page, 'fullscreen', { host: '.host' });
    await v.page.keyboard.press('Escape');
    h.expect(!(await h.state(v.page, '.host')).lightbox, 'the lightbox is closed');
    await turn_and_scroll('after the lightbox', column);

    await to_top(v.page);
    const fitted = (await h.state(v.page, '.host')).zoom_scale;
    await pinch(v.page, cdp, 40, 120);
    const zoomed = await h.wait_for(v.page, (s) => s.zoom_scale > fitted * 1.5, '.host');
    h.expect(zoomed.zoom_scale > fitted * 1.5, `the pinch zoomed the spin: ${zoomed.zoom_scale}`);
    h.expect_equal(await v.page.evaluate(() => window.visualViewport.scale), 1, 'the page itself was not zoomed');
    h.expect_equal(await scrolled(v.page), 0, 'the pinch did not scroll the page');
    await v.close();
  },

  async 'on a phone a spin of two rows keeps vertical swipes: they change the row'() {
    const { v, cdp } = await open_on_phone({ rows: 2 });
    await swipe(v.page, cdp, 0, 205);
    h.expect_equal((await h.state(v.page, '.host')).cell, { row: 1, column: 0 }, 'a swipe downwards shows the next row');
    await swipe(v.page, cdp, 0, -205);
    h.expect_equal((await h.state(v.page, '.host')).cell, { row: 0, column: 0 }, 'a swipe upwards shows the previous row');
    h.expect_equal(await scrolled(v.page), 0, 'the page did not scroll');
    await v.close();
  },
});
