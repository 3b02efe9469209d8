// The exported viewer's autoplay: rotate and ping-pong, endless and once, and play afterwards.
'use strict';
const h = require('./harness');

const spin = { columns: 6, rows: 1, preview: '480x320', image: '960x640', speed: 10, delay: 0.2 };

// The columns shown, one entry per change, for `duration` ms.
async function watch_columns(page, duration) {
  const seen = [];
  const until = Date.now() + duration;
  while (Date.now() < until) {
    const cell = (await h.state(page)).cell;
    if (cell && (seen.length === 0 || seen[seen.length - 1] !== cell.column))
      seen.push(cell.column);
    await page.waitForTimeout(10);
  }
  return seen;
}

h.run({
  async 'rotate runs without end after its delay'() {
    const v = await h.open_viewer({ ...spin, mode: 'rotate' });
    const columns = await watch_columns(v.page, 1300);
    h.expect_equal(columns.slice(0, 8), [0, 1, 2, 3, 4, 5, 0, 1], 'columns shown');
    h.expect((await h.visible_buttons(v.page)).includes('pause'), 'the play button shows pause');
    await v.close();
  },

  async 'rotate once makes one turn and rests on column 0'() {
    const v = await h.open_viewer({ ...spin, mode: 'rotate', once: 1 });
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
    const v = await h.open_viewer({ ...spin, mode: 'pingpong' });
    const columns = await watch_columns(v.page, 1600);
    h.expect_equal(columns.slice(0, 12), [0, 1, 2, 3, 4, 5, 4, 3, 2, 1, 0, 1], 'columns shown');
    await v.close();
  },

  async 'ping-pong once ends on column 0'() {
    const v = await h.open_viewer({ ...spin, mode: 'pingpong', once: 1 });
    const columns = await watch_columns(v.page, 1600);
    h.expect_equal(columns, [0, 1, 2, 3, 4, 5, 4, 3, 2, 1, 0], 'columns shown');
    await v.close();
  },

  async 'a drag ends autoplay, no mode waits for play'() {
    const v = await h.open_viewer({ ...spin, mode: 'rotate' });
    await h.wait_for(v.page, (s) => s.cell.column >= 2, 2000);
    const centre = await h.viewer_centre(v.page);
    await h.drag(v.page, centre, -15, 0, { steps: 5 });
    const stopped = (await h.state(v.page)).cell.column;
    await v.page.waitForTimeout(400);
    h.expect_equal((await h.state(v.page)).cell.column, stopped, 'still after the drag');
    await v.close();

    const off = await h.open_viewer({ ...spin, mode: 'off' });
    h.expect_equal(await watch_columns(off.page, 600), [0], 'without a mode nothing turns');
    await off.close();
  },
});
