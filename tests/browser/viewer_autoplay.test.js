// The exported viewer's autoplay: rotate and ping-pong, endless and once, and play afterwards.
'use strict';
const h = require('./harness');

const spin = { columns: 6, rows: 1, preview: '480x320', image: '960x640', speed: 10, delay: 0.2 };

// The columns the preview shows while the paused page clock is stepped on by `duration` ms, one
// entry per change. The page notes every change of the preview's address itself, so no change is
// missed however slowly the test reads.
async function watch_columns(page, duration) {
  await page.evaluate(() => {
    const preview = document.querySelector('body img');
    const column_of = (src) => {
      const match = /(\d+)_(\d+)\.(?:jpg|png)$/.exec(src || '');
      return match ? Number(match[2]) : null;
    };
    const seen = [column_of(preview.getAttribute('src'))];
    const note = (records) => {
      // Each record holds the address before its change; the last change left the current one.
      for (let i = 1; i < records.length; i++)
        seen.push(column_of(records[i].oldValue));
      if (records.length > 0)
        seen.push(column_of(preview.getAttribute('src')));
    };
    const observer = new MutationObserver(note);
    observer.observe(preview, { attributes: true, attributeFilter: ['src'], attributeOldValue: true });
    window.rotavue_test_columns = () => {
      note(observer.takeRecords());
      observer.disconnect();
      return seen.filter((column, i) => i === 0 || column !== seen[i - 1]);
    };
  });
  await page.clock.runFor(duration);
  return page.evaluate(() => window.rotavue_test_columns());
}

async function open_paused(options) {
  const v = await h.open_viewer(options, 'index.html', { fake_clock: 'paused' });
  await h.wait_for(v.page, (s) => s.visible);
  return v;
}

h.run({
  async 'rotate runs without end after its delay'() {
    const v = await open_paused({ ...spin, mode: 'rotate' });
    const columns = await watch_columns(v.page, 1300);
    h.expect_equal(columns.slice(0, 8), [0, 1, 2, 3, 4, 5, 0, 1], 'columns shown');
    h.expect((await h.visible_buttons(v.page)).includes('pause'), 'the play button shows pause');
    await v.close();
  },

  async 'rotate once makes one turn and rests on column 0'() {
    const v = await open_paused({ ...spin, mode: 'rotate', once: 1 });
    const columns = await watch_columns(v.page, 1500);
    h.expect_equal(columns, [0, 1, 2, 3, 4, 5, 0], 'columns shown');
    h.expect((await h.visible_buttons(v.page)).includes('play'), 'stopped: the button shows play');
    // Started by the visitor, it runs without end.
    await h.click_button(v.page, 'play');
    const later = await watch_columns(v.page, 1000);
    h.expect(later.length >= 7 && later.includes(5) && later.lastIndexOf(0) > later.indexOf(5),
      `play after the one-off turn runs on past column 0: ${later}`);
    await v.close();
  },

  async 'ping-pong goes to the last column and back'() {
    const v = await open_paused({ ...spin, mode: 'pingpong' });
    const columns = await watch_columns(v.page, 1600);
    h.expect_equal(columns.slice(0, 12), [0, 1, 2, 3, 4, 5, 4, 3, 2, 1, 0, 1], 'columns shown');
    await v.close();
  },

  async 'ping-pong once ends on column 0'() {
    const v = await open_paused({ ...spin, mode: 'pingpong', once: 1 });
    const columns = await watch_columns(v.page, 1600);
    h.expect_equal(columns, [0, 1, 2, 3, 4, 5, 4, 3, 2, 1, 0], 'columns shown');
    await v.close();
  },

  async 'a drag ends autoplay, no mode waits for play'() {
    const v = await open_paused({ ...spin, mode: 'rotate' });
    // The delay of 200 ms, then a column every 100 ms.
    await v.page.clock.runFor(500);
    h.expect_equal((await h.state(v.page)).cell.column, 3, 'autoplay turned');
    // 15 px turn nothing; the drag takes 160 ms of page time, and no step comes before it moves.
    const centre = await h.viewer_centre(v.page);
    await h.drag(v.page, centre, -15, 0, { steps: 5, clock: true });
    h.expect_equal((await h.state(v.page)).cell.column, 3, 'the drag turned nothing');
    h.expect_equal(await watch_columns(v.page, 1000), [3], 'still after the drag');
    await v.close();

    const off = await open_paused({ ...spin, mode: 'off' });
    h.expect_equal(await watch_columns(off.page, 600), [0], 'without a mode nothing turns');
    await off.close();
  },
});
