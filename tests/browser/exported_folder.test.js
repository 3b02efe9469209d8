// A folder written by the whole export road (photographs scaled and named, icons, viewer file),
// opened in Chromium: the viewer starts on the starting photograph, every image it asks for is
// there, and a drag turns it.
'use strict';
const fs = require('fs');
const path = require('path');
const h = require('./harness');

const series = { columns: 8, rows: 2, start_column: 3, start_row: 2 };

// Every image the page holds has loaded with pixels: the names the viewer asks for were written.
async function images_loaded(page) {
  await h.images_settled(page);
  return page.evaluate(() => [...document.images].filter((image) => image.naturalWidth === 0)
    .map((image) => image.getAttribute('src')));
}

async function shows_and_turns(options) {
  const v = await h.open_viewer(options, 'index.html', { fixture: 'export' });
  const shown = await h.wait_for(v.page, (s) => s.visible && s.full_visible);
  h.expect_equal(shown.cell, { row: 1, column: 0 }, 'the starting photograph first');
  h.expect_equal(shown.full_cell, { row: 1, column: 0 }, 'its full size');
  h.expect_equal(await images_loaded(v.page), [], 'images that did not load');
  const centre = await h.viewer_centre(v.page);
  await h.drag(v.page, centre, -200, 0);
  h.expect_equal((await h.state(v.page)).cell, { row: 1, column: 4 }, 'after a drag of 200 px to the left');
  const turned = await h.wait_for(v.page, (s) => s.full_visible);
  h.expect_equal(turned.full_cell, { row: 1, column: 4 }, 'the full size follows');
  h.expect_equal(await images_loaded(v.page), [], 'images that did not load after the drag');
  await v.close();
}

h.run({
  async 'an exported HTML fragment shows the starting photograph and turns on a drag'() {
    await shows_and_turns(series);
  },

  async 'a central-mode export loads its description and turns on a drag'() {
    await shows_and_turns({ ...series, central: 1 });
  },

  // Photographs no larger than the preview box are copied, not scaled: the full size the viewer
  // zooms into is there all the same, and it asks for no file the export did not write.
  async 'a copied series zooms into its full size and asks for nothing missing'() {
    const v = await h.open_viewer({ columns: 4, rows: 1, photo: '300x200', preview: '320x320', full: '640x640' },
      'index.html', { fixture: 'export' });
    const fitted = (await h.wait_for(v.page, (s) => s.visible && s.zoom_scale !== null)).zoom_scale;
    await h.click_button(v.page, 'plus');
    const zoomed = await h.wait_for(v.page, (s) => s.full_visible && s.zoom_scale > fitted);
    h.expect_equal(zoomed.full_cell, { row: 0, column: 0 }, 'the full size of the photograph shown');
    h.expect_equal(await images_loaded(v.page), [], 'images that did not load');
    const missing = [...v.server.requests.keys()]
      .filter((asked) => asked !== '/favicon.ico' && !fs.existsSync(path.join(v.folder, asked)));
    h.expect_equal(missing, [], 'addresses asked for that the export did not write');
    await v.close();
  },
});
