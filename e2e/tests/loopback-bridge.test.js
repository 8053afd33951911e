// The page and the named commands through the loopback bridge, from Chromium and from outside.
import assert from 'node:assert/strict';
import { request } from 'node:http';
import { copyFile, readFile, stat } from 'node:fs/promises';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { closeAll, startBrowser } from '../lib/browser.js';
import { createDatabase, invokeBridge, queueDialogAnswers, startLoopbackBridge } from '../lib/loopback.js';
import { programVersion } from '../lib/version.js';

/** @type {Awaited<ReturnType<typeof startLoopbackBridge>>} */ let bridge;
/** @type {Awaited<ReturnType<typeof startBrowser>>} */ let browser;

before(async () => {
  bridge = await startLoopbackBridge();
  browser = await startBrowser();
});

after(() =>
  closeAll(browser, async () => {
    if (bridge) assert.equal(await bridge.stop(), 0, 'velkora --serve ends cleanly on SIGTERM');
  }),
);

/**
 * A raw request, so a test can send the headers a browser would not let it set.
 * @param {{ method?: string, path: string, headers?: Record<string, string>, body?: string }} r
 * @returns {Promise<{ status: number, body: string }>}
 */
function raw({ method = 'POST', path, headers = {}, body = '' }) {
  return new Promise((resolve, reject) => {
    const sized = { 'content-length': String(Buffer.byteLength(body)), ...headers };
    const req = request({ host: '127.0.0.1', port: bridge.port, method, path, headers: sized }, (res) => {
      let text = '';
      res.setEncoding('utf8');
      res.on('data', (chunk) => (text += chunk));
      res.on('end', () => resolve({ status: res.statusCode ?? 0, body: text }));
    });
    req.on('error', reject);
    req.end(body);
  });
}

/** @param {string} command @param {unknown} args */
function invoke(command, args) {
  return invokeBridge(bridge, command, args);
}

test('the page loads from the bridge under its security policy', async () => {
  const page = await browser.context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(e.message));
  page.on('console', (m) => {
    if (m.type() === 'error' && !m.text().includes('favicon')) problems.push(m.text());
  });
  const answer = await page.goto(bridge.url);
  assert.ok(answer);
  assert.match(answer.headers()['content-security-policy'] ?? '', /script-src 'self' 'sha256-/);
  const heading = page.getByRole('heading', { level: 1 });
  await heading.waitFor();
  assert.ok((await heading.textContent())?.trim(), 'the page drew its first screen');
  // An inline script put into the page does not run: the policy is in force.
  const blocked = await page.evaluate(
    () =>
      new Promise((resolve) => {
        document.addEventListener('securitypolicyviolation', (e) => resolve(e.violatedDirective), { once: true });
        const script = document.createElement('script');
        script.textContent = 'window.__velkInline = 1';
        document.head.append(script);
      }),
  );
  assert.equal(blocked, 'script-src-elem');
  assert.equal(await page.evaluate(() => 'velkInline' in window || '__velkInline' in window), false);
  // Refusals of commands not in this build come back as 400 answers, which the browser logs.
  assert.deepEqual(
    problems.filter((p) => !p.includes('Content Security Policy') && !p.includes('status of 400')),
    [],
  );
  await page.close();
});

test('the page calls named commands and opens the event stream with its token', async () => {
  const page = await browser.context.newPage();
  await page.goto(bridge.url);
  const result = await page.evaluate(async () => {
    const token = new URLSearchParams(location.search).get('token');
    const call = async (/** @type {string} */ name, /** @type {unknown} */ args, withToken = true) => {
      const res = await fetch(`/invoke/${name}`, {
        method: 'POST',
        headers: withToken ? { authorization: `Bearer ${token}` } : {},
        body: JSON.stringify(args),
      });
      return { status: res.status, value: res.status === 401 ? null : await res.json() };
    };
    const opened = await new Promise((resolve) => {
      const events = new EventSource(`/events?token=${token}`);
      events.onopen = () => {
        events.close();
        resolve(true);
      };
      events.onerror = () => resolve(false);
    });
    return {
      ping: await call('execute', { command: { command: 'ping', args: { token: 'page' } } }),
      arrivals: await call('take_arrivals', {}),
      noToken: await call('take_arrivals', {}, false),
      opened,
    };
  });
  // The first start made "My Database" in the data folder, and the page's requests reach it.
  assert.deepEqual(result.ping, { status: 200, value: { response: 'pong', data: { token: 'page' } } });
  assert.deepEqual(result.arrivals, { status: 200, value: { links: [], files: [], new_databases: [] } });
  assert.equal(result.noToken.status, 401);
  assert.equal(result.opened, true);
  await page.close();
});

test('calls without the token, or from another host or origin, are refused', async () => {
  const auth = { authorization: `Bearer ${bridge.token}` };
  assert.equal((await raw({ path: '/invoke/take_arrivals' })).status, 401);
  assert.equal((await raw({ path: '/invoke/take_arrivals', headers: { authorization: 'Bearer nope' } })).status, 401);
  assert.equal((await raw({ method: 'GET', path: '/events' })).status, 401);
  assert.equal((await raw({ path: '/test/dialog-answers', body: '[]' })).status, 401);
  assert.equal((await raw({ path: '/invoke/take_arrivals', headers: { ...auth, host: 'evil.example' } })).status, 403);
  assert.equal((await raw({ method: 'GET', path: '/', headers: { host: `rebound.example:${bridge.port}` } })).status, 403);
  assert.equal((await raw({ path: '/invoke/take_arrivals', headers: { ...auth, origin: 'http://evil.example' } })).status, 403);
  const ok = await raw({ path: '/invoke/take_arrivals', headers: { ...auth, origin: bridge.origin } });
  assert.equal(ok.status, 200);
});

test('a body past the limit is refused before it is read, and a deep nesting is refused', async () => {
  const auth = { authorization: `Bearer ${bridge.token}` };
  // 300 MB announced and never sent: the refusal comes from the head alone.
  const big = await raw({ path: '/invoke/take_arrivals', headers: { ...auth, 'content-length': String(300 * 1024 * 1024) } });
  assert.equal(big.status, 413);
  const deep = '['.repeat(100_000) + ']'.repeat(100_000);
  const nested = await raw({ path: '/invoke/execute', headers: auth, body: `{"command":${deep}}` });
  assert.equal(nested.status, 400);
  // Page paths name only the files built into the program, never a file on disk: a path that is
  // none of them gets the page itself.
  for (const path of ['/../../../../etc/passwd', '/%2e%2e/%2e%2e/%2e%2e/etc/passwd', '/assets/../../etc/hostname']) {
    const read = await raw({ method: 'GET', path });
    assert.ok(read.status === 404 || /^<!doctype html>/i.test(read.body), path);
    assert.doesNotMatch(read.body, /root:/, path);
  }
  // The bridge goes on answering.
  assert.equal((await raw({ path: '/invoke/take_arrivals', headers: auth })).status, 200);
});

test('named commands answer their results and their refusals', async () => {
  assert.deepEqual(await invoke('Execute', {}), { status: 400, value: 'there is no command named "Execute"' });
  // A window working in a database of its own is connected to no host.
  assert.deepEqual(await invoke('connection_status', {}), { status: 200, value: null });
  assert.deepEqual(await invoke('set_window_min_width', {}), {
    status: 400,
    value: 'the command set_window_min_width needs the argument width',
  });
  assert.deepEqual(await invoke('toggle_full_screen', {}), { status: 200, value: true });
  assert.deepEqual(await invoke('toggle_full_screen', {}), { status: 200, value: false });
  assert.deepEqual(await invoke('take_function_keys', { keys: ['F5', 'F11'] }), { status: 200, value: null });
  assert.equal((await invoke('app_version', {})).value, programVersion());
});

test('a file chosen in a queued dialog answer can be written once', async () => {
  const path = join(bridge.home, 'Customers.csv');
  const queued = await raw({
    path: '/test/dialog-answers',
    headers: { authorization: `Bearer ${bridge.token}` },
    body: JSON.stringify([path, null]),
  });
  assert.equal(queued.status, 200);
  assert.deepEqual(await invoke('choose_export_file', { suggested: 'Customers.csv' }), { status: 200, value: path });
  assert.deepEqual(await invoke('choose_export_file', { suggested: 'Other.csv' }), { status: 200, value: null });
  assert.deepEqual(await invoke('write_text_file', { path, text: 'name\r\nAda\r\n' }), { status: 200, value: null });
  assert.equal(await readFile(path, 'utf8'), 'name\r\nAda\r\n');
  assert.deepEqual(await invoke('write_text_file', { path, text: 'again' }), {
    status: 400,
    value: `${path} was not chosen in a file dialog, so it is not written or read`,
  });
  assert.deepEqual(await invoke('execute', { command: { command: 'export_csv', args: { table: 't', path } } }), {
    status: 400,
    value: {
      error: 'denied',
      data: { action: `${path} was not chosen in a file dialog, so it is not written or read`, said: null },
    },
  });
});

test('a database is created only where the save dialog chose', async () => {
  const path = join(bridge.home, 'Unchosen.vlk');
  assert.deepEqual(await invoke('create_database', { path, displayName: 'Unchosen' }), {
    status: 400,
    value: `${path} was not chosen in a file dialog, so it is not written or read`,
  });
  await assert.rejects(stat(path));
  await assert.rejects(stat(join(bridge.home, 'Unchosen Backups')));
});

test('a database is created, renamed, listed among the recent ones and refused to a second window', async () => {
  const path = join(bridge.home, 'Shop.vlk');
  const created = await createDatabase(bridge, { path, displayName: ' Shop ' });
  assert.equal(created.status, 200);
  assert.equal(created.value.database, path);
  assert.equal(created.value.display_name, 'Shop');
  assert.equal(created.value.created, true);
  const renamed = await invoke('execute', { command: { command: 'rename_database', args: { display_name: 'Books' } } });
  assert.equal(renamed.status, 200);
  const info = await invoke('execute', { command: { command: 'describe_database' } });
  assert.equal(info.value.response, 'database');
  assert.equal(info.value.data.display_name, 'Books');
  assert.equal((await invoke('open_report', {})).value.display_name, 'Books');
  const recent = await invoke('recent_databases', {});
  assert.deepEqual(
    recent.value.slice(0, 2).map((r) => [r.display_name, r.exists]),
    [
      ['Books', true],
      ['My Database', true],
    ],
  );
  assert.deepEqual(await createDatabase(bridge, { path, displayName: 'Again' }), {
    status: 400,
    value: {
      error: 'invalid',
      data: {
        message: `there is already a file at ${path} — open it instead, or choose another name`,
        said: { key: 'file.exists', params: { path } },
      },
    },
  });
  assert.deepEqual(await invoke('open_database', { path: join(bridge.home, 'none.vlk'), createAs: null }), {
    status: 400,
    value: {
      error: 'invalid',
      data: {
        message: `there is no database at ${join(bridge.home, 'none.vlk')}`,
        said: { key: 'file.noDatabaseAt', params: { path: join(bridge.home, 'none.vlk') } },
      },
    },
  });
  assert.deepEqual(await invoke('start_notice', {}), { status: 200, value: null });
  assert.deepEqual(await invoke('forget_recent_database', { path }), { status: 200, value: null });
  assert.equal((await invoke('recent_databases', {})).value[0].display_name, 'My Database');
});

test('an existing database is opened only from a dialog or an earlier opening, and nothing is written beside an unchosen one', async () => {
  const named = join(bridge.home, 'Named.vlk');
  assert.equal((await createDatabase(bridge, { path: named, displayName: 'Named' })).status, 200);
  assert.equal((await createDatabase(bridge, { path: join(bridge.home, 'Elsewhere.vlk'), displayName: 'Elsewhere' })).status, 200);
  // A copy the page merely names, made behind the program's back: refused by both roads.
  const stranger = join(bridge.home, 'Stranger.vlk');
  await copyFile(named, stranger);
  for (const command of ['open_database', 'open_in_new_window']) {
    assert.deepEqual(await invoke(command, { path: stranger, createAs: null }), {
      status: 400,
      value: `${stranger} was not chosen in a file dialog, so it is not written or read`,
    });
  }
  await assert.rejects(stat(`${stranger}.lock`));
  await assert.rejects(stat(join(bridge.home, 'Stranger Backups')));
  // Opened earlier in this run, and picked in the open dialog: both open.
  assert.equal((await invoke('open_database', { path: named, createAs: null })).status, 200);
  assert.equal(await queueDialogAnswers(bridge, [stranger]), 200);
  assert.deepEqual(await invoke('choose_database_to_open', {}), { status: 200, value: stranger });
  assert.equal((await invoke('open_database', { path: stranger, createAs: null })).status, 200);
});

test('a typed path where no database is opens the save dialog on it, and the database is made where it answers', async () => {
  const typed = join(bridge.home, 'Typed');
  const page = await browser.context.newPage();
  await page.goto(bridge.url);
  await page.getByRole('navigation', { name: 'Side panel' }).waitFor();
  await page.getByRole('button', { name: /Switch/ }).click();
  await page.getByRole('heading', { level: 1, name: 'Databases' }).waitFor();
  await page.locator('[data-test="edit-database-path"]').fill(typed);
  await page.keyboard.press('Enter');
  const create = page.locator('[data-test="create-typed-database"]');
  await create.waitFor();
  // The person confirms another name in the dialog: the file is made there, not at the typed text.
  const confirmed = join(bridge.home, 'Confirmed.vlk');
  assert.equal(await queueDialogAnswers(bridge, [confirmed]), 200);
  await create.click();
  await page.getByRole('navigation', { name: 'Side panel' }).getByText('Confirmed').waitFor();
  await page.screenshot({ path: join(process.env.VELK_BUILD_DIR ?? '.', 'screenshots', 'typed-database-created.png') });
  await stat(confirmed);
  await assert.rejects(stat(`${typed}.vlk`));
  assert.equal((await invoke('open_report', {})).value.display_name, 'Confirmed');
  await page.close();
});
