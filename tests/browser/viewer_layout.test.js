// The exported viewer on the page: the four sizing types, two viewers on one page, the JavaScript
// library with its example page, and names from outside that must stay data.
'use strict';
const h = require('./harness');

const spin = { columns: 6, rows: 2, preview: '480x320', image: '960x640' };
const library = { ...spin, library: 1, host_style: 'width:600px;height:300px' };

h.run({
  async 'sizing types 0 to 3'() {
    const expected = {
      0: { width: 480, height: 320 },   // the entered preview box
      1: { width: 600, height: 300 },   // the host element
      2: { width: 450, height: 300 },   // width from the host's height at 3:2
      3: { width: 600, height: 400 },   // height from the host's width at 2:3
    };
    for (const [size_type, size] of Object.entries(expected)) {
      const v = await h.open_viewer({ ...library, size_type });
      const shown = await h.wait_for(v.page, (s) => s.visible && s.outer.width === size.width, '#target');
      h.expect_equal(shown.sizing, size, `sizing element of type ${size_type}`);
      h.expect_equal(shown.outer, size, `outer element of type ${size_type}`);
      await v.close();
    }
  },

  async 'two HTML fragments on one page each fill their own element'() {
    const v = await h.open_viewer({ ...spin, viewers: 2 });
    const first = 'body > div:nth-of-type(1)';
    const second = 'body > div:nth-of-type(2)';
    await h.wait_for(v.page, (s) => s.visible, first);
    await h.wait_for(v.page, (s) => s.visible, second);
    h.expect_equal(await v.page.evaluate(() => [...document.querySelectorAll('body > div')].map(
      (host) => host.querySelectorAll('menu').length)), [1, 1], 'one viewer in each element');
    await h.click_button(v.page, 'left', { host: second });
    h.expect_equal((await h.state(v.page, second)).cell, { row: 0, column: 1 }, 'the second viewer turned');
    h.expect_equal((await h.state(v.page, first)).cell, { row: 0, column: 0 }, 'the first viewer did not');
    await v.close();
  },

  async 'the library and its example page take only a relative folder from "id"'() {
    const options = { ...spin, library: 1, example: 1, central: 1, name: 'ring' };
    const good = await h.open_viewer(options, 'ring.html?id=ring');
    const shown = await h.wait_for(good.page, (s) => s.visible && s.full_visible, '#target');
    h.expect_equal(shown.cell, { row: 0, column: 0 }, 'the example page shows the spin');
    await good.close();

    // The page decides while its script runs, before the load event the page was opened to.
    // Leading blanks and control characters are stripped from an address, tabs and line breaks
    // dropped, so they must not smuggle in a host.
    for (const id of ['https://example.invalid/', '//example.invalid/x', '/ring', '../ring', 'a\\b',
      '\t//example.invalid/x', ' //example.invalid/x', 'ring\u0000']) {
      const v = await h.open_viewer(options, `ring.html?id=${encodeURIComponent(id)}`);
      h.expect_equal(await v.page.evaluate(() => document.querySelectorAll('#target img').length), 0,
        `no viewer for id ${id}`);
      await v.close();
    }

    // A relative folder with markup in its name is an address, never markup.
    const v = await h.open_viewer(options, `ring.html?id=${encodeURIComponent('<img src=x onerror=alert(1)>')}`);
    let dialog = false;
    v.page.on('dialog', async (d) => { dialog = true; await d.dismiss(); });
    await h.requests_done(v.page);
    await h.images_settled(v.page);
    h.expect(!dialog, 'no dialog');
    h.expect_equal(await v.page.evaluate(() => document.querySelectorAll('img[onerror]').length), 0, 'no markup');
    h.expect(!(await h.state(v.page, '#target')).visible, 'no description there: hidden');
    await v.close();
  },

  async 'names with quotes and markup stay data'() {
    const name = `it's "odd" <b>x`;
    const v = await h.open_viewer({ ...spin, name });
    const shown = await h.wait_for(v.page, (s) => s.visible && s.full_visible);
    h.expect_equal(shown.cell, { row: 0, column: 0 }, 'the viewer shows the spin');
    h.expect_equal(await v.page.evaluate(() => document.querySelectorAll('b').length), 0, 'no markup from the name');
    await h.click_button(v.page, 'left');
    h.expect_equal((await h.state(v.page)).cell, { row: 0, column: 1 }, 'the buttons work');
    await v.close();
  },
});
