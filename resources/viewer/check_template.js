#!/usr/bin/env node
// Checks that the viewer script behind the marker survives the obfuscator, which knows no syntax:
// it folds every run of white space into one blank and renames every name declared with "var" or
// "function" wherever the name stands. So the text behind the marker must hold no comment, no
// character outside printable ASCII, and no declared name that is also a property, an object key,
// a word of the style sheet or markup, a browser name the script relies on, or a regular
// expression's flag other than the one the obfuscator keeps.
//
//   node check_template.js <file>               the assembled template ":/images/input.js"
//   node check_template.js --generated <file>   a generated viewer before obfuscation; the data
//                                               spans (bytes 0x01 ... 0x02) are skipped
'use strict';
const fs = require('fs');

const MARKER = '/*OBF*/';
const DATA_BEGIN = '\x01';
const DATA_END = '\x02';

// Names the script uses without declaring them; declaring one would rename the browser's or
// Hammer.js's own.
const RELIED_ON_GLOBALS = new Set([
  'Hammer', 'window', 'document', 'navigator', 'Math', 'Date', 'JSON', 'String', 'Number',
  'XMLHttpRequest', 'setTimeout', 'setInterval', 'clearTimeout', 'clearInterval', 'parseInt',
  'isFinite', 'alert', 'undefined', 'event', 'this', 'null', 'true', 'false',
]);

const REGEX_AFTER = new Set(['(', ',', '=', ':', '[', '!', '&', '|', '?', '{', '}', ';', '+', '-',
  '*', '%', '<', '>', '~', '^']);
const REGEX_AFTER_WORDS = new Set(['return', 'typeof', 'case', 'in', 'of', 'new', 'delete', 'void',
  'throw']);

const is_ident_start = (c) => /[A-Za-z_]/.test(c);
const is_ident_char = (c) => /[A-Za-z0-9_]/.test(c);
const is_space = (c) => c === ' ' || c === '\t' || c === '\n' || c === '\r';

// Splits the tail like the obfuscator (identifiers, white space, single bytes) and notes for every
// identifier whether it stands in code, in a string literal or in a regular expression.
function lex(tail, errors, line_of) {
  const words = [];
  let context = 'code';
  let quote = '';
  let in_class = false;
  let last_significant = '';
  let i = 0;
  while (i < tail.length) {
    const c = tail[i];
    if (c === DATA_BEGIN) {
      const end = tail.indexOf(DATA_END, i);
      if (end < 0) {
        errors.push(`${line_of(i)}: data span without its end`);
        return words;
      }
      i = end + 1;
      continue;
    }
    if (c === '%' && tail[i + 1] === '%') {
      // A placeholder of the unfilled template: a value that the export fills in.
      const end = tail.indexOf('%%', i + 2);
      if (end >= 0 && /^[A-Za-z0-9_]*$/.test(tail.slice(i + 2, end))) {
        if (context === 'code')
          last_significant = '0';
        i = end + 2;
        continue;
      }
    }
    if (is_ident_start(c)) {
      let j = i + 1;
      while (j < tail.length && is_ident_char(tail[j]))
        j++;
      words.push({ name: tail.slice(i, j), at: i, end: j, context });
      if (context === 'code')
        last_significant = tail.slice(i, j);
      i = j;
      continue;
    }
    if (context === 'code') {
      if (c === '/' && (tail[i + 1] === '/' || tail[i + 1] === '*'))
        errors.push(`${line_of(i)}: comment behind the marker`);
      if (c === '`')
        errors.push(`${line_of(i)}: template literal behind the marker`);
      if (c === '\'' || c === '"') {
        context = 'string';
        quote = c;
      } else if (c === '/' && (last_significant === '' || REGEX_AFTER.has(last_significant) ||
                               REGEX_AFTER_WORDS.has(last_significant))) {
        context = 'regex';
        in_class = false;
      } else if (!is_space(c)) {
        last_significant = c;
      }
      i++;
      continue;
    }
    if (c === '\\') {
      i += 2;
      continue;
    }
    if (context === 'string') {
      if (c === quote) {
        context = 'code';
        last_significant = c;
      } else if (c === '<' && tail.startsWith('<!--', i)) {
        errors.push(`${line_of(i)}: markup comment behind the marker`);
      } else if (c === '/' && tail[i + 1] === '*') {
        errors.push(`${line_of(i)}: style comment behind the marker`);
      }
      i++;
      continue;
    }
    // regular expression
    if (c === '[')
      in_class = true;
    else if (c === ']')
      in_class = false;
    else if (c === '/' && !in_class) {
      let j = i + 1;
      while (j < tail.length && is_ident_char(tail[j]))
        j++;
      if (j > i + 1)
        words.push({ name: tail.slice(i + 1, j), at: i + 1, end: j, context: 'flags' });
      context = 'code';
      last_significant = ')';
      i = j;
      continue;
    }
    i++;
  }
  if (context !== 'code')
    errors.push(`${line_of(tail.length)}: unterminated ${context} at the end`);
  return words;
}

function previous_significant(tail, at) {
  let i = at - 1;
  while (i >= 0 && is_space(tail[i]))
    i--;
  return i >= 0 ? tail[i] : '';
}

function next_significant(tail, at) {
  let i = at;
  while (i < tail.length && is_space(tail[i]))
    i++;
  return i < tail.length ? tail[i] : '';
}

// The obfuscator's own rule: "var" or "function", white space, then the declared identifier.
function declared_names(tail, words) {
  const declared = new Set();
  for (let k = 0; k + 1 < words.length; k++) {
    const word = words[k];
    if (word.name !== 'var' && word.name !== 'function')
      continue;
    const next = words[k + 1];
    const between = tail.slice(word.end, next.at);
    if (between.length > 0 && [...between].every(is_space))
      declared.add(next.name);
  }
  return declared;
}

function check_viewer_text(text, generated) {
  const errors = [];
  const marker_at = text.indexOf(MARKER);
  if (marker_at < 0)
    return [`the marker ${MARKER} is missing`];
  const head = text.slice(0, marker_at);
  const tail = text.slice(marker_at + MARKER.length);
  const line_of = (offset) => 'line ' + text.slice(0, marker_at + MARKER.length + offset).split('\n').length;

  if (!generated) {
    if (head.includes('%%'))
      errors.push('the text in front of the marker holds "%%"');
    if (tail.includes(MARKER))
      errors.push(`the marker ${MARKER} occurs more than once`);
    for (const leftover of ['$_', '@MARKUP@', '@STYLE@', '@UNSET@'])
      if (tail.includes(leftover))
        errors.push(`${line_of(tail.indexOf(leftover))}: "${leftover}" was not expanded`);
  }
  let in_data = false;
  for (let i = 0; i < tail.length; i++) {
    const code = tail.charCodeAt(i);
    if (code === 1 || code === 2) {
      in_data = code === 1;
      continue;
    }
    if (in_data)
      continue;
    const allowed = code === 10 || (code >= 32 && code <= 126) || (generated && code === 13);
    if (!allowed) {
      errors.push(`${line_of(i)}: character 0x${code.toString(16)} behind the marker`);
      break;
    }
  }

  const words = lex(tail, errors, line_of);
  const declared = declared_names(tail, words);
  for (const name of declared)
    if (RELIED_ON_GLOBALS.has(name))
      errors.push(`"${name}" is declared, but the script relies on the browser's own`);

  for (const word of words) {
    const name = word.name;
    if (!declared.has(name) || name.startsWith('qvrt') || name.startsWith('qv_'))
      continue;
    const before = previous_significant(tail, word.at);
    const after = next_significant(tail, word.end);
    if (word.context === 'code') {
      if (before === '.')
        errors.push(`${line_of(word.at)}: declared name "${name}" is also a property`);
      else if (after === ':' && (before === '{' || before === ','))
        errors.push(`${line_of(word.at)}: declared name "${name}" is also an object key`);
    } else if (word.context === 'flags') {
      if (!(name === 'i' && tail[word.end] === '.'))
        errors.push(`${line_of(word.at)}: regular expression flag "${name}" is a declared name`);
    } else if (after !== '(') {
      errors.push(`${line_of(word.at)}: declared name "${name}" is also text of a ${word.context}`);
    }
  }
  return errors;
}

module.exports = { check_viewer_text, MARKER };

if (require.main === module) {
  const args = process.argv.slice(2);
  const generated = args[0] === '--generated';
  const file = generated ? args[1] : args[0];
  if (!file) {
    console.error('usage: check_template.js [--generated] <file>');
    process.exit(2);
  }
  const errors = check_viewer_text(fs.readFileSync(file, 'latin1'), generated);
  for (const error of errors)
    console.error(`${file}: ${error}`);
  process.exit(errors.length === 0 ? 0 : 1);
}
