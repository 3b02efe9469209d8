// The built program exports by remote command, driven by a controller that speaks the channel's
// wire format without Qt; the exported viewer then shows the series in Chromium and turns on a
// drag.
'use strict';
const child_process = require('child_process');
const fs = require('fs');
const net = require('net');
const os = require('os');
const path = require('path');
const h = require('./harness');

const PROGRAM = process.env.ROTAVUE_PROGRAM;
const TIMEOUT_MS = 120000;  // the sanitizer build starts slowly

// ---- The wire format: Qt data-stream records (version 17, big-endian) ----

function qstring(text) {
  const utf16 = Buffer.from(text, 'utf16le').swap16();
  const length = Buffer.alloc(4);
  length.writeUInt32BE(utf16.length);
  return Buffer.concat([length, utf16]);
}

// A QVariant header: type id and null flag.
function variant_header(type) {
  const header = Buffer.alloc(5);
  header.writeUInt32BE(type);
  return header;
}

function qvariant(value) {
  if (typeof value === 'string')
    return Buffer.concat([variant_header(10), qstring(value)]);
  if (Number.isInteger(value)) {
    const number = Buffer.alloc(4);
    number.writeInt32BE(value);
    return Buffer.concat([variant_header(2), number]);
  }
  if (Array.isArray(value)) {  // QStringList
    const count = Buffer.alloc(4);
    count.writeUInt32BE(value.length);
    return Buffer.concat([variant_header(11), count, ...value.map(qstring)]);
  }
  throw new Error(`no encoding for ${value}`);
}

function record(name, args) {
  const keys = Object.keys(args).sort().reverse();  // as Qt writes a map: greatest key first
  const count = Buffer.alloc(4);
  count.writeUInt32BE(keys.length);
  const payload = Buffer.concat([variant_header(8), count, ...keys.map((key) => Buffer.concat([qstring(key), qvariant(args[key])]))]);
  const length = Buffer.alloc(4);
  length.writeUInt32BE(payload.length);
  return Buffer.concat([qstring(name), length, payload]);
}

// Whole records at the front of `buffer`: [{name, args}], and the bytes left over.
function read_records(buffer) {
  const records = [];
  for (;;) {
    let at = 0;
    const take_string = () => {
      const size = buffer.readUInt32BE(at);
      const text = Buffer.from(buffer.subarray(at + 4, at + 4 + size)).swap16().toString('utf16le');
      at += 4 + size;
      return text;
    };
    if (buffer.length < 4 || buffer.length < 8 + buffer.readUInt32BE(0))
      return { records, rest: buffer };
    const name_size = buffer.readUInt32BE(0);
    const payload_size = buffer.readUInt32BE(4 + name_size);
    if (buffer.length < 8 + name_size + payload_size)
      return { records, rest: buffer };
    const name = take_string();
    at += 4 + 4 + 1;  // payload length, then the map's type id and null flag
    const entries = buffer.readUInt32BE(at);
    at += 4;
    const args = {};
    for (let i = 0; i < entries; i++) {
      const key = take_string();
      const type = buffer.readUInt32BE(at);
      at += 5;
      if (type !== 10)
        throw new Error(`unexpected value type ${type} for ${key}`);
      args[key] = take_string();
    }
    records.push({ name, args });
    buffer = buffer.subarray(at);
  }
}

// ---- The program and its controller ----

// A 24-bit BMP of one colour, so no image library is needed here.
function write_bmp(file, width, height, [r, g, b]) {
  const row = Math.ceil((width * 3) / 4) * 4;
  const data = Buffer.alloc(54 + row * height);
  data.write('BM', 0);
  data.writeUInt32LE(data.length, 2);
  data.writeUInt32LE(54, 10);
  data.writeUInt32LE(40, 14);
  data.writeInt32LE(width, 18);
  data.writeInt32LE(height, 22);
  data.writeUInt16LE(1, 26);
  data.writeUInt16LE(24, 28);
  data.writeUInt32LE(row * height, 34);
  for (let y = 0; y < height; y++)
    for (let x = 0; x < width; x++)
      data.set([b, g, r], 54 + y * row + x * 3);
  fs.writeFileSync(file, data);
}

function start_program(home) {
  for (const folder of ['config', 'cache', 'tmp', 'www'])
    fs.mkdirSync(path.join(home, folder));
  fs.mkdirSync(path.join(home, 'runtime'), { mode: 0o700 });
  const env = {
    ...process.env, QT_QPA_PLATFORM: 'offscreen', XDG_CONFIG_HOME: path.join(home, 'config'),
    XDG_CACHE_HOME: path.join(home, 'cache'), XDG_RUNTIME_DIR: path.join(home, 'runtime'), TMPDIR: path.join(home, 'tmp'),
    ROTAVUE_LOG_ECHO: '1',
  };
  const output = fs.openSync(path.join(home, 'output.txt'), 'w');
  return child_process.spawn(PROGRAM, ['--enable-remote'], { env, stdio: ['ignore', output, output] });
}

function program_output(home) {
  return fs.readFileSync(path.join(home, 'output.txt'), 'utf8');
}

// Connects to the program's socket once it listens.
async function connect(socket_path, program) {
  const until = Date.now() + TIMEOUT_MS;
  for (;;) {
    if (program.exitCode !== null)
      throw new Error(`the program ended with status ${program.exitCode}`);
    try {
      return await new Promise((resolve, reject) => {
        const socket = net.createConnection(socket_path, () => resolve(socket));
        socket.once('error', reject);
      });
    } catch (error) {
      if (Date.now() > until)
        throw error;
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  }
}

// The next message from the program.
function next_message(socket) {
  return new Promise((resolve, reject) => {
    let buffer = Buffer.alloc(0);
    const timer = setTimeout(() => reject(new Error('no answer from the program')), TIMEOUT_MS);
    const on_data = (chunk) => {
      buffer = Buffer.concat([buffer, chunk]);
      const { records } = read_records(buffer);
      if (records.length > 0) {
        clearTimeout(timer);
        socket.off('data', on_data);
        resolve(records[0]);
      }
    };
    socket.on('data', on_data);
  });
}

async function images_loaded(page) {
  await h.images_settled(page);
  return page.evaluate(() => [...document.images].filter((image) => image.naturalWidth === 0)
    .map((image) => image.getAttribute('src')));
}

if (!PROGRAM)
  h.skip('ROTAVUE_PROGRAM is not set (the program of the default configuration; run through ctest)');

h.run({
  async 'a spin exported by remote command shows its first photograph and turns on a drag'() {
    const home = fs.mkdtempSync(path.join(os.tmpdir(), 'rotavue-remote-'));
    const program = start_program(home);
    let session = null;
    try {
      fs.mkdirSync(path.join(home, 'photos'));
      for (let i = 0; i < 8; i++)
        write_bmp(path.join(home, 'photos', `${i + 1}.bmp`), 480, 320, [30 * i, 120, 255 - 30 * i]);
      const socket = await connect(path.join(home, 'tmp', 'qv.rotavue.ipc'), program);
      const answered = next_message(socket);
      socket.write(record('LoadFiles', { Files: [path.join(home, 'photos')] }));
      socket.write(record('SetPath', { Name: 'ExportLocation', Value: path.join(home, 'www') }));
      socket.write(record('SetPath', { Name: 'OutputFolder', Value: 'spin' }));
      socket.write(record('DoAction', { Name: 'Export', VLayers: 2 }));
      const reply = await answered;
      const { name, args } = reply;
      h.expect_equal([name, args.Name, args.Result, args.Message], ['ActionDone', 'Export', 'ok', ''],
        `the answer (program output:\n${program_output(home)})`);
      socket.end();

      const www = path.join(home, 'www');
      const fragment = fs.readFileSync(path.join(www, 'spin.html'), 'utf8');
      fs.writeFileSync(path.join(www, 'index.html'),
        `<!DOCTYPE html>\n<html><head><meta charset="utf-8"></head><body>\n${fragment}</body></html>\n`);
      // The export's panel is the fresh one, so the viewer spins on its own one second after it
      // shows: the page's time stands still until the drag steps it, which ends the autoplay.
      session = await h.open_folder(www, 'index.html', { fake_clock: 'paused' });
      const page = session.page;
      const shown = await h.wait_for(page, (s) => s.visible && s.full_visible);
      h.expect_equal(shown.cell, { row: 0, column: 0 }, 'the starting photograph first');
      h.expect_equal(await images_loaded(page), [], 'images that did not load');
      // One column per 40 px after the first 10; the page's time steps with the drag, so a busy
      // machine can't make the release glide on.
      await h.drag(page, await h.viewer_centre(page), -100, 0, { clock: true });
      h.expect_equal((await h.state(page)).cell, { row: 0, column: 2 }, 'after 100 px to the left');
      await page.clock.resume();
      const turned = await h.wait_for(page, (s) => s.full_visible);
      h.expect_equal(turned.cell, { row: 0, column: 2 }, 'no glide after the release');
      h.expect_equal(turned.full_cell, turned.cell, 'the full size follows');
      h.expect_equal(await images_loaded(page), [], 'images that did not load after the drag');
    } finally {
      program.kill('SIGKILL');
      if (session)
        await session.close();  // removes www
      fs.rmSync(home, { recursive: true, force: true });
    }
  },
});
