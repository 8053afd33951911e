// A desk whose save comes while the host's own window imports a long file: the desk's page says whose
// import it waits for, and the save goes through once the import has ended, nothing of it lost.
import assert from 'node:assert/strict';
import { mkdir, mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { closeAll, startBrowser } from '../lib/browser.js';
import { createDatabaseOk, invokeOk, queueDialogAnswers, startLoopbackBridge } from '../lib/loopback.js';
import { engineCall } from '../lib/customers.js';
import { servesPage } from '../lib/server.js';

const missing = servesPage();
const shots = join(process.env.VELK_BUILD_DIR ?? tmpdir(), 'screenshots');
const start = 'Called on Monday';

/** @type {any} */ let office;
/** @type {any} */ let desk;
/** @type {any} */ let browser;
let folder = '';

const engine = engineCall;

before(async () => {
  if (missing) return;
  folder = await mkdtemp(join(tmpdir(), 'velk-import-wait-'));
  await mkdir(shots, { recursive: true });
  office = await startLoopbackBridge();
  desk = await startLoopbackBridge();
  browser = await startBrowser();
});

after(() =>
  closeAll(
    browser,
    () => desk?.stop(),
    () => office?.stop(),
    () => folder && rm(folder, { recursive: true, force: true }),
  ),
);

test('a desk’s save behind the host’s import says whose import it waits for and is kept once it ends', { skip: missing ?? false }, async () => {
  await createDatabaseOk(office, { path: join(folder, 'Office.vlk'), displayName: 'Office' });
  await engine(office, 'create_user', { login: 'clara', display_name: 'Clara Clerk', password: 'correct horse', role: 'Administrator' });
  const made = await engine(office, 'create_table', { display_name: 'Calls', fields: [{ display_name: 'Notes', field_type: { kind: 'text' } }] });
  const table = made.data.ident;
  const notes = made.data.fields[0].ident;
  await engine(office, 'commit_edit', { table, edits: [{ edit: 'insert', values: { [notes]: { type: 'text', value: start } } }] });
  const shared = await invokeOk(office, 'start_sharing', {});
  const port = Number((shared.address ?? '').split(':').pop());
  const host = { instance: '', database: '', server: '', address: null, addresses: [`127.0.0.1:${port}`], fingerprint: shared.fingerprint, protocol: 1 };
  const offered = await invokeOk(office, 'begin_pairing', {});
  await invokeOk(desk, 'pair_with_host', { host, code: offered.pairing.code });
  await invokeOk(desk, 'connect_to_host', { host, login: 'clara', password: 'correct horse' });
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 1000, height: 700 });
  await page.goto(desk.url);
  await page.getByRole('navigation', { name: 'Side panel' }).getByRole('button', { name: 'Calls', exact: true }).click();
  await page.getByRole('button', { name: `Notes: ${start}` }).waitFor();

  // The host's window brings in a file long enough to outlast the desk's save.
  const file = join(folder, 'orders.csv');
  await writeFile(file, `Item\n${Array.from({ length: 30_000 }, (_, i) => `item ${i}`).join('\n')}\n`);
  assert.equal(await queueDialogAnswers(office, [file]), 200);
  await invokeOk(office, 'choose_import_file', {});
  // The desk holds the record and types before the import begins; its save comes during it.
  await page.locator('[data-grid-sheet]').getByText(start, { exact: true }).click();
  await page.keyboard.press('End');
  await page.keyboard.type(' — Clara called');
  const plan = { table_name: 'Orders', fields: [{ display_name: 'Item', field_type: { kind: 'text' }, target: null }], into: null, widen: false, update: null };
  const importing = invokeOk(office, 'run_import', { path: file, options: { has_header: true }, plan });
  await new Promise((resolve) => setTimeout(resolve, 300));
  await page.keyboard.press('Enter');
  await page.keyboard.press('Control+s');
  const wait = page.locator('[data-test="import-wait"]');
  await wait.waitFor();
  assert.match((await wait.textContent()) ?? '', /^\s*Waiting for .+'s import into Orders to finish…\s*$/);
  await page.screenshot({ path: join(shots, 'sharing-import-wait.png') });
  const outcome = await importing;
  assert.equal(outcome.rows_imported, 30_000);
  await wait.waitFor({ state: 'detached' });
  await page.getByRole('button', { name: /^(Save changes|Saving…)$/ }).waitFor({ state: 'detached', timeout: 30_000 });
  const read = await engine(office, 'query_rows', { table, sort: [], offset: 0, limit: 50, find: null });
  assert.deepEqual(
    read.data.rows.map((row) => row.values[read.data.columns.indexOf(notes)].value),
    [`${start} — Clara called`],
  );
  await page.close();
});
