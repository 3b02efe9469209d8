// Screenshots of the exported viewer embedded in a shop's page: a 320 px column (240 px high) and a
// 1200 px column (500 px high), one page per sizing type side by side, each column outlined in red
// with the page's own text and link below it. Written by the target viewer_screenshots:
//
//   node embedded_screenshots.js <output folder>   writes viewer_embedded_320.png and viewer_embedded_1200.png
'use strict';
const child_process = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('./harness');

const output_folder = path.resolve(process.argv[2] || '.');
const sizing_names = ['Use preview size', 'Size of parent element', 'Adapt width to height', 'Adapt height to width'];
const columns = {
  320: { parent: 'width:320px;height:240px', frame_width: 500, across: 4 },
  1200: { parent: 'width:1200px;height:500px', frame_width: 1220, across: 2 },
};

// One fixture page per sizing type in the folders type0 ... type3, and a page that shows them in frames.
function write_pages(folder, column) {
  const fixture = process.env.VIEWER_FIXTURE;
  if (!fixture)
    throw new Error('VIEWER_FIXTURE is not set (build the target viewer_screenshots)');
  const frames = [];
  sizing_names.forEach((name, size_type) => {
    const options = { columns: 12, rows: 2, preview: '480x320', image: '960x640', size_type, host_style: column.parent,
      text_below: 1, page_style: '.host{outline:2px solid #d00;} p{margin:8px;}' };
    child_process.execFileSync(fixture, [path.join(folder, `type${size_type}`),
      ...Object.entries(options).map(([key, value]) => `${key}=${value}`)], { stdio: ['ignore', 'ignore', 'inherit'] });
    frames.push(`<figure><figcaption>${size_type}: ${name}</figcaption>` +
      `<iframe src="type${size_type}/index.html" style="width:${column.frame_width}px;height:300px"></iframe></figure>`);
  });
  fs.writeFileSync(path.join(folder, 'index.html'), '<!DOCTYPE html><html><head><meta charset="utf-8"><style>' +
    'body{margin:0;padding:8px;font-family:sans-serif;background:#ddd;display:grid;gap:8px;' +
    `grid-template-columns:repeat(${column.across},max-content);}` +
    'figure{margin:0;} figcaption{font-weight:bold;padding:4px 0;} iframe{border:0;background:#fff;display:block;}' +
    `</style></head><body>${frames.join('')}</body></html>`);
}

h.run({
  async 'screenshots of the embedded viewer'() {
    for (const [width, column] of Object.entries(columns)) {
      const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'rotavue-screenshots-'));
      write_pages(folder, column);
      const v = await h.open_folder(folder, 'index.html',
        { viewport: { width: column.across * (column.frame_width + 8) + 8, height: 800 } });
      const frames = v.page.frames().filter((frame) => frame !== v.page.mainFrame());
      for (const frame of frames)
        await h.wait_for(frame, (s) => s.visible && s.full_visible && s.outer.width === s.sizing.width && s.outer.height === s.sizing.height, '.host');
      // Each frame as tall as its page.
      await v.page.evaluate(() => {
        for (const frame of document.querySelectorAll('iframe'))
          frame.style.height = `${frame.contentDocument.documentElement.scrollHeight}px`;
      });
      await v.page.waitForTimeout(300);
      const file = path.join(output_folder, `viewer_embedded_${width}.png`);
      await v.page.screenshot({ path: file, fullPage: true });
      console.log(`wrote ${file}`);
      await v.close();
    }
  },
});
