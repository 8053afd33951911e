// Shows a page built elsewhere through a running program: when VELK_PAGE_DIR names another folder than the
// page built into VELK_BUILD_DIR, the browser takes the page's files from it, and only the program's
// commands and events go to the program. The program's own answer still gives the headers and style nonce.
import { existsSync } from 'node:fs';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { types } from './static-server.js';

/** The folder the page comes from, or null when it is the one built into the program. */
export function otherPageFolder() {
  const folder = process.env.VELK_PAGE_DIR;
  const build = process.env.VELK_BUILD_DIR;
  if (!folder || !existsSync(join(folder, 'index.html'))) return null;
  return build && resolve(folder) === resolve(build, 'page') ? null : resolve(folder);
}

/**
 * Routes the page's files under `origin` to the other page folder, if there is one.
 * @param {import('playwright-core').BrowserContext} context
 * @param {string} origin
 */
export async function servePageFolder(context, origin) {
  const root = otherPageFolder();
  if (!root) return;
  await context.route(`${origin}/**`, async (route) => {
    const url = new URL(route.request().url());
    if (route.request().method() !== 'GET' || /^\/(invoke|events|chooser)\b/.test(url.pathname)) return route.continue();
    const file = normalize(join(root, url.pathname === '/' ? 'index.html' : decodeURIComponent(url.pathname)));
    if (!file.startsWith(root + sep) || !existsSync(file)) return route.continue();
    const body = await readFile(file);
    if (extname(file) !== '.html') return route.fulfill({ status: 200, contentType: types[extname(file)] ?? 'application/octet-stream', body });
    const own = await route.fetch();
    const nonce = /nonce="([^"]+)"/.exec(await own.text())?.[1] ?? '';
    return route.fulfill({ response: own, body: body.toString('utf8').replaceAll('__VELK_STYLE_NONCE__', nonce) });
  });
}
