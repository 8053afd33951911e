// Numbering, a variable and macros through the real program: three unnumbered invoices get a counter
// "INV-" of 4 digits, the check says 3 wait from INV-0001, numbering numbers them and the grid shows
// INV-0003; a variable Discount is saved as `_var_discount`; a macro on F5 that clears the amount and
// saves is stored, one naming a missing field is refused; renaming the amount field carries the
// steps' formulas with it, and deleting the variable while a macro reads it is refused by that macro. From the
// page, a bill number is made to count from its starting value and a variable from the add-field form, which a
// form then shows.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { closeAll, startBrowser } from '../lib/browser.js';
import { createDatabaseOk, invokeBridge, startLoopbackBridge } from '../lib/loopback.js';
import { engineCall } from '../lib/customers.js';
import { servePageFolder } from '../lib/page-folder.js';
import { servesPage } from '../lib/server.js';

const missing = servesPage();
const shots = join(process.env.VELK_BUILD_DIR ?? tmpdir(), 'screenshots');

/** @type {Awaited<ReturnType<typeof startLoopbackBridge>> | undefined} */ let bridge;
/** @type {Awaited<ReturnType<typeof startBrowser>> | undefined} */ let browser;
let folder = '';

const engine = (command, args) => engineCall(bridge, command, args);
const refused = async (command, args) => {
  const answer = await invokeBridge(bridge, 'execute', { command: { command, args } });
  assert.notEqual(answer.status, 200, `${command} was not refused: ${JSON.stringify(answer.value)}`);
  return answer.value;
};

before(async () => {
  if (missing) return;
  mkdirSync(shots, { recursive: true });
  folder = await mkdtemp(join(tmpdir(), 'velk-numbering-'));
  bridge = await startLoopbackBridge();
  await createDatabaseOk(bridge, { path: join(folder, 'Office.vlk'), displayName: 'Office' });
  browser = await startBrowser();
  await servePageFolder(browser.context, bridge.origin);
});

after(() =>
  closeAll(
    browser,
    () => bridge?.stop(),
    () => folder && rm(folder, { recursive: true, force: true }),
  ),
);

test('invoices are numbered, a variable and macros are saved, and a rename and a delete keep the macros whole', { skip: missing ?? false }, async () => {
  // 1. Three invoices without numbers.
  const invoices = (
    await engine('create_table', {
      display_name: 'Invoices',
      fields: [
        { display_name: 'Number', field_type: { kind: 'text' } },
        { display_name: 'Amount', field_type: { kind: 'decimal', scale: 2 } },
      ],
    })
  ).data;
  const table = invoices.ident;
  const [number, amount] = invoices.fields.map((f) => f.ident);
  const edits = ['120.50', '80.00', '15.25'].map((a) => ({ edit: 'insert', values: { [amount]: { type: 'decimal', value: a } } }));
  assert.equal((await engine('commit_edit', { table, edits })).response, 'committed');

  // 2. The counter, its check, the numbering, and the grid showing the last number.
  const counts = { start: 1, step: 1, letters: 'INV-', digits: 4 };
  const check = await engine('check_numbering', { table, field: number, counts });
  assert.deepEqual(check.data, {
    next: { type: 'text', value: 'INV-0001' },
    empty: 3,
    last: { type: 'text', value: 'INV-0003' },
    repeats: 0,
  });
  await engine('set_field_default', { table, field: number, counts });
  const numbered = await engine('number_records', { table, field: number });
  assert.deepEqual(numbered.data, { count: 3, first: { type: 'text', value: 'INV-0001' }, last: { type: 'text', value: 'INV-0003' } });
  const rows = await engine('query_rows', { table, sort: [], offset: 0, limit: 50, find: null });
  assert.deepEqual(
    rows.data.rows.map((r) => r.values[0]?.value),
    ['INV-0001', 'INV-0002', 'INV-0003'],
  );
  const page = await browser.context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(bridge.url);
  const side = page.getByRole('navigation', { name: 'Side panel' });
  await side.getByRole('button', { name: 'Invoices' }).first().click();
  await page.locator('[data-grid-sheet]').getByText('INV-0003').waitFor();
  await page.close();
  assert.deepEqual(errors, []);

  // 3. A variable.
  const discount = await engine('save_variable', { table, name: 'Discount', field_type: { kind: 'decimal', scale: 2 }, starts: null });
  assert.equal(discount.data.ident, '_var_discount');

  // 4. A macro on F5 that clears the amount and saves, one that reads the variable, and one naming
  // a field the table does not have.
  const clear = await engine('save_macro', {
    table,
    macro: { name: 'Clear amount', key: 'F5', steps: [{ step: 'set_field', field: amount, formula: '0' }, { step: 'save_record' }] },
    rename_from: null,
  });
  assert.equal(clear.data.key, 'F5');
  await engine('save_macro', {
    table,
    macro: { name: 'Take discount', key: null, steps: [{ step: 'set_field', field: amount, formula: 'Amount - Discount' }] },
    rename_from: null,
  });
  const missingField = await refused('save_macro', {
    table,
    macro: { name: 'Broken', key: null, steps: [{ step: 'set_field', field: 'no_such_field', formula: '0' }] },
    rename_from: null,
  });
  assert.match(missingField.data.message, /'Broken' sets 'no_such_field', and there is no such field in 'Invoices'/);
  assert.deepEqual(
    (await engine('list_macros', { table })).data.map((s) => s.macro.name),
    ['Clear amount', 'Take discount'],
  );

  // 5. The rename carries into the step's formula; the variable in use is not deleted.
  await engine('rename_field', { table, field: amount, display_name: 'Total' });
  const stored = (await engine('list_macros', { table })).data.find((s) => s.macro.name === 'Take discount').macro;
  const inner = (step) => (step.step === 'only_if' && step.variable_step ? inner(step.variable_step) : step);
  assert.equal(inner(stored.steps[0]).formula, 'Total - Discount');
  const inUse = await refused('delete_variable', { table, ident: '_var_discount' });
  assert.equal(inUse.data.said.key, 'variable.inUse', JSON.stringify(inUse));
  assert.match(inUse.data.message, /the macro 'Take discount'/);
  assert.equal((await engine('list_variables', { table })).data.length, 1);
});

test('an invoice number is made to count and a variable is made from the page, and the variable is shown on a form', { skip: missing ?? false }, async () => {
  const bills = (
    await engine('create_table', {
      display_name: 'Bills',
      fields: [
        { display_name: 'Bill no', field_type: { kind: 'text', max_len: 8 } },
        { display_name: 'Amount', field_type: { kind: 'integer' } },
      ],
    })
  ).data;
  const table = bills.ident;
  const [number, amount] = bills.fields.map((f) => f.ident);
  const page = await browser.context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.setViewportSize({ width: 1100, height: 800 });
  await page.goto(bridge.url);
  const side = page.getByRole('navigation', { name: 'Side panel' });
  await side.getByRole('button', { name: 'Schema', exact: true }).click();
  await page.locator('[data-test="designer-tables"]').getByRole('button', { name: 'Bills', exact: true }).click();

  // The starting value's editor offers the next number, and the numbering editor shows the engine's check.
  await page.getByRole('button', { name: 'Starting value of Bill no' }).click();
  await page.locator('[data-test="starts-editor"]').getByRole('button', { name: 'The next number…' }).click();
  const numbering = page.locator('[data-test="numbering-editor"]');
  await numbering.getByLabel('Letters in front').fill('INV-');
  await numbering.getByLabel('Digits, with zeros in front').fill('7');
  await numbering.getByText("'Bill no' holds up to 8 characters, and its first number, INV-0000001, has more.").waitFor();
  await numbering.getByLabel('Digits, with zeros in front').fill('4');
  await numbering.getByText('The next new record gets INV-0001.').waitFor();
  await page.screenshot({ path: join(shots, 'numbering-from-starting-value.png') });
  await numbering.getByRole('button', { name: 'Save' }).click();
  await numbering.waitFor({ state: 'detached' });
  await page.getByText('numbered as records are saved').waitFor();
  const counted = (await engine('describe_table', { table })).data.fields.find((f) => f.ident === number);
  assert.deepEqual({ ...counted.counts, next: undefined }, { start: 1, step: 1, letters: 'INV-', digits: 4, next: undefined });
  assert.equal(counted.unique, true);
  const put = (n) => ({ edit: 'insert', values: { [amount]: { type: 'integer', value: n } } });
  await engine('commit_edit', { table, edits: [put(10), put(20)] });
  const rows = await engine('query_rows', { table, sort: [], offset: 0, limit: 50, find: null });
  assert.deepEqual(
    rows.data.rows.map((r) => r.values[rows.data.columns.indexOf(number)]?.value),
    ['INV-0001', 'INV-0002'],
  );

  // The add-field form set to a variable saves one.
  const adding = page.locator('form[aria-labelledby="add-field-heading"]');
  await adding.getByLabel('Field name').fill('Season');
  await adding.getByLabel('Holds', { exact: true }).selectOption('variable');
  await adding.locator('[data-test="add-variable-starts"]').fill('Spring');
  await adding.getByRole('button', { name: 'Add field' }).click();
  await adding.locator('[data-test="variable-made"]').waitFor();
  const made = (await engine('list_variables', { table })).data;
  assert.deepEqual(
    made.map((v) => [v.name, v.field_type.kind, v.starts]),
    [['Season', 'text', { type: 'text', value: 'Spring' }]],
  );
  assert.equal((await engine('describe_table', { table })).data.fields.length, 2, 'no field was added');
  // Its words say where it is kept, and Schema lists it under the table's fields.
  assert.match(await adding.locator('[data-test="variable-made"]').innerText(), /kept for this table/);
  await page.locator('[data-test="designer-variables"] li', { hasText: 'Season' }).waitFor();
  assert.match(await page.locator('[data-test="designer-variables"] li', { hasText: 'Season' }).innerText(), /Season · text/);

  // On a form: the variable from the palette, shown with its starting value beside the records.
  await side.getByRole('button', { name: 'Bills' }).first().click();
  await page.locator('#grid-title', { hasText: 'Bills' }).waitFor();
  await side.getByRole('button', { name: 'Design a form…' }).click();
  const designer = page.locator('[data-form-designer]');
  await designer.locator('[data-new-form-name]').fill('Bill');
  await designer.locator('[data-start-with-fields]').click();
  await designer.getByRole('button', { name: 'Add Season' }).click();
  await designer.locator('[data-save-form]').click();
  await designer.locator('[data-save-form]', { hasText: 'Saved' }).waitFor();
  await designer.locator('[data-use-form]').click();
  const laidOut = page.locator('[data-form-laid-out="Bill"]');
  await laidOut.getByRole('button', { name: 'Season: Spring' }).waitFor();
  await laidOut.getByRole('button', { name: 'Bill no: INV-0001' }).waitFor();
  await page.screenshot({ path: join(shots, 'variable-on-form.png') });
  await page.close();
  assert.deepEqual(errors, []);
});
