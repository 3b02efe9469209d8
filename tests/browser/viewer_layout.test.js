// The exported viewer on the page: the four sizing types, two viewers on one page, the JavaScript
// library with its example page, names from outside that must stay data, and the host page's
// style kept off the viewer.
'use strict';
const fs = require('fs');
const path = require('path');
const h = require('./harness');

const spin = { columns: 6, rows: 2, preview: '480x320', image: '960x640' };
const library = { ...spin, library: 1, host_style: 'width:600px;height:300px' };

// Moves the written spin into the folder "site" of the served folder, so that a request can be
// seen leaving the page's folder.
function into_site(folder) {
  const entries = fs.readdirSync(folder);
  fs.mkdirSync(path.join(folder, 'site'));
  for (const entry of entries)
    fs.renameSync(path.join(folder, entry), path.join(folder, 'site', entry));
}

// The served paths the page asked for that lie outside "/site/", read as a server that decodes
// and normalises the path would read them (the browser's own favicon request aside).
function requests_outside_site(server) {
  return [...server.requests.keys()].filter((asked) => asked !== '/favicon.ico' &&
    !path.posix.normalize(asked).startsWith('/site/'));
}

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
    const v = await h.open_viewer(options, 'ring.html?id=ring');
    const shown = await h.wait_for(v.page, (s) => s.visible && s.full_visible, '#target');
    h.expect_equal(shown.cell, { row: 0, column: 0 }, 'the example page shows the spin');
    let dialog = false;
    v.page.on('dialog', async (d) => { dialog = true; await d.dismiss(); });
    // One page, visited again with each address.
    const visit = async (id) => {
      await v.page.goto(`${v.server.base}ring.html?id=${encodeURIComponent(id)}`);
      await v.page.waitForLoadState('load');
    };

    // The page decides while its script runs, before the load event the visit waits for.
    // Leading blanks and control characters are stripped from an address, tabs and line breaks
    // dropped, so they must not smuggle in a host.
    for (const id of ['https://example.invalid/', '//example.invalid/x', '/ring', '../ring', 'a\\b',
      '\t//example.invalid/x', ' //example.invalid/x', 'ring\u0000']) {
      await visit(id);
      h.expect_equal(await v.page.evaluate(() => document.querySelectorAll('#target img').length), 0,
        `no viewer for id ${id}`);
    }

    // A relative folder with markup in its name is an address, never markup.
    await visit('<img src=x onerror=alert(1)>');
    await h.requests_done(v.page);
    await h.images_settled(v.page);
    h.expect(!dialog, 'no dialog');
    h.expect_equal(await v.page.evaluate(() => document.querySelectorAll('img[onerror]').length), 0, 'no markup');
    h.expect(!(await h.state(v.page, '#target')).visible, 'no description there: hidden');
    await v.close();
  },

  async 'the example page keeps every request inside its own folder, however the folder is encoded'() {
    const options = { ...spin, library: 1, example: 1, central: 1, name: 'ring' };
    const v = await h.open_viewer(options, 'site/ring.html', { prepare: into_site });
    // One page, visited again with each address; the requests of each visit are counted anew.
    const visit = async (id) => {
      v.server.requests.clear();
      await v.page.goto(`${v.server.base}site/ring.html?id=${id}`);
      await v.page.waitForLoadState('load');
    };
    // The page decodes the parameter twice; what is left of the encoding reaches the address.
    const refused = ['%2e%2e', '%252e%252e', '%25252e%25252e', '%25252E%25252E', '.%25252e', '%25252e.',
      'ring%2F%25252e%25252e%2F%25252e%25252e', '..%25252f', 'ring%2F..%25252fring', '%25252e%25252e%25255cring',
      'x%2F..%2Fring'];
    for (const id of refused) {
      await visit(id);
      h.expect_equal(await v.page.evaluate(() => document.querySelectorAll('#target img').length), 0,
        `no viewer for id=${id}`);
      await h.images_settled(v.page);
      h.expect_equal(requests_outside_site(v.server), [], `requests outside the page's folder for id=${id}`);
    }
    // Folders below the page still work, written in any form that stays there.
    for (const id of ['ring', 'ring%2F', '.%2Fring', 'ring%2F%25252e']) {
      await visit(id);
      const shown = await h.wait_for(v.page, (s) => s.visible && s.full_visible, '#target');
      h.expect_equal(shown.cell, { row: 0, column: 0 }, `the spin shows for id=${id}`);
      h.expect_equal(requests_outside_site(v.server), [], `requests outside the page's folder for id=${id}`);
    }
    await v.close();
  },

  async 'the drag hint and the control buttons take none of the host page\'s style'() {
    // The test page styles every img with a border and a margin; here every div as well.
    const v = await h.open_viewer({ ...spin, page_style: 'div{border:3px solid blue;padding:4px;margin:6px;}' });
    await h.wait_for(v.page, (s) => s.visible);
    const hint = await v.page.evaluate(() => {
      const image = [...document.images].find((img) => /drag_to_spin\.png$/.test(img.getAttribute('src')));
      const style = getComputedStyle(image);
      const box = image.getBoundingClientRect();
      const outer = image.parentNode.getBoundingClientRect();
      return {
        border: style.borderTopWidth + ' ' + style.borderLeftStyle,
        margin: style.margin,
        size: [box.width, box.height],
        off_centre: [Math.abs(box.left + box.width / 2 - (outer.left + outer.width / 2)),
          Math.abs(box.top + box.height / 2 - (outer.top + outer.height / 2))],
      };
    });
    h.expect_equal(hint.border, '0px none', 'no border from the page');
    h.expect_equal(hint.margin, '0px', 'no margin from the page');
    h.expect_equal(hint.size, [95, 50], 'the hint keeps its own size');
    h.expect(hint.off_centre[0] < 1 && hint.off_centre[1] < 1, `the hint is centred: ${JSON.stringify(hint.off_centre)}`);

    // The buttons of the bar and of the lightbox, which is appended to the page's body.
    const page_style_on_buttons = (in_lightbox) => v.page.evaluate((lightbox) => {
      const scope = lightbox ? document.body.lastElementChild : document.body;
      return [...scope.querySelectorAll('div')].map((element) => ({ element, style: getComputedStyle(element) }))
        .filter(({ element, style }) => /\.png"?\)$/.test(style.backgroundImage) && element.getClientRects().length > 0)
        .map(({ style }) => `${/\/([a-z]+)(?:_over)?\.png/.exec(style.backgroundImage)[1]}: border ${style.borderTopWidth}` +
          ` ${style.borderLeftStyle}, padding ${style.padding}`);
    }, in_lightbox);
    const unstyled = (names) => names.map((name) => `${name}: border 0px none, padding 0px`);
    h.expect_equal(await page_style_on_buttons(false),
      unstyled(['play', 'left', 'up', 'down', 'right', 'plus', 'minus', 'fullscreen']), 'the bar\'s buttons');
    await h.click_button(v.page, 'fullscreen');
    h.expect((await h.state(v.page)).lightbox, 'the lightbox is open');
    h.expect_equal(await page_style_on_buttons(true),
      unstyled(['play', 'left', 'up', 'down', 'right', 'plus', 'minus', 'smaller', 'x']), 'the lightbox\'s buttons');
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
