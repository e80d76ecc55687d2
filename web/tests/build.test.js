// @vitest-environment node
// The built pages: their file names, the HTML as the program embeds it, and the style sheet
// against the classes that the pages' markup uses.
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

const webDir = fileURLToPath(new URL('..', import.meta.url));
let outDir;
let assets;
let html;
let css;

// Classes that only serve the scripts as handles, and one that has a rule only when paired.
const HANDLES = new Set(['print-btn', 'edit-btn', 'delete-btn', 'quick-amt', 'contract-detail-value', 'active']);

function sourceFiles(dir) {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) return sourceFiles(path);
    return entry.name.endsWith('.js') ? [path] : [];
  });
}

// String literals (and the text parts of template literals) inside a piece of script.
function literals(code) {
  const found = [];
  for (const match of code.matchAll(/'([^'\n]*)'|"([^"\n]*)"|`([^`]*)`/g)) {
    found.push((match[1] ?? match[2] ?? match[3]).replace(/\$\{[^}]*\}/g, ' '));
  }
  return found;
}

// Identifiers used inside ${...} of a text, resolved to their `const` initialisers in the file.
function interpolated(text, source, seen = new Set()) {
  const parts = [];
  for (const [, expression] of text.matchAll(/\$\{([^}]*)\}/g)) {
    parts.push(...literals(expression));
    for (const [name] of expression.matchAll(/\b[A-Za-z_]\w*\b/g)) {
      if (seen.has(name)) continue;
      seen.add(name);
      const declaration = new RegExp(`(?:const|let|var)\\s+${name}\\s*=\\s*([\\s\\S]*?);\\n`).exec(source);
      if (!declaration) continue;
      parts.push(...literals(declaration[1]), ...interpolated(declaration[1], source, seen));
    }
  }
  return parts;
}

// The top-level arguments of a call whose list starts at `start` (just after its parenthesis).
function callArguments(source, start) {
  const args = [];
  let depth = 0;
  let quote = null;
  let current = '';
  for (let i = start; i < source.length; i++) {
    const ch = source[i];
    if (quote) {
      if (ch === quote && source[i - 1] !== '\\') quote = null;
    } else if (ch === "'" || ch === '"' || ch === '`') {
      quote = ch;
    } else if ('([{'.includes(ch)) {
      depth++;
    } else if (')]}'.includes(ch)) {
      if (depth === 0) break;
      depth--;
    } else if (ch === ',' && depth === 0) {
      args.push(current);
      current = '';
      continue;
    }
    current += ch;
  }
  args.push(current);
  return args;
}

// Every class that the page's markup can carry: class attributes (with their interpolated
// constants), class-valued options (`cls:`, `groupCls:`), class parameters and classList calls.
function classesUsedIn(source) {
  const texts = [];
  for (const [, value] of source.matchAll(/class="([^"]*)"/g)) {
    texts.push(value.replace(/\$\{[^}]*\}/g, ' '), ...interpolated(value, source));
  }
  for (const [, value] of source.matchAll(/\b\w*(?:cls|Cls|class|Class)\s*:\s*('[^']*'|"[^"]*"|`[^`]*`)/g)) {
    texts.push(...literals(value));
  }
  for (const [, args] of source.matchAll(/classList\.(?:add|remove|toggle)\(([^)]*)\)/g)) {
    texts.push(...literals(args));
  }
  // Literal arguments given to a function's class parameter (`function pair(label, value, cls)`).
  for (const [, name, params] of source.matchAll(/function\s+(\w+)\s*\(([^)]*)\)/g)) {
    const position = params.split(',').findIndex((param) => /cls|class/i.test(param));
    if (position < 0) continue;
    for (const call of source.matchAll(new RegExp(`\\b${name}\\(`, 'g'))) {
      const arg = callArguments(source, call.index + call[0].length)[position];
      if (arg) texts.push(...literals(arg));
    }
  }
  return texts.flatMap((text) => text.split(/\s+/)).filter((name) => /^[a-z][a-z0-9:.-]*$/.test(name));
}

function classesOfSheet(sheet) {
  const names = new Set();
  const selectors = sheet.replace(/\/\*[\s\S]*?\*\//g, '').replace(/\{[^{}]*\}/g, '{}');
  for (const [, name] of selectors.matchAll(/\.((?:[a-z0-9-]|\\[:.])+)/g)) {
    if (!/^\d/.test(name)) names.add(name.replace(/\\/g, ''));
  }
  return names;
}

beforeAll(async () => {
  outDir = mkdtempSync(join(tmpdir(), 'dovrel-web-'));
  await build({ root: webDir, logLevel: 'silent', build: { outDir, emptyOutDir: true } });
  assets = readdirSync(join(outDir, 'assets')).sort();
  html = readFileSync(join(outDir, 'index.html'), 'utf8');
  const sheet = assets.find((name) => name.endsWith('.css'));
  css = readFileSync(join(outDir, 'assets', sheet), 'utf8');
}, 60000);

afterAll(() => {
  if (outDir) rmSync(outDir, { recursive: true, force: true });
});

const asset = (name) => readFileSync(join(outDir, 'assets', name), 'utf8');

describe('built files', () => {
  it('are index.html, logo.svg and the seven modules with one style sheet under assets/', () => {
    expect(readdirSync(outDir).sort()).toEqual(['assets', 'index.html', 'logo.svg']);
    expect(assets).toHaveLength(8);
    for (const name of assets) {
      expect(name).toMatch(/^(index|core|api|dashboard|contract-form|contract-preview)-[A-Za-z0-9_-]{8}\.(js|css)$/);
    }
    const stem = (name) => name.replace(/-[A-Za-z0-9_-]{8}\.(js|css)$/, '.$1');
    expect(assets.map(stem).sort()).toEqual(
      ['api.js', 'contract-form.js', 'contract-preview.js', 'core.js', 'dashboard.js', 'index.css', 'index.js', 'index.js'].sort(),
    );
  });

  it('put the bridge, the calls, the opener and the dictionary each in its own module', () => {
    const entry = /<script type="module" crossorigin src="\/assets\/(index-[^"]+\.js)"><\/script>/.exec(html)[1];
    const opener = assets.find((name) => name.startsWith('index-') && name.endsWith('.js') && name !== entry);
    const core = assets.find((name) => name.startsWith('core-'));
    const api = assets.find((name) => name.startsWith('api-'));

    expect(asset(entry)).toContain('لوحة التحكم');
    expect(asset(entry)).toMatch(/import\(`\.\/dashboard-[A-Za-z0-9_-]{8}\.js`\)/);
    expect(asset(entry)).not.toContain('__DOVREL__');
    expect(asset(entry)).not.toContain('get_contracts_list');
    expect(asset(core)).toContain('__DOVREL__');
    expect(asset(api)).toContain('get_contracts_list');
    expect(asset(api)).not.toContain('__DOVREL__');
    expect(asset(opener)).toContain('plugin:opener|open_url');
    expect(asset(opener)).toContain(`./${core}`);
    expect(asset(api)).toContain(`./${core}`);
  });

  it('leave the HTML without inline scripts and name the built entry and sheet, cross-origin', () => {
    const scripts = [...html.matchAll(/<script\b([^>]*)>([\s\S]*?)<\/script>/g)];
    expect(scripts).toHaveLength(1);
    for (const [, attributes, body] of scripts) {
      expect(attributes).toMatch(/\bsrc="\/assets\/index-[A-Za-z0-9_-]{8}\.js"/);
      expect(attributes).toMatch(/\btype="module"/);
      expect(body.trim()).toBe('');
    }
    expect(html).not.toMatch(/\son[a-z]+=/i);
    expect(html).not.toContain('modulepreload');
    expect(html).toMatch(/<link rel="stylesheet" crossorigin href="\/assets\/index-[A-Za-z0-9_-]{8}\.css">/);
    expect(html).toMatch(/^<!doctype html>\s*<html lang="ar" dir="rtl">/i);
    expect(html).toContain('<link rel="icon" type="image/svg+xml" href="/logo.svg" />');
    expect(html).toContain('<body class="bg-gray-50 font-arabic min-h-screen">');
    expect(html).toContain('<div id="app"></div>');
    const scriptAt = html.indexOf('<script');
    expect(html.indexOf('family=Tajawal:wght@300;400;500;700;800&display=swap')).toBeLessThan(scriptAt);
    expect(html.indexOf('/assets/index-', scriptAt + 1)).toBeGreaterThan(scriptAt);
  });

  it('carry no module-preload polyfill', () => {
    for (const name of assets.filter((n) => n.endsWith('.js'))) {
      const code = asset(name);
      // The polyfill scans the page for preload links; the entry's own MutationObserver (a screen
      // opening at its top) is no sign of it.
      expect(code.includes('link[rel="modulepreload"]'), name).toBe(false);
    }
  });
});

describe('style sheet', () => {
  const pages = [join(webDir, 'index.html'), ...sourceFiles(join(webDir, 'src'))];
  const used = new Map();
  for (const path of pages) {
    for (const name of classesUsedIn(readFileSync(path, 'utf8'))) {
      if (!used.has(name)) used.set(name, relative(webDir, path));
    }
  }

  it('defines every class that a page uses', () => {
    const defined = classesOfSheet(css);
    const missing = [...used].filter(([name]) => !HANDLES.has(name) && !defined.has(name));
    expect(missing).toEqual([]);
    expect(css).toContain('.contract-category-item.active');
  });

  it('defines no class that no page uses', () => {
    const unused = [...classesOfSheet(css)].filter((name) => !used.has(name));
    expect(unused).toEqual([]);
  });

  it('keeps its sections in cascade order', () => {
    const at = (text) => {
      const index = css.indexOf(text);
      expect(index, text).toBeGreaterThanOrEqual(0);
      return index;
    };
    const order = [
      at('*,\n::before,\n::after {\n  box-sizing: border-box;'),
      at('.card {'),
      at('.section-title {'),
      at('.sticky {'),
      at('.flex {'),
      at('.hidden {'),
      at('.border-0 {'),
      at('.pb-0 {') > at('.section-title {') ? at('.border-primary-500 {') : -1,
      at('.border-t-transparent {'),
      at('.bg-gray-100 {'),
      at('.text-sm {'),
      at('@keyframes spin'),
      at('.contract-page-wrap {'),
      at('.contract-conditions-list li {'),
      at('.contract-conditions-sub li {'),
      at('.hover\\:bg-primary-700:hover'),
      at('@media (min-width: 768px)'),
      at('@media print'),
    ];
    expect(order).toEqual([...order].sort((a, b) => a - b));
  });
});
