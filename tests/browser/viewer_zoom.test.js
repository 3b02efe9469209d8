// The exported viewer's zoom (wheel and buttons, limits, clamped panning) and its lightbox.
'use strict';
const h = require('./harness');

// Full-size images of 960 x 640 in a 480 x 320 frame: fitted at half size, and the zoom limit
// (two screen pixels per image pixel) is a scale of 2.
const spin = { columns: 6, rows: 2, preview: '480x320', image: '960x640' };
const fitted = 0.5;

// The style serialises the scale to about six digits.
function near(actual, expected, message) {
  h.expect(Math.abs(actual - expected) < 1e-4, `${message}: expected ${expected}, got ${actual}`);
}

// Clicks, keys and wheel notches lay the viewer out while they are handled.
async function scale_after(page, action) {
  await action();
  return (await h.state(page)).zoom_scale;
}

// Wheel notches over `centre`. The browser hands a wheel turn to the page on its own time, so each
// notch waits until the page has seen it.
async function wheel(page, centre, delta_y, notches = 1) {
  await page.evaluate(() => {
    if (window.rotavue_test_wheels === undefined) {
      window.rotavue_test_wheels = 0;
      document.addEventListener('wheel', () => { window.rotavue_test_wheels++; }, { capture: true, passive: true });
    }
  });
  await page.mouse.move(centre.x, centre.y);
  for (let i = 0; i < notches; i++) {
    const seen = await page.evaluate(() => window.rotavue_test_wheels);
    await page.mouse.wheel(0, delta_y);
    await page.waitForFunction((n) => window.rotavue_test_wheels > n, seen);
  }
}

// Touch pointers as synthetic pointer events, which Hammer.js reads in Chromium: two fingers
// `from_gap` px either side of `centre` move to `to_gap` px while their middle shifts by `shift` px.
async function pinch(page, centre, from_gap, to_gap, shift, steps = 10) {
  const fingers = (gap, dx) => [{ id: 1, x: centre.x - gap + dx, y: centre.y }, { id: 2, x: centre.x + gap + dx, y: centre.y }];
  const touch = (type, points) => page.evaluate(({ type_name, touch_points }) => {
    const overlay = document.elementFromPoint(touch_points[0].x, touch_points[0].y);
    for (const p of touch_points) {
      (type_name === 'pointerdown' ? overlay : document.body).dispatchEvent(new PointerEvent(type_name, {
        pointerId: p.id, pointerType: 'touch', isPrimary: p.id === 1, clientX: p.x, clientY: p.y,
        screenX: p.x, screenY: p.y, buttons: type_name === 'pointerup' ? 0 : 1, bubbles: true, cancelable: true }));
    }
  }, { type_name: type, touch_points: points });
  await touch('pointerdown', fingers(from_gap, 0));
  for (let i = 1; i <= steps; i++)
    await touch('pointermove', fingers(from_gap + ((to_gap - from_gap) * i) / steps, (shift * i) / steps));
  await touch('pointerup', fingers(to_gap, shift));
}

h.run({
  async 'the wheel zooms by a quarter per notch, stops at the limit and resets below 1'() {
    const v = await h.open_viewer(spin);
    await h.wait_for(v.page, (s) => s.visible && s.zoom_scale !== null);
    const centre = await h.viewer_centre(v.page);
    near((await h.state(v.page)).zoom_scale, fitted, 'fitted');
    near(await scale_after(v.page, () => wheel(v.page, centre, -100)), fitted * 1.25, 'one notch in');
    near(await scale_after(v.page, () => wheel(v.page, centre, -100, 12)), 2, 'at the limit');
    near(await scale_after(v.page, () => wheel(v.page, centre, 100)), 2 * 0.75, 'one notch out');
    const reset = await scale_after(v.page, () => wheel(v.page, centre, 100, 12));
    near(reset, fitted, 'zoomed out to 1');
    h.expect_equal((await h.state(v.page)).pan, { x: 0, y: 0 }, 'pan after zooming out');
    const scroll = await v.page.evaluate(() => window.scrollY);
    h.expect_equal(scroll, 0, 'the page did not scroll');
    await v.close();
  },

  async 'plus and minus zoom by 1.5 within 1 and the limit'() {
    const v = await h.open_viewer(spin);
    await h.wait_for(v.page, (s) => s.visible && s.zoom_scale !== null);
    near(await scale_after(v.page, () => h.click_button(v.page, 'plus')), fitted * 1.5, 'plus');
    near(await scale_after(v.page, () => h.click_button(v.page, 'plus')), fitted * 2.25, 'plus twice');
    near(await scale_after(v.page, () => h.click_button(v.page, 'plus')), fitted * 3.375, 'plus three times');
    near(await scale_after(v.page, () => h.click_button(v.page, 'plus')), 2, 'plus stops at the limit');
    near(await scale_after(v.page, () => h.click_button(v.page, 'minus')), 2 / 1.5, 'minus');
    near(await scale_after(v.page, () => h.click_button(v.page, 'minus')), 2 / 2.25, 'minus twice');
    await h.click_button(v.page, 'minus');
    near(await scale_after(v.page, () => h.click_button(v.page, 'minus')), fitted, 'minus stops at 1');
    await v.close();
  },

  async 'zoomed in, a drag pans, never beyond the image edge'() {
    const v = await h.open_viewer(spin);
    await h.wait_for(v.page, (s) => s.visible && s.zoom_scale !== null);
    await h.click_button(v.page, 'plus');
    await h.click_button(v.page, 'plus');  // scale 1.125: the image is 1080 x 720 on screen
    const centre = await h.viewer_centre(v.page);
    await h.drag(v.page, centre, 100, 40);
    let shown = await h.state(v.page);
    h.expect_equal(shown.cell, { row: 0, column: 0 }, 'panning does not turn');
    h.expect(shown.pan.x > 50 && shown.pan.x <= 100 && shown.pan.y > 10 && shown.pan.y <= 40,
      `pan follows the drag: ${JSON.stringify(shown.pan)}`);
    await h.drag(v.page, centre, 450, 300);
    shown = await h.state(v.page);
    near(shown.pan.x, (1080 - 480) / 2, 'pan x stops at the right edge');
    near(shown.pan.y, (720 - 320) / 2, 'pan y stops at the bottom edge');
    await h.drag(v.page, centre, -900, -600);
    shown = await h.state(v.page);
    near(shown.pan.x, -(1080 - 480) / 2, 'pan x stops at the left edge');
    near(shown.pan.y, -(720 - 320) / 2, 'pan y stops at the top edge');
    await v.close();
  },

  async 'a pinch that pulls the pan back leaves pan and zoom working'() {
    const v = await h.open_viewer(spin);
    await h.wait_for(v.page, (s) => s.visible && s.zoom_scale !== null);
    // A closed lightbox leaves a second gesture manager that pans along with a pinch.
    await h.click_button(v.page, 'fullscreen');
    await v.page.keyboard.press('Escape');
    const centre = await h.viewer_centre(v.page);
    await pinch(v.page, centre, 40, 60, 0);
    const zoomed = (await h.state(v.page)).zoom_scale;
    h.expect(zoomed > fitted * 2, `the pinch zoomed in: ${zoomed}`);
    await h.drag(v.page, centre, 400, 0);
    h.expect((await h.state(v.page)).pan.x > 250, 'panned towards the right edge');
    // Narrowing the fingers while moving them pulls the pan back to the smaller zoom's edge.
    await pinch(v.page, centre, 60, 54, 30);
    const after_pinch = await h.state(v.page);
    const edge = (960 * after_pinch.zoom_scale - 480) / 2;
    h.expect(Number.isFinite(after_pinch.pan.x) && after_pinch.pan.x <= edge + 1e-3,
      `pan within the edge ${edge}: ${JSON.stringify(after_pinch.pan)}`);
    near(await scale_after(v.page, () => h.click_button(v.page, 'plus')), after_pinch.zoom_scale * 1.5, 'plus after the pinch');
    await v.close();
  },

  async 'the lightbox opens and closes by Escape, the backdrop and its buttons'() {
    const v = await h.open_viewer(spin);
    await h.wait_for(v.page, (s) => s.visible);
    const closers = {
      Escape: () => v.page.keyboard.press('Escape'),
      backdrop: () => v.page.mouse.click(4, 4),
      close: () => h.click_button(v.page, 'x', { lightbox: true }),
      smaller: () => h.click_button(v.page, 'smaller', { lightbox: true }),
    };
    for (const [name, close] of Object.entries(closers)) {
      await h.click_button(v.page, 'fullscreen');
      h.expect((await h.state(v.page)).lightbox, `open before ${name}`);
      await close();
      h.expect(!(await h.state(v.page)).lightbox, `closed by ${name}`);
    }
    await h.click_button(v.page, 'fullscreen');
    h.expect_equal(await h.visible_buttons(v.page, { lightbox: true }),
      ['play', 'left', 'up', 'down', 'right', 'plus', 'minus', 'smaller', 'x'], 'lightbox buttons');
    await h.click_button(v.page, 'left', { lightbox: true });
    h.expect_equal((await h.state(v.page)).cell, { row: 0, column: 1 }, 'the lightbox bar turns the spin');
    const lightbox_images = await v.page.evaluate(
      () => [...document.body.lastElementChild.querySelectorAll('img')].map((img) => img.getAttribute('src')));
    h.expect_equal(lightbox_images, ['spin/0_1.jpg', 'spin/full_0_1.jpg'], 'lightbox images');
    await v.page.keyboard.press('Escape');
    await v.close();
  },

  async 'Escape resets the inline zoom; one row leaves up and down out of the lightbox'() {
    const v = await h.open_viewer({ ...spin, rows: 1, up_down: 1 });
    await h.wait_for(v.page, (s) => s.visible && s.zoom_scale !== null);
    near(await scale_after(v.page, () => h.click_button(v.page, 'plus')), fitted * 1.5, 'plus');
    // With the lightbox closed, Escape resets the zoom and leaves the layout to the next pass.
    await v.page.keyboard.press('Escape');
    await h.wait_for(v.page, (s) => Math.abs(s.zoom_scale - fitted) < 1e-4);
    await h.click_button(v.page, 'fullscreen');
    h.expect_equal(await h.visible_buttons(v.page, { lightbox: true }),
      ['play', 'left', 'right', 'plus', 'minus', 'smaller', 'x'], 'lightbox buttons with one row');
    await v.page.keyboard.press('Escape');
    h.expect_equal(await h.visible_buttons(v.page), ['play', 'left', 'right', 'plus', 'minus', 'fullscreen'],
      'the inline up and down buttons are hidden too');
    await v.close();
  },
});
