// E-mail messages from a desk: two running programs on loopback, one sharing Office, the other signed in to
// it as clerk. From the desk's window messages are set up on the host's Customers, an .eml file is dropped on
// a customer's Messages panel and filed, read in the viewer and its original opened on the desk, and a folder
// on the desk's disk is brought in; everything lands in the host's database, originals included; once the clerk's
// role hides the addresses, a folder is refused with the reason. The desk's system opener is the real one,
// pointed at a recorder registered as the program for mail files.
import assert from 'node:assert/strict';
import { chmod, mkdir, mkdtemp, readFile, rm, stat, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { closeAll, openAppPage, startBrowser } from '../lib/browser.js';
import { createDatabaseOk, invokeOk, queueDialogAnswers, startLoopbackBridge } from '../lib/loopback.js';
import { engineCall, makeTable } from '../lib/customers.js';
import { dropFiles, writeMessages } from '../lib/messages.js';
import { servePageFolder } from '../lib/page-folder.js';
import { servesPage } from '../lib/server.js';

const missing = servesPage();
const shots = join(process.env.VELK_BUILD_DIR ?? tmpdir(), 'screenshots');
let folder = '';
/** Where the desk keeps its originals, and the file its recorder lists every opened path in. */
let runtime = '';
let openedLog = '';
/** @type {any} */ let office;
/** @type {any} */ let desk;
/** @type {any} */ let browser;

const engine = engineCall;

before(async () => {
  if (missing) return;
  folder = await mkdtemp(join(tmpdir(), 'velk-desk-mail-'));
  await mkdir(shots, { recursive: true });
  office = await startLoopbackBridge();
  desk = await startLoopbackBridge({ env: await recorderForMail() });
  browser = await startBrowser();
  await servePageFolder(browser.context, desk.origin);
});

/** The desk's environment: a program for mail files that only notes the path it is given. */
async function recorderForMail() {
  const data = join(folder, 'desk-data');
  const config = join(folder, 'desk-config');
  runtime = join(folder, 'desk-runtime');
  openedLog = join(folder, 'opened.txt');
  await mkdir(join(data, 'applications'), { recursive: true });
  await mkdir(config, { recursive: true });
  await mkdir(runtime, { recursive: true });
  await chmod(runtime, 0o700);
  const kinds = ['message/rfc822', 'application/vnd.ms-outlook'];
  await writeFile(
    join(data, 'applications', 'velk-test-recorder.desktop'),
    [
      '[Desktop Entry]',
      'Type=Application',
      'Name=Recorder',
      'NoDisplay=true',
      `MimeType=${kinds.join(';')};`,
      `Exec=/bin/sh -c 'printf "%%s\\\\n" "$1" >> "$VELK_OPENED_LOG"' sh %f`,
      '',
    ].join('\n'),
  );
  await writeFile(join(config, 'mimeapps.list'), ['[Default Applications]', ...kinds.map((k) => `${k}=velk-test-recorder.desktop`), ''].join('\n'));
  return { XDG_DATA_HOME: data, XDG_CONFIG_HOME: config, XDG_RUNTIME_DIR: runtime, VELK_OPENED_LOG: openedLog };
}

/** The paths the recorder was handed so far, waiting a while for the first. */
async function openedPaths() {
  for (let tries = 0; tries < 100; tries++) {
    const listed = await readFile(openedLog, 'utf8').catch(() => '');
    if (listed.trim() !== '') return listed.trim().split('\n');
    await new Promise((done) => setTimeout(done, 100));
  }
  return [];
}

after(async () => {
  await closeAll(browser, async () => {
    await desk?.stop();
    await office?.stop();
    if (folder) await rm(folder, { recursive: true, force: true });
  });
});

test('a desk signed in to a sharing host sets messages up, files a dropped one, reads it and brings in a folder', { skip: missing ?? false }, async () => {
  // The host: Office with Customers, shared, a clerk who may change the design.
  await createDatabaseOk(office, { path: join(folder, 'Office.vlk'), displayName: 'Office' });
  const clerk = (await engine(office, 'create_user', { login: 'clerk', display_name: 'Carl Clerk', password: 'correct horse', role: 'Administrator' })).data;
  const people = [
    ['Ann Archer', 'ann@example.com'],
    ['Bob Baker', 'bob@example.org'],
  ];
  const customers = (await makeTable(office, 'Customers', ['Name', 'Email'], people)).table;
  const email = customers.fields[1].ident;
  const shared = await invokeOk(office, 'start_sharing', {});
  const port = Number((shared.address ?? '').split(':').pop());
  const host = { instance: '', database: '', server: '', address: null, addresses: [`127.0.0.1:${port}`], fingerprint: shared.fingerprint, protocol: 1 };
  const offered = await invokeOk(office, 'begin_pairing', {});

  // The desk pairs and signs in; its window then works in Office.
  await createDatabaseOk(desk, { path: join(folder, 'Own.vlk'), displayName: 'Own' });
  await invokeOk(desk, 'pair_with_host', { host, code: offered.pairing.code });
  assert.equal((await invokeOk(desk, 'connect_to_host', { host, login: 'clerk', password: 'correct horse' })).database, 'Office');

  const errors = [];
  const page = await openAppPage(browser, desk, { width: 1280, height: 900, errors });
  const side = page.getByRole('navigation', { name: 'Side panel' });

  // Set up in the desk's Schema screen: it is the host's table that gains a message table.
  await side.getByRole('button', { name: 'Schema', exact: true }).click();
  await page.locator('[data-test="designer-tables"]').getByRole('button', { name: 'Customers', exact: true }).click();
  const card = page.locator('[data-test="designer-messages"]');
  await card.locator('[data-test="messages-set-up"]').click();
  const dialog = page.getByRole('dialog', { name: 'Keep e-mail messages for Customers' });
  // Email is ticked for its name; the label is chosen all the same.
  await dialog.locator('[data-test="message-addresses"]').getByLabel('Email').check();
  await dialog.locator('[data-test="message-label"]').selectOption({ label: 'Name' });
  await dialog.locator('[data-test="message-setup-save"]').click();
  await dialog.waitFor({ state: 'detached' });
  await card.locator('[data-test="messages-kept-in"]', { hasText: 'Messages' }).waitFor();
  const listed = (await engine(office, 'list_message_tables')).data.tables;
  assert.deepEqual(
    listed.map((m) => [m.customers, m.keeps_originals]),
    [[customers.ident, true]],
  );
  const mail = listed[0];

  // An .eml dropped on Ann's Messages panel in the desk's form view: filed on the host.
  const drops = join(folder, 'drops');
  await mkdir(drops);
  writeMessages(drops, [['offer.eml', 'Ann Archer <ann@example.com>', 'Our offer', 1]]);
  const offer = await readFile(join(drops, 'offer.eml'));
  await side.getByRole('button', { name: 'Customers', exact: true }).click();
  await page.getByRole('heading', { level: 1, name: 'Customers' }).waitFor();
  await page.locator('[data-shown-as]').selectOption('form');
  const panel = page.locator(`[data-messages-panel="${mail.table}"]`);
  await panel.getByRole('heading', { name: 'No messages', exact: true }).waitFor();
  await dropFiles(page, panel, [['offer.eml', offer]]);
  await panel.getByRole('heading', { name: '1 message', exact: true }).waitFor();
  await panel.locator('[data-messages-outcome]', { hasText: '1 message added.' }).waitFor();
  await page.screenshot({ path: join(shots, 'desk-messages-panel.png') });

  // Read in the viewer; its original comes from the host's file.
  await panel.locator('[data-open-row]').first().click();
  const viewer = page.locator('[data-test="message-viewer"]');
  await viewer.getByRole('heading', { name: 'Our offer' }).waitFor();
  // Opening the original: the desk reads it from the host, writes it on its own disk and hands it to the
  // program the system has for mail files.
  await viewer.locator('[data-test="message-open-original"]').click();
  await viewer.getByRole('status').filter({ hasText: 'The original was given to your mail program.' }).waitFor();
  await page.screenshot({ path: join(shots, 'desk-message-viewer.png') });
  const opened = await openedPaths();
  assert.equal(opened.length, 1, `the recorder was handed ${JSON.stringify(opened)}`);
  const [path] = opened;
  assert.ok(path.startsWith(join(runtime, 'Velkora originals ')), path);
  assert.ok(path.endsWith('.eml'), path);
  assert.ok((await readFile(path)).equals(offer), 'the opened file is the dropped one, as the host keeps it');
  assert.equal((await stat(path)).mode & 0o777, 0o600);
  assert.equal((await stat(join(path, '..'))).mode & 0o777, 0o700);
  await viewer.getByRole('button', { name: 'Close' }).click();
  const rows = (await engine(office, 'query_rows', { table: mail.table, sort: [], offset: 0, limit: 10, find: null })).data.rows;
  assert.equal(rows.length, 1);
  const original = Buffer.from((await engine(office, 'read_original', { table: mail.table, id: rows[0].id })).data.bytes, 'base64');
  assert.ok(original.equals(offer), 'the host keeps the dropped file as it was');
  const throughDesk = Buffer.from((await engine(desk, 'read_original', { table: mail.table, id: rows[0].id })).data.bytes, 'base64');
  assert.ok(throughDesk.equals(offer), 'the desk reads the original from the host');

  // A folder on the desk's disk, chosen through the desk's dialog: read there, filed on the host.
  const box = join(folder, 'Mailbox');
  await mkdir(box);
  writeMessages(
    box,
    Array.from({ length: 30 }, (_, i) => [`m${i}.eml`, i % 2 ? 'bob@example.org' : 'nobody@example.net', `Note ${i}`, 2 + (i % 20)]),
  );
  assert.equal(await queueDialogAnswers(desk, [box]), 200);
  await side.getByRole('button', { name: 'Schema', exact: true }).click();
  await page.locator('[data-test="designer-tables"]').getByRole('button', { name: 'Customers', exact: true }).click();
  await card.locator('[data-test="messages-folder"]').click();
  const bring = page.locator('[data-test="message-folder"]');
  await bring.locator('[data-test="message-folder-choose"]').click();
  await bring.locator('[data-test="message-folder-counted"]', { hasText: `${box} holds 30 messages.` }).waitFor();
  await bring.locator('[data-test="message-folder-summary"]', { hasText: '30 messages: 15 go on records, 15 match no record.' }).waitFor();
  await bring.locator('[data-test="message-folder-import"]').click();
  await bring.locator('[data-test="message-folder-result"]', { hasText: 'Brought in 15 messages.' }).waitFor();
  await bring.getByRole('button', { name: 'Close' }).click();
  assert.equal((await engine(office, 'query_rows', { table: mail.table, sort: [], offset: 0, limit: 1, find: null })).data.total, 16);

  // The clerk's role now hides the addresses: a folder can't be matched to customers, and the dialog says why.
  const may = { read: true, create: true, update: true, delete: false };
  await engine(office, 'grant', { role: 'User', table: customers.ident, permissions: may, field_access: { [email]: 'hidden' } });
  await engine(office, 'grant', { role: 'User', table: mail.table, permissions: may });
  await engine(office, 'set_user_role', { user_id: clerk, role: 'User' });
  assert.equal(await queueDialogAnswers(desk, [box]), 200);
  await page.reload();
  await side.getByRole('button', { name: 'Customers', exact: true }).click();
  await page.locator('[data-shown-as]').selectOption('form');
  await panel.locator('[data-messages-bring]').click();
  await bring.getByRole('button', { name: 'Choose a folder…' }).click();
  const refused = bring.locator('[data-test="message-folder-failure"]');
  await refused.waitFor();
  assert.match((await refused.textContent()) ?? '', /^Your role does not show the e-mail addresses in “Customers”, so messages can't be matched/);
  await page.screenshot({ path: join(shots, 'desk-message-folder-hidden.png') });
  await bring.getByRole('button', { name: 'Cancel' }).click();
  assert.equal((await engine(office, 'query_rows', { table: mail.table, sort: [], offset: 0, limit: 1, find: null })).data.total, 16);
  assert.deepEqual(errors, []);
});
