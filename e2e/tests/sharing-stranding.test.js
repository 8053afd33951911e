// Two people at two desks of one host: a deletion the first one marked strands related records only
// because the second one added them after she looked, and her save still asks before it strands them;
// an ordinary save while the second one works asks nothing.
import assert from 'node:assert/strict';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { invokeOk } from '../lib/loopback.js';
import { engineCall, makeTable, valueOf } from '../lib/customers.js';
import { servesPage } from '../lib/server.js';
import { hostAndTwoDesks, peopleOffice, signedInPage } from '../lib/two-desks.js';

const missing = servesPage();
const shots = join(process.env.VELK_BUILD_DIR ?? tmpdir(), 'screenshots');
const three = hostAndTwoDesks('velk-stranding-', missing);
const question = 'Some records would be left pointing at nothing';

/** The host's database: customers, and their orders joined on the customer's record number. */
async function office() {
  await peopleOffice(three);
  const customers = await makeTable(three.office, 'Customers', ['Name'], ['Ann', 'Bob']);
  const orders = await makeTable(three.office, 'Orders', [['Customer', 'integer'], 'Item'], [[1, 'Tea']]);
  const [name] = customers.idents;
  const [customer, item] = orders.idents;
  await engineCall(three.office, 'save_relationship', {
    relationship: { name: 'Their orders', from: { table: customers.ident, fields: ['_id'] }, to: { table: orders.ident, fields: [customer] } },
  });
  const shared = await invokeOk(three.office, 'start_sharing', {});
  const port = Number((shared.address ?? '').split(':').pop());
  const host = { instance: '', database: '', server: '', address: null, addresses: [`127.0.0.1:${port}`], fingerprint: shared.fingerprint, protocol: 1 };
  /** An order for a customer, placed by the second desk. */
  const order = (bridge, id, what) =>
    engineCall(bridge, 'commit_edit', {
      table: orders.ident,
      edits: [{ edit: 'insert', values: { [customer]: valueOf(id), [item]: valueOf(what) } }],
    });
  const names = async () => {
    const read = await engineCall(three.office, 'query_rows', { table: customers.ident, sort: [], offset: 0, limit: 50, find: null });
    return read.data.rows.map((r) => r.values[read.data.columns.indexOf(name)].value);
  };
  return { host, order, names };
}

async function signIn(desk, host, login) {
  const page = await signedInPage(three.office, desk, host, login);
  await page.goto(desk.bridge.url);
  await openCustomers(page);
  return page;
}

async function openCustomers(page) {
  await page.getByRole('navigation', { name: 'Side panel' }).getByRole('button', { name: 'Customers', exact: true }).click();
  await page.getByRole('button', { name: 'Name: Bob', exact: true }).waitFor();
}

const rowOf = (page, name) => page.locator('[data-grid-sheet] [role="row"]', { has: page.getByRole('button', { name: `Name: ${name}`, exact: true }) });

test(
  'a deletion that strands what another desk added since asks first, and an ordinary save asks nothing',
  { skip: missing ?? false, timeout: 120_000 },
  async () => {
    const { host, order, names } = await office();
    const clara = await signIn(three.desks[0], host, 'clara');
    const ben = await signIn(three.desks[1], host, 'ben');
    const dialog = clara.getByRole('dialog', { name: question });

    // Bob has no orders when Clara marks him; Ben places one for him before she saves.
    await rowOf(clara, 'Bob').getByRole('button', { name: 'Delete this record' }).click();
    await order(three.desks[1].bridge, 2, 'Cake');
    await clara.keyboard.press('Control+s');
    await dialog.waitFor();
    await dialog.getByText('Deleting Bob leaves 1 record in Orders that matches nothing.', { exact: true }).waitFor();
    await clara.screenshot({ path: join(shots, 'sharing-stranding-asked.png') });
    // Escape goes back: nothing is deleted, and a reload shows Bob still there.
    await clara.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    assert.deepEqual(await names(), ['Ann', 'Bob']);
    await clara.reload();
    await openCustomers(clara);

    // Marked again, and saved anyway.
    await rowOf(clara, 'Bob').getByRole('button', { name: 'Delete this record' }).click();
    await clara.keyboard.press('Control+s');
    await dialog.getByRole('button', { name: 'Save anyway' }).click();
    await clara.getByRole('button', { name: /^(Save changes|Saving…)$/ }).waitFor({ state: 'detached', timeout: 30_000 });
    assert.deepEqual(await names(), ['Ann']);

    // Ann's name changes while Ben places her another order: nothing is stranded, nothing is asked.
    await clara.getByRole('button', { name: 'Name: Ann', exact: true }).click();
    await clara.keyboard.press('Control+a');
    await clara.keyboard.type('Anna');
    await clara.keyboard.press('Enter');
    await order(three.desks[1].bridge, 1, 'Scones');
    await clara.keyboard.press('Control+s');
    await clara.getByRole('button', { name: /^(Save changes|Saving…)$/ }).waitFor({ state: 'detached', timeout: 30_000 });
    assert.equal(await dialog.count(), 0);
    assert.deepEqual(await names(), ['Anna']);
    await ben.getByRole('button', { name: 'Name: Anna', exact: true }).waitFor();
    await clara.close();
    await ben.close();
  },
);
