#!/usr/bin/env node
// Builds the viewer template resource ":/images/input.js" at build time:
//   an empty line, Hammer.js 2.0.8 minified (its trailing source-map comment removed), the marker
//   "/*OBF*/", a line feed, an empty line, then the viewer's script from viewer.js with the markup
//   of markup.html and the style sheet of style.css as one single-quoted string.
// Each source file may start with "//" lines that describe it; they are not copied.
// The result is checked (check_template.js) before it is written; a failed check fails the build.
//
//   node assemble.js <hammer.min.js> <source folder> <output file>
'use strict';
const fs = require('fs');
const path = require('path');
const { check_viewer_text, MARKER } = require('./check_template');

const VIEWER_PREFIX = 'qvrt%%qvrt_id%%_';

function fail(message) {
  console.error(`assemble.js: ${message}`);
  process.exit(1);
}

function read_source(file) {
  const lines = fs.readFileSync(file, 'utf8').split('\n');
  while (lines.length > 0 && lines[0].startsWith('//'))
    lines.shift();
  return lines.join('\n');
}

function read_hammer(file) {
  if (!fs.existsSync(file))
    fail(`${file} is missing; run scripts/install-deps.sh (npm ci) first`);
  let text = fs.readFileSync(file, 'latin1');
  text = text.replace(/\n?\/\/# sourceMappingURL=[^\n]*\n?$/, '');
  if (!text.startsWith('/*! Hammer.JS'))
    fail(`${file} is not the minified Hammer.js`);
  if (text.includes('%%') || text.includes(MARKER))
    fail(`${file} holds "%%" or the marker, which the template cannot carry in front of the marker`);
  return '\n' + text + '\n';
}

// The markup as one single-quoted JavaScript string: every line but the last ends with a backslash,
// which continues the string on the next line.
function markup_string(folder) {
  const unset = read_source(path.join(folder, 'unset_properties.txt'))
    .split('\n').map((line) => line.trim()).filter((line) => line.length > 0)
    .map((property) => `${property}:unset;`).join('');
  const style = read_source(path.join(folder, 'style.css')).replace('@UNSET@', unset).replace(/\n+$/, '');
  const markup = read_source(path.join(folder, 'markup.html')).replace('@STYLE@', style).replace(/\n+$/, '');
  const lines = markup.split('\n').map((line) => line.replace(/\\/g, '\\\\').replace(/'/g, '\\\''));
  return '\'' + lines.join('\\\n') + '\'';
}

function assemble(hammer_file, folder) {
  const script = read_source(path.join(folder, 'viewer.js'))
    .replace('@MARKUP@', () => markup_string(folder))
    .split('$_').join(VIEWER_PREFIX);
  return read_hammer(hammer_file) + MARKER + '\n\n' + script;
}

if (require.main === module) {
  const [hammer_file, folder, output] = process.argv.slice(2);
  if (!output)
    fail('usage: assemble.js <hammer.min.js> <source folder> <output file>');
  const text = assemble(hammer_file, folder);
  const errors = check_viewer_text(text, false);
  if (errors.length > 0) {
    for (const error of errors)
      console.error(`${output}: ${error}`);
    fail('the viewer template does not pass its check');
  }
  const temporary = output + '.tmp';
  fs.writeFileSync(temporary, text, 'latin1');
  fs.renameSync(temporary, output);
}
