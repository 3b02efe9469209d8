// The exported viewer's start, image requests, dragging, glide and turning buttons, in Chromium.
'use strict';
const h = require('./harness');

const spin = { columns: 6, rows: 2, preview: '480x320', image: '960x640' };

h.run({
  async 'starts on the starting row in column 0 and shows itself'() {
    const v = await h.open_viewer({ ...spin, start_column: 3, start_row: 2 });
    const shown = await h.wait_for(v.page, (s) => s.visible && s.full_visible);
    h.expect_equal(shown.cell, { row: 1, column: 0 }, 'first preview');
    h.expect_equal(shown.full_cell, { row: 1, column: 0 }, 'first full-size image');
    await v.close();
  },

  async 'requests each preview once and only the shown full-size image'() {
    const v = await h.open_viewer({ ...spin, count: 12 });
    await h.wait_for(v.page, (s) => s.full_visible);
    await h.images_settled(v.page);
    for (let row = 0; row < 2; row++) {
      for (let column = 0; column < 6; column++)
        h.expect_equal(v.server.requests.get(`/spin/${row}_${column}.jpg`), 1, `requests of ${row}_${column}.jpg`);
    }
    const full = [...v.server.requests.keys()].filter((p) => p.includes('full_'));
    h.expect_equal(full, ['/spin/full_0_0.jpg'], 'full-size requests');
    await v.close();
  },

  async 'dragging turns one column per 40 px, wraps columns and clamps rows'() {
    const v = await h.open_viewer(spin);
    await h.wait_for(v.page, (s) => s.visible);
    const centre = await h.viewer_centre(v.page);
    // Hammer.js starts the pan after 10 px, so 200 px turn four columns and 30 px none.
    await h.drag(v.page, centre, -200, 0);
    h.expect_equal((await h.state(v.page)).cell, { row: 0, column: 4 }, 'after 200 px to the left');
    await h.drag(v.page, centre, -30, 0);
    h.expect_equal((await h.state(v.page)).cell, { row: 0, column: 4 }, 'after 30 px to the left');
    await h.drag(v.page, centre, 200, 0);
    h.expect_equal((await h.state(v.page)).cell, { row: 0, column: 0 }, 'after 200 px back');
    await h.drag(v.page, centre, 100, 0);
    h.expect_equal((await h.state(v.page)).cell, { row: 0, column: 4 }, 'wrapped below column 0');
    await h.drag(v.page, centre, 0, 200);
    h.expect_equal((await h.state(v.page)).cell, { row: 1, column: 4 }, 'downwards: the next row, clamped');
    await h.drag(v.page, centre, 0, -200);
    h.expect_equal((await h.state(v.page)).cell, { row: 0, column: 4 }, 'upwards: the previous row, clamped');
    const shown = await h.wait_for(v.page, (s) => s.full_visible);
    h.expect_equal(shown.full_cell, { row: 0, column: 4 }, 'full-size image of the new cell');
    await v.close();
  },

  async 'a fast release glides on'() {
    const v = await h.open_viewer({ ...spin, columns: 36, count: 72 }, 'index.html', { fake_clock: true });
    await h.wait_for(v.page, (s) => s.visible);
    const centre = await h.viewer_centre(v.page);
    // Time stands still between the steps below, so the pointer history the glide's speed is
    // taken from (its last 50 ms) is the same however slowly the machine delivers the moves.
    await v.page.clock.pauseAt(Date.now() + 1000);
    await v.page.mouse.move(centre.x, centre.y);
    await v.page.mouse.down();
    // The pan starts at the first move, 45 px out: two columns at the release, 135 px out.
    for (const dx of [-45, -60, -75, -90, -105, -120, -135]) {
      await v.page.clock.runFor(10);
      await v.page.mouse.move(centre.x + dx, centre.y);
    }
    await v.page.clock.runFor(10);
    await v.page.mouse.up();
    const at_release = 2;
    h.expect_equal((await h.state(v.page)).cell.column, at_release, 'the column at the release');
    await v.page.clock.runFor(1500);
    const after = (await h.state(v.page)).cell.column;
    h.expect(after > at_release, `the glide went on from column ${at_release} (now ${after})`);
    await v.page.clock.runFor(500);
    h.expect_equal((await h.state(v.page)).cell.column, after, 'the glide has stopped');
    await v.close();
  },

  async 'buttons turn left, right, up and down'() {
    const v = await h.open_viewer(spin);
    await h.wait_for(v.page, (s) => s.visible);
    h.expect_equal(await h.visible_buttons(v.page),
      ['play', 'left', 'up', 'down', 'right', 'plus', 'minus', 'fullscreen'], 'inline buttons');
    await h.click_button(v.page, 'left');
    h.expect_equal((await h.state(v.page)).cell, { row: 0, column: 1 }, 'left shows the next column');
    await h.click_button(v.page, 'right');
    await h.click_button(v.page, 'right');
    h.expect_equal((await h.state(v.page)).cell, { row: 0, column: 5 }, 'right wraps to the last column');
    await h.click_button(v.page, 'down');
    h.expect_equal((await h.state(v.page)).cell, { row: 1, column: 5 }, 'down shows the next row');
    await h.click_button(v.page, 'down');
    h.expect_equal((await h.state(v.page)).cell, { row: 1, column: 5 }, 'no row beyond the last');
    await h.click_button(v.page, 'up');
    h.expect_equal((await h.state(v.page)).cell, { row: 0, column: 5 }, 'up shows the previous row');
    await v.close();
  },

  async 'play turns on its own until pause'() {
    // The page's clock stands still unless the test steps it: 50 ms a column at 20 per second.
    const v = await h.open_viewer({ ...spin, speed: 20 }, 'index.html', { fake_clock: 'paused' });
    await h.wait_for(v.page, (s) => s.visible);
    await h.click_button(v.page, 'play');
    h.expect((await h.visible_buttons(v.page)).includes('pause'), 'play became pause');
    await v.page.clock.runFor(160);
    h.expect_equal((await h.state(v.page)).cell, { row: 0, column: 3 }, 'three steps in 160 ms');
    await h.click_button(v.page, 'pause');
    await v.page.clock.runFor(500);
    h.expect_equal((await h.state(v.page)).cell, { row: 0, column: 3 }, 'pause stops turning');
    h.expect((await h.visible_buttons(v.page)).includes('play'), 'pause became play');
    await v.close();
  },

  async 'one row has no up and down buttons'() {
    const v = await h.open_viewer({ ...spin, rows: 1 });
    await h.wait_for(v.page, (s) => s.visible);
    h.expect_equal(await h.visible_buttons(v.page), ['play', 'left', 'right', 'plus', 'minus', 'fullscreen'],
      'inline buttons');
    await v.close();
  },

  async 'the central mode shows the spin its description names'() {
    const v = await h.open_viewer({ ...spin, central: 1, start_row: 2 });
    const shown = await h.wait_for(v.page, (s) => s.visible && s.full_visible);
    h.expect_equal(shown.cell, { row: 1, column: 0 }, 'first preview from the description');
    h.expect_equal(v.server.requests.get('/spin/qv_rotavue.json'), 1, 'description requests');
    h.expect_equal(await v.page.evaluate(() => document.querySelectorAll('b').length), 0, 'no hotspot content');
    await v.close();
  },

  async 'a missing or broken description leaves the viewer hidden'() {
    const fs = require('fs');
    for (const content of [null, '{"images_h":', '{"images_h":0,"images_v":1}']) {
      const prepare = (folder) => {
        const description = `${folder}/spin/qv_rotavue.json`;
        if (content === null)
          fs.rmSync(description);
        else
          fs.writeFileSync(description, content);
      };
      const v = await h.open_viewer({ ...spin, central: 1 }, 'index.html', { prepare });
      await h.requests_done(v.page);
      const shown = await h.state(v.page);
      h.expect(!shown.visible, `hidden with description ${content}`);
      h.expect_equal(shown.cell, null, 'no image requested');
      await v.close();
    }
  },
});
