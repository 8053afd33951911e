// E-mail messages through the real loopback bridge: messages are set up on Customers in Schema (addresses,
// label, originals kept); two .eml files, an Outlook .msg file and a damaged .msg are dropped on a
// customer's Messages panel, where each goes is shown (the damaged one refused), the three are filed and
// one opened in the viewer; then a folder of messages is chosen in the folder dialog, previewed and imported; the form designer
// puts a Messages panel on a form; and the message table's own screen lists, searches and deletes them. The .eml
// samples are written by Python's own email package, the .msg by tools/msg-samples.
import assert from 'node:assert/strict';
import { mkdir, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { closeAll, openAppPage, startBrowser } from '../lib/browser.js';
import { engineCall, makeTable } from '../lib/customers.js';
import { createDatabaseOk, queueDialogAnswers, startLoopbackBridge } from '../lib/loopback.js';
import { servePageFolder } from '../lib/page-folder.js';
import { servesPage } from '../lib/server.js';
import { dropFiles, writeMessages } from '../lib/messages.js';

const missing = servesPage();
const shots = join(process.env.VELK_BUILD_DIR ?? tmpdir(), 'screenshots');

/** @type {Awaited<ReturnType<typeof startLoopbackBridge>> | undefined} */ let bridge;
/** @type {Awaited<ReturnType<typeof startBrowser>> | undefined} */ let browser;
let folder = '';
let customers = null;

const engine = (command, args) => engineCall(bridge, command, args);

before(async () => {
  if (missing) return;
  await mkdir(shots, { recursive: true });
  folder = await mkdtemp(join(tmpdir(), 'velk-messages-'));
  bridge = await startLoopbackBridge();
  await createDatabaseOk(bridge, { path: join(folder, 'Shop.vlk'), displayName: 'Shop' });
  const people = [
    ['Ann Archer', 'ann@example.com'],
    ['Bob Baker', 'bob@example.org'],
  ];
  customers = (await makeTable(bridge, 'Customers', ['Name', 'Email'], people)).table;
  browser = await startBrowser();
  await servePageFolder(browser.context, bridge.origin);
});

after(async () => {
  await closeAll(browser, async () => {
    await bridge?.stop();
    if (folder) await rm(folder, { recursive: true, force: true });
  });
});

const openPage = () => openAppPage(browser, bridge, { width: 1280, height: 900 });

test('messages are set up, dropped on a customer, filed, read, and a folder of them brought in', { skip: missing ?? false }, async () => {
  const page = await openPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  const side = page.getByRole('navigation', { name: 'Side panel' });

  // Set up in Schema: the addresses in Email, each customer shown by Name, originals kept.
  await side.getByRole('button', { name: 'Schema', exact: true }).click();
  await page.getByRole('heading', { level: 1, name: 'Schema' }).waitFor();
  await page.locator('[data-test="designer-tables"]').getByRole('button', { name: 'Customers', exact: true }).click();
  const card = page.locator('[data-test="designer-messages"]');
  await card.getByText('Messages saved from a mail program can be kept on each record of Customers.').waitFor();
  await card.locator('[data-test="messages-set-up"]').click();
  // Everything is proposed from the names: Email ticked, each customer named by Name, the table Messages.
  const dialog = page.getByRole('dialog', { name: 'Keep e-mail messages for Customers' });
  await dialog.locator('[data-test="message-table-name"]').waitFor();
  assert.equal(await dialog.locator('[data-test="message-table-name"]').inputValue(), 'Messages');
  const email = dialog.locator('[data-test="message-addresses"]').getByLabel('Email');
  assert.equal(await email.isChecked(), true);
  assert.equal(await dialog.locator('[data-test="message-label"]').inputValue(), customers.fields[0].ident);
  await email.uncheck();
  assert.equal(await dialog.locator('[data-test="message-setup-save"]').isDisabled(), true);
  await email.check();
  await page.screenshot({ path: join(shots, 'message-setup.png') });
  await dialog.locator('[data-test="message-setup-save"]').click();
  await dialog.waitFor({ state: 'detached' });
  await card.locator('[data-test="messages-kept-in"]', { hasText: 'Messages' }).waitFor();
  await card.scrollIntoViewIfNeeded();
  await page.screenshot({ path: join(shots, 'messages-card.png') });
  const listed = (await engine('list_message_tables')).data;
  assert.equal(listed.tables.length, 1);
  const mail = listed.tables[0];
  assert.equal(mail.customers, customers.ident);
  assert.equal(mail.keeps_originals, true);
  assert.deepEqual(mail.addresses, [{ source: 'field', field: customers.fields[1].ident }]);
  const described = (await engine('describe_table', { table: mail.table })).data;
  assert.deepEqual(
    described.fields.map((f) => f.display_name),
    ['Customers No.', 'Sent', 'From', 'To', 'Cc', 'Subject', 'Text', 'Attachments', 'Message ID'],
  );

  // Two .eml files and two .msg files on Ann's Messages panel: filed on her record, the damaged one refused.
  const drops = join(folder, 'drops');
  await mkdir(drops);
  writeMessages(drops, [
    ['offer.eml', 'Ann Archer <ann@example.com>', 'Our offer', 1],
    ['stranger.eml', 'Zed <zed@example.net>', 'Hello there', 2],
  ]);
  const signature = Buffer.from([0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1]);
  const damaged = Buffer.concat([signature, Buffer.alloc(504)]);
  const outlook = await readFile(new URL('../../testdata/mail/plain.msg', import.meta.url));
  await side.getByRole('button', { name: 'Customers', exact: true }).click();
  await page.getByRole('heading', { level: 1, name: 'Customers' }).waitFor();
  await page.locator('[data-shown-as]').selectOption('form');
  const panel = page.locator(`[data-messages-panel="${mail.table}"]`);
  await panel.getByRole('heading', { name: 'No messages', exact: true }).waitFor();
  await panel.getByText('No messages on this record yet. Drop a saved message here, or press Add a message…').waitFor();
  await dropFiles(page, panel, [
    ['offer.eml', await readFile(join(drops, 'offer.eml'))],
    ['stranger.eml', await readFile(join(drops, 'stranger.eml'))],
    ['offer.msg', outlook],
    ['notes.msg', damaged],
  ]);
  // A message dropped on a record goes on that record, whatever its sender.
  await panel.getByRole('heading', { name: '3 messages', exact: true }).waitFor();
  const outcome = panel.locator('[data-messages-outcome] p');
  await outcome.filter({ hasText: '3 messages added.' }).waitFor();
  assert.equal(await outcome.count(), 2);
  assert.match((await outcome.nth(1).textContent()) ?? '', /“notes\.msg” is an Outlook file that can't be read/);
  await page.screenshot({ path: join(shots, 'message-drop.png') });

  // One of them in the viewer, its original kept.
  await panel.locator('[data-open-row]').first().click();
  const viewer = page.locator('[data-test="message-viewer"]');
  await viewer.waitFor();
  const subject = await viewer.getByRole('heading').first().textContent();
  assert.ok(['Our offer', 'Hello there', 'Offer for the spring'].includes(subject ?? ''), subject ?? '');
  // The .eml samples say their subject in their text; the .msg sample says this.
  const said = subject === 'Offer for the spring' ? 'the offer is attached.' : (subject ?? '');
  await viewer.locator('[data-test="message-text"]', { hasText: said }).waitFor();
  await viewer.locator('[data-test="message-open-original"]').waitFor();
  await page.screenshot({ path: join(shots, 'message-viewer.png') });
  await viewer.getByRole('button', { name: 'Close' }).click();
  const rows = (await engine('query_rows', { table: mail.table, sort: [], offset: 0, limit: 10, find: null })).data.rows;
  assert.equal(rows.length, 3);
  const originals = [];
  for (const row of rows) originals.push(Buffer.from((await engine('read_original', { table: mail.table, id: row.id })).data.bytes, 'base64'));
  assert.equal(originals.filter((bytes) => bytes.equals(outlook)).length, 1);
  assert.match(originals.find((bytes) => !bytes.equals(outlook))?.toString('latin1') ?? '', /^(From|To|Subject|Date|Message-ID|Content-Type|MIME-Version): /m);

  // A folder of 250 messages: chosen in the dialog, read at once in parts of 100, previewed in groups, then imported.
  const box = join(folder, 'Mailbox');
  await mkdir(box);
  const many = [];
  for (let i = 0; i < 250; i += 1)
    many.push([`m${String(i).padStart(3, '0')}.eml`, i % 2 ? 'bob@example.org' : 'nobody@example.net', `Note ${i}`, 1 + (i % 28)]);
  writeMessages(box, many);
  await writeFile(join(box, 'readme.txt'), 'not mail');
  assert.equal(await queueDialogAnswers(bridge, [box]), 200);
  await side.getByRole('button', { name: 'Schema', exact: true }).click();
  await page.locator('[data-test="designer-tables"]').getByRole('button', { name: 'Customers', exact: true }).click();
  await card.locator('[data-test="messages-folder"]').click();
  const bring = page.locator('[data-test="message-folder"]');
  await bring.getByRole('button', { name: 'Choose a folder…' }).click();
  await bring.locator('[data-test="message-folder-counted"]', { hasText: `${box} holds 250 messages.` }).waitFor();
  await bring.getByText('1 other file is left alone.').waitFor();
  await bring
    .locator('[data-test="message-folder-summary"]', {
      hasText: '250 messages: 125 go on records, 125 match no record. Nothing is saved until you press Import.',
    })
    .waitFor();
  const goes = bring.locator('[data-folder-group="goes"]');
  assert.equal(await goes.locator('[data-folder-item]').count(), 50);
  await goes.locator('[data-folder-more]', { hasText: 'and 75 more' }).waitFor();
  await bring.getByRole('button', { name: 'Choose another folder…' }).waitFor();
  await page.screenshot({ path: join(shots, 'message-folder.png') });
  await bring.locator('[data-test="message-folder-import"]').click();
  await bring.locator('[data-test="message-folder-result"]', { hasText: 'Brought in 125 messages.' }).waitFor();
  await bring.getByText('Bob Baker: 125 messages').waitFor();
  await page.screenshot({ path: join(shots, 'message-folder-done.png') });
  await bring.getByRole('button', { name: 'Close' }).click();
  const after = (await engine('query_rows', { table: mail.table, sort: [], offset: 0, limit: 10, find: null })).data;
  assert.equal(after.total, 128);

  // The set-up changed: the dialog starts from what is set up, and stops keeping originals.
  await card.locator('[data-test="messages-change"]').click();
  const change = page.getByRole('dialog', { name: 'E-mail messages for Customers' });
  await change.getByText('The messages are kept in Messages.').waitFor();
  assert.equal(await change.locator('[data-test="message-addresses"]').getByLabel('Email').isChecked(), true);
  await change.locator('[data-test="message-keep-originals"]').uncheck();
  await change.locator('[data-test="message-setup-save"]').click();
  await change.waitFor({ state: 'detached' });
  const changed = (await engine('list_message_tables')).data.tables;
  assert.deepEqual([changed.length, changed[0].table, changed[0].keeps_originals, changed[0].label], [1, mail.table, false, customers.fields[0].ident]);

  // The form designer's Messages entry puts the panel of sent, from and subject on a new form of Customers.
  await side.getByRole('button', { name: 'Design a form…' }).click();
  const designer = page.locator('[data-form-designer]');
  await designer.locator('[data-new-form-name]').fill('Mail card');
  await designer.getByRole('button', { name: 'Start empty' }).click();
  await designer.locator('[data-add-messages]').click();
  await designer.locator('[data-messages-design-note]').waitFor();
  await page.screenshot({ path: join(shots, 'message-designer.png') });
  await designer.locator('[data-save-form]').click();
  await designer.locator('[data-save-form]', { hasText: 'Saved' }).waitFor();
  const saved = (await engine('list_forms', { table: customers.ident })).data.find((f) => f.form.name === 'Mail card');
  const fields = changed[0].fields;
  assert.deepEqual(
    saved.form.items.map((i) => [i.item, i.relationship, i.columns, i.sort, i.read_only]),
    [['related', mail.relationship, [fields.sent, fields.from, fields.subject], { field: fields.sent, descending: true }, true]],
  );

  // The message table's own screen, from the side panel: newest first a page at a time, searched, one deleted.
  await side.getByRole('button', { name: 'Messages', exact: true }).click();
  const screen = page.locator('[data-test="message-table-screen"]');
  await screen.getByRole('heading', { level: 1, name: 'Messages', exact: true }).waitFor();
  await screen.locator('[data-test="message-table-count"]', { hasText: '128 messages' }).waitFor();
  assert.equal(await screen.locator('[data-test="message-table-page"]').textContent(), 'Messages 1 to 100 of 128');
  const listedRows = screen.locator('[data-test="message-table-rows"] tbody tr');
  assert.equal(await listedRows.count(), 100);
  await page.screenshot({ path: join(shots, 'message-table.png') });
  await screen.locator('[data-test="message-search"]').fill('Note 11');
  // Note 11, and Note 110 to 119 of Bob's: the odd ones were filed.
  await screen.locator('[data-test="message-table-count"]', { hasText: '6 of 128 messages match “Note 11”.' }).waitFor();
  assert.equal(await listedRows.count(), 6);
  await listedRows.getByRole('button', { name: 'Note 113', exact: true }).click();
  const shownMessage = page.locator('[data-test="message-viewer"]');
  await shownMessage.getByRole('heading', { name: 'Note 113' }).waitFor();
  assert.equal(await shownMessage.locator('[data-test="message-from"]').textContent(), 'bob@example.org');
  await shownMessage.locator('[data-test="message-reply"]').waitFor();
  await shownMessage.locator('[data-test="message-delete"]').click();
  await shownMessage.getByText('Delete this message from the record?').waitFor();
  await page.screenshot({ path: join(shots, 'message-table-delete.png') });
  await shownMessage.locator('[data-test="message-delete-yes"]').click();
  await shownMessage.waitFor({ state: 'detached' });
  await screen.locator('[data-test="message-table-count"]', { hasText: '5 of 127 messages match “Note 11”.' }).waitFor();
  assert.equal((await engine('query_rows', { table: mail.table, sort: [], offset: 0, limit: 1, find: null })).data.total, 127);
  await screen.locator('[data-test="message-table-grid"]').click();
  await page.locator('[data-shown-as]').waitFor();
  assert.deepEqual(errors, []);
  await page.close();
});
