// The schema designer through the real loopback bridge: designs a table with a field of every type
// on the real back end, changes a type after reading its preview, adds a rule and a worked-out
// field with checked formulas, and reads what goes with a field before deleting it. Skipped until
// the program serves the page.
import assert from 'node:assert/strict';
import { tmpdir } from 'node:os';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, afterEach, before, test } from 'node:test';
import { closeAll, startBrowser } from '../lib/browser.js';
import { startLoopbackBridge } from '../lib/loopback.js';
import { servesPage } from '../lib/server.js';

const missing = servesPage();

/** @type {Awaited<ReturnType<typeof startLoopbackBridge>> | undefined} */ let server;
/** @type {Awaited<ReturnType<typeof startBrowser>> | undefined} */ let browser;
let address = '';
const shots = join(process.env.VELK_BUILD_DIR ?? tmpdir(), 'screenshots');
mkdirSync(shots, { recursive: true });

/** Sends one engine command through the page's own bridge, as the page itself would. */
async function execute(page, command, args) {
  return page.evaluate(
    async ([command, args]) => {
      const token = new URLSearchParams(location.search).get('token');
      const res = await fetch('/invoke/execute', {
        method: 'POST',
        headers: { authorization: `Bearer ${token}` },
        body: JSON.stringify({ command: { command, args } }),
      });
      return res.json();
    },
    [command, args],
  );
}

/** Opens the designer on the table named. */
async function openDesigner(page, table) {
  await page.setViewportSize({ width: 720, height: 600 });
  await page.goto(address);
  const side = page.getByRole('navigation', { name: 'Side panel' });
  await side.waitFor();
  await side.getByRole('button', { name: 'Schema', exact: true }).click();
  await page.getByRole('heading', { level: 1, name: 'Schema' }).waitFor();
  await page.locator('[data-test="designer-tables"]').getByRole('button', { name: table, exact: true }).click();
  await page.locator('[data-test="designer-table"]', { hasText: table }).waitFor();
}

const idle = (page) => page.waitForFunction(() => !document.querySelector('[aria-busy="true"]'));
const fitsWidth = (page) => page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth);

before(async () => {
  if (missing) return;
  server = await startLoopbackBridge();
  address = server.url;
  browser = await startBrowser();
});

// Each page keeps connections to the back end open; closing them after each test keeps the browser
// under its limit of connections to one address.
afterEach(async () => {
  for (const page of browser?.context.pages() ?? []) await page.close();
});

after(() => closeAll(browser, () => server?.stop()));

test('the schema designer makes a table with a field of every type', { skip: missing ?? false }, async () => {
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 720, height: 600 });
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(address);
  const side = page.getByRole('navigation', { name: 'Side panel' });
  await side.waitFor();
  await side.getByRole('button', { name: 'Schema', exact: true }).click();
  await page.getByRole('heading', { level: 1, name: 'Schema' }).waitFor();
  if (!(await page.getByLabel('Table name', { exact: true }).isVisible())) await page.getByRole('button', { name: 'New table' }).last().click();
  await page.getByLabel('Table name', { exact: true }).fill('Everything');
  const kinds = [
    ['Text', 'text'],
    ['Long text', 'memo'],
    ['Whole number', 'integer'],
    ['Decimal', 'decimal'],
    ['Currency', 'currency'],
    ['Number', 'number'],
    ['Yes or no', 'boolean'],
    ['Date', 'date'],
    ['Time', 'time'],
    ['Date and time', 'timestamp'],
  ];
  for (let i = 0; i < kinds.length; i++) {
    if (i > 0) await page.getByRole('button', { name: 'Another field' }).click();
    await page.getByLabel(`Name of field ${i + 1}`).fill(kinds[i][0]);
    await page.getByLabel(`What field ${i + 1} holds`).selectOption(kinds[i][1]);
  }
  assert.equal(await fitsWidth(page), true);
  await page.screenshot({ path: join(shots, 'schema-new-table.png'), fullPage: true });
  await page.getByRole('button', { name: 'Create table' }).click();
  await page.locator('[data-test="designer-table"]', { hasText: 'Everything' }).waitFor();
  const fields = page.locator('[data-test="designer-fields"] tbody tr');
  assert.equal(await fields.count(), kinds.length);
  await page.getByLabel('Yes or no takes no duplicates').waitFor();
  await page.getByLabel('Text is required', { exact: true }).check();
  await page.waitForFunction(() => !document.querySelector('[aria-busy="true"]'));
  assert.equal(await page.getByLabel('Text is required', { exact: true }).isChecked(), true);
  await page.locator('[data-test="add-field-name"]').fill('Notes');
  await page.getByRole('button', { name: 'Add field' }).last().click();
  await page.waitForFunction(() => document.querySelectorAll('[data-test="designer-fields"] tbody tr').length === 11);
  assert.equal(await page.locator('[data-test="designer-failure"]').count(), 0);
  const wide = await page.evaluate(() => document.documentElement.scrollWidth > window.innerWidth);
  assert.equal(wide, false);
  // The field list fits as well, so each row's delete button is in sight without scrolling sideways.
  const listFits = await page.evaluate(() => {
    const box = document.querySelector('[data-test="designer-fields"]')?.parentElement;
    return box ? box.scrollWidth <= box.clientWidth : false;
  });
  assert.equal(listFits, true);
  await page.screenshot({ path: join(shots, 'schema-designer.png'), fullPage: true });
  assert.deepEqual(errors, []);
});

test('a type change shows what it would do before it is made', { skip: missing ?? false }, async () => {
  const page = await browser.context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await openDesigner(page, 'Everything');
  const described = await execute(page, 'describe_table', { table: 'everything' });
  const textField = described.data.fields.find((f) => f.display_name === 'Text').ident;
  const put = (value) => ({ edit: 'insert', values: { [textField]: { type: 'text', value } } });
  const committed = await execute(page, 'commit_edit', { table: described.data.ident, edits: [put('12'), put('abc'), put('7')] });
  assert.equal(committed.response, 'committed');

  await page.getByRole('button', { name: 'Type of Text' }).click();
  const editor = page.getByRole('dialog', { name: 'What Text holds' });
  await editor.waitFor();
  await editor.getByLabel('Holds', { exact: true }).selectOption('integer');
  const preview = editor.locator('[data-test="type-preview"]');
  // Text is required, so a value that cannot be held blocks the change.
  await preview.locator('[data-test="type-preview-blocked"]', { hasText: 'the field is required' }).waitFor();
  assert.equal(await editor.getByRole('button', { name: 'Change', exact: true }).isDisabled(), true);
  await editor.getByRole('button', { name: 'Cancel' }).click();
  await page.getByLabel('Text is required', { exact: true }).uncheck();
  await idle(page);
  await page.getByRole('button', { name: 'Type of Text' }).click();
  await editor.getByLabel('Holds', { exact: true }).selectOption('integer');
  await preview.getByText('2 of 3 values are kept as whole numbers; 1 cannot be held and would be lost.').waitFor();
  assert.equal(await editor.getByRole('button', { name: 'Change', exact: true }).isEnabled(), true);
  // Keeping the values is the default where going ahead loses some: Cancel is the button offered, Change is not.
  assert.match((await editor.getByRole('button', { name: 'Cancel' }).getAttribute('class')) ?? '', /btn-primary/);
  assert.doesNotMatch((await editor.getByRole('button', { name: 'Change', exact: true }).getAttribute('class')) ?? '', /btn-primary/);
  assert.equal(await fitsWidth(page), true);
  await page.screenshot({ path: join(shots, 'schema-type-preview.png') });
  // Keyboard only: the dialog keeps the focus inside and Escape closes it without a change.
  for (let i = 0; i < 8; i++) await page.keyboard.press('Tab');
  assert.equal(await editor.evaluate((box) => box.contains(document.activeElement)), true);
  await page.keyboard.press('Escape');
  await editor.waitFor({ state: 'detached' });

  await page.getByRole('button', { name: 'Type of Text' }).click();
  await editor.getByLabel('Holds', { exact: true }).selectOption('memo');
  await preview.getByText('All 3 values are kept.').waitFor();
  assert.match((await editor.getByRole('button', { name: 'Change', exact: true }).getAttribute('class')) ?? '', /btn-primary/);
  await editor.getByRole('button', { name: 'Change', exact: true }).click();
  await editor.waitFor({ state: 'detached' });
  await idle(page);
  const row = page.locator('[data-test="designer-fields"] tbody tr', { hasText: 'Text' }).first();
  assert.match(await row.innerText(), /long text/i);
  assert.equal(await page.locator('[data-test="designer-failure"]').count(), 0);
  assert.deepEqual(errors, []);
});

test('a rule and a worked-out field take formulas that are checked as they are typed', { skip: missing ?? false }, async () => {
  const page = await browser.context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await openDesigner(page, 'Everything');

  await page.getByRole('button', { name: 'Rules of Whole number' }).click();
  const rules = page.getByRole('dialog', { name: 'Rules of Whole number' });
  await rules.getByRole('button', { name: 'Add a range' }).click();
  await rules.getByLabel('From', { exact: true }).fill('1');
  await rules.getByLabel('To', { exact: true }).fill('100');
  await rules.getByRole('button', { name: 'Add a formula' }).click();
  const ruleFormula = rules.locator('[data-test="rule-formula"]');
  await ruleFormula.fill('[Whole number] >');
  await rules.locator('[data-test="rule-formula-note"]').filter({ hasNotText: /^$/ }).waitFor();
  assert.doesNotMatch(await rules.locator('[data-test="rule-formula-note"]').innerText(), /works/);
  await ruleFormula.fill('[Whole number] <> 13');
  await rules.locator('[data-test="rule-formula-note"]', { hasText: 'The formula works' }).waitFor();
  await page.screenshot({ path: join(shots, 'schema-rules.png') });
  assert.equal(await fitsWidth(page), true);
  await rules.getByRole('button', { name: 'Save' }).click();
  await rules.waitFor({ state: 'detached' });
  const row = page.locator('[data-test="designer-fields"] tbody tr', { hasText: 'Whole number' }).first();
  await row.getByText('has to be between 1 and 100').waitFor();
  await row.getByText('has to satisfy [Whole number] <> 13').waitFor();

  await page.locator('[data-test="add-field-name"]').fill('Double');
  await page.getByLabel('Calculated', { exact: true }).check();
  const formula = page.locator('[data-test="add-field-formula"]');
  await formula.fill('[No such field] * 2');
  await page.locator('[data-test="add-field-formula-note"]', { hasText: 'No such field' }).waitFor();
  await formula.fill('[Whole number] * 2');
  await page.locator('[data-test="add-field-formula-note"]', { hasText: 'The formula works' }).waitFor();
  await page.getByRole('button', { name: 'Add field' }).last().click();
  await page.locator('[data-test="designer-fields"] tbody tr', { hasText: 'Double' }).waitFor();
  await idle(page);
  assert.equal(await page.locator('[data-test="designer-failure"]').count(), 0);
  await page.screenshot({ path: join(shots, 'schema-formula-field.png'), fullPage: true });

  // A typed field turned into a worked-out one: the formula is checked, then the change previewed.
  await page.getByRole('button', { name: 'Type of Number' }).click();
  const editor = page.getByRole('dialog', { name: 'What Number holds' });
  await editor.getByLabel('Calculated', { exact: true }).check();
  await editor.locator('[data-test="type-editor-formula"]').fill('[Whole number] * 3');
  await editor.locator('[data-test="type-editor-note"]', { hasText: 'The formula works' }).waitFor();
  await editor.locator('[data-test="type-preview"]', { hasText: 'Every record already holds what the formula works out.' }).waitFor();
  await editor.getByText('what was typed into it is replaced by what the formula works out').waitFor();
  await page.screenshot({ path: join(shots, 'schema-make-calculated.png') });
  await editor.getByRole('button', { name: 'Change', exact: true }).click();
  await editor.waitFor({ state: 'detached' });
  const numberRow = page.locator('[data-test="designer-fields"] tbody tr').filter({ has: page.getByRole('button', { name: 'Type of Number' }) });
  await numberRow.getByText('calculated whole numbers').waitFor();
  assert.deepEqual(errors, []);
});

test('deleting a field first shows what reads it', { skip: missing ?? false }, async () => {
  const page = await browser.context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await openDesigner(page, 'Everything');
  await page.getByRole('button', { name: 'Delete Whole number' }).click();
  const confirm = page.getByRole('dialog', { name: 'Delete the field Whole number and what it holds?' });
  await confirm.waitFor();
  await confirm.getByText(/^Worked out from it, and deleted with it: .*Double/).waitFor();
  assert.equal(await fitsWidth(page), true);
  await page.screenshot({ path: join(shots, 'schema-delete-usage.png') });
  await confirm.getByRole('button', { name: 'Cancel' }).click();
  await confirm.waitFor({ state: 'detached' });

  await page.getByRole('button', { name: 'Delete Notes' }).click();
  await confirm
    .or(page.getByRole('dialog', { name: 'Delete the field Notes and what it holds?' }))
    .first()
    .waitFor();
  await page.getByText('Nothing else in the database reads this field.').waitFor();
  await page.getByRole('dialog').getByRole('button', { name: 'Delete', exact: true }).click();
  await page.waitForFunction(() => ![...document.querySelectorAll('[data-test="designer-fields"] tbody tr')].some((r) => r.textContent?.includes('Notes')));
  assert.deepEqual(errors, []);
});

test('a starting value, a rule against repeats together and a folder are set from the designer', { skip: missing ?? false }, async () => {
  const page = await browser.context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await openDesigner(page, 'Everything');

  const opener = page.getByRole('button', { name: 'Starting value of Date', exact: true });
  await opener.click();
  const starts = page.getByRole('dialog', { name: 'Starting value of Date' });
  // A date is typed and shown in the form of every other date box (this browser's is month first), not the
  // browser's own date picker's.
  const box = starts.getByLabel('Starting value');
  assert.equal(await box.getAttribute('type'), null);
  await box.fill('3/11/2026');
  await starts.getByRole('button', { name: 'Save' }).click();
  await starts.waitFor({ state: 'detached' });
  await page
    .locator('[data-test="designer-fields"] tbody tr', { hasText: 'Date' })
    .first()
    .getByText(/starts as/)
    .waitFor();
  await opener.click();
  assert.equal(await box.inputValue(), '03/11/2026');
  await starts.getByLabel('starts as today').check();
  await starts.getByRole('button', { name: 'Save' }).click();
  await starts.waitFor({ state: 'detached' });
  const row = page.locator('[data-test="designer-fields"] tbody tr', { hasText: 'Date' }).first();
  await row.getByText('starts as today').waitFor();

  const together = page.locator('[data-test="designer-together"]');
  await together.getByRole('button', { name: 'Add a rule against repeats' }).click();
  await together.getByLabel('Time', { exact: true }).check();
  assert.equal(await together.getByRole('button', { name: 'Save' }).isDisabled(), true);
  // The records already put in differ in Text, so the two may not repeat together from now on.
  await together.getByLabel('Text', { exact: true }).check();
  await together.getByRole('button', { name: 'Save' }).click();
  await together.getByText('Time and Text may not repeat together').waitFor();
  await together.getByRole('button', { name: 'Remove' }).click();
  await together.getByText('No fields have to be different together.').waitFor();

  await page.getByRole('button', { name: 'Rules of Long text' }).click();
  const rules = page.getByRole('dialog', { name: 'Rules of Long text' });
  await rules.getByRole('button', { name: 'Add a list' }).click();
  await rules.getByLabel('A list kept in a table').check();
  await rules.getByLabel('Values of').selectOption({ label: 'Text' });
  await rules.getByLabel('Only values on the list').check();
  await page.screenshot({ path: join(shots, 'schema-list-source.png') });
  await rules.getByRole('button', { name: 'Save' }).click();
  await rules.waitFor({ state: 'detached' });
  const longRow = page.locator('[data-test="designer-fields"] tbody tr').filter({ has: page.getByRole('button', { name: 'Rules of Long text' }) });
  await longRow.getByText('has to be one of the values listed in Everything').waitFor();

  await page.getByLabel('Folder', { exact: true }).selectOption({ label: 'New folder…' });
  await page.getByLabel('Name of the new folder').fill('Office');
  await page.keyboard.press('Enter');
  await page.getByLabel('Folder', { exact: true }).waitFor();
  await idle(page);
  assert.equal(await page.getByLabel('Folder', { exact: true }).inputValue(), 'Office');
  assert.equal(await page.locator('[data-test="designer-failure"]').count(), 0);
  assert.equal(await fitsWidth(page), true);
  assert.deepEqual(errors, []);
});

test("a field's list is edited from the list under a grid cell, and a blank list takes it off", { skip: missing ?? false }, async () => {
  const page = await browser.context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await openDesigner(page, 'Everything');
  const described = await execute(page, 'describe_table', { table: 'everything' });
  const text = described.data.fields.find((f) => f.display_name === 'Text');
  const values = ['12', 'abc', '7'].map((value) => ({ type: 'text', value }));
  const listed = await execute(page, 'set_field_rules', { table: described.data.ident, field: text.ident, rules: [{ rule: 'one_of', values }] });
  assert.equal(listed.response, 'table');

  const side = page.getByRole('navigation', { name: 'Side panel' });
  await side.getByRole('button', { name: 'Everything', exact: true }).click();
  await page.getByRole('heading', { level: 1, name: 'Everything' }).waitFor();
  // The rule reaches this page as news too, and the grid reads the table again when it comes: a click that lands
  // while that reading refills the row has its list closed with the refill, so it is tried again.
  for (let tries = 0; ; tries++) {
    await page
      .getByRole('button', { name: /^Text: abc/ })
      .first()
      .click();
    try {
      await page.getByRole('option', { name: '7' }).waitFor({ timeout: 2_000 });
      break;
    } catch (failure) {
      if (tries === 5) throw failure;
      await page.keyboard.press('Escape');
    }
  }
  await page.screenshot({ path: join(shots, 'field-list-from-cell.png') });
  await page.locator('[data-test="edit-field-list"]').click();
  const dialog = page.getByRole('dialog', { name: 'The list of Text' });
  await dialog.waitFor();
  const lines = dialog.getByLabel('Allowed values, one on each line');
  // The first control, the chosen one of the two sources, takes the focus.
  assert.equal(await dialog.getByLabel('Typed values').evaluate((box) => box === document.activeElement), true);
  assert.equal(await lines.inputValue(), '12\nabc\n7');
  await lines.fill('12\nabc\n7\nL');
  for (const colorScheme of /** @type {const} */ (['light', 'dark'])) {
    await page.emulateMedia({ colorScheme });
    assert.equal(await fitsWidth(page), true);
    await page.screenshot({ path: join(shots, `field-list-dialog-${colorScheme}.png`) });
  }
  await page.emulateMedia({ colorScheme: 'light' });
  // Tab goes round the dialog's own controls only.
  for (let i = 0; i < 7; i++) await page.keyboard.press('Tab');
  assert.equal(await dialog.evaluate((box) => box.contains(document.activeElement)), true);
  await dialog.getByRole('button', { name: 'Save' }).click();
  await dialog.waitFor({ state: 'detached' });
  const after = await execute(page, 'describe_table', { table: 'everything' });
  assert.deepEqual(
    after.data.fields.find((f) => f.ident === text.ident).rules.map((r) => r.values.map((v) => v.value)),
    [['12', 'abc', '7', 'L']],
  );

  await page
    .getByRole('button', { name: /^Text: abc/ })
    .first()
    .click();
  await page.locator('[data-test="edit-field-list"]').click();
  await dialog.waitFor();
  await dialog.getByLabel('Allowed values, one on each line').fill('\n  \n');
  await dialog.getByRole('button', { name: 'Save' }).click();
  await dialog.waitFor({ state: 'detached' });
  const cleared = await execute(page, 'describe_table', { table: 'everything' });
  assert.deepEqual(cleared.data.fields.find((f) => f.ident === text.ident).rules ?? [], []);
  assert.deepEqual(errors, []);
});

test('the type picker shows the look of numbers and dates with an example, light and dark', { skip: missing ?? false }, async () => {
  const page = await browser.context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await openDesigner(page, 'Everything');
  await page.getByRole('button', { name: 'Type of Date', exact: true }).click();
  const editor = page.getByRole('dialog', { name: 'What Date holds' });
  await editor.getByLabel('Dates show').selectOption('year');
  await editor.locator('[data-test="type-look-example"]', { hasText: String(new Date().getFullYear()) }).waitFor();
  await editor.getByText('Days of the calendar, such as birthdays or due dates.').waitFor();
  for (const colorScheme of /** @type {const} */ (['light', 'dark'])) {
    await page.emulateMedia({ colorScheme });
    assert.equal(await fitsWidth(page), true);
    await page.screenshot({ path: join(shots, `type-picker-date-${colorScheme}.png`) });
  }
  await page.emulateMedia({ colorScheme: 'light' });
  await editor.getByRole('button', { name: 'Change', exact: true }).click();
  await editor.waitFor({ state: 'detached' });
  const described = await execute(page, 'describe_table', { table: 'everything' });
  assert.deepEqual(described.data.fields.find((f) => f.display_name === 'Date').shown, { date: 'year' });

  await page.getByRole('button', { name: 'Type of Decimal', exact: true }).click();
  const decimal = page.getByRole('dialog', { name: 'What Decimal holds' });
  await decimal.getByLabel('Thousands separator').uncheck();
  await decimal.locator('[data-test="type-look-example"]', { hasText: /2026\.00/ }).waitFor();
  await decimal.getByLabel('Holds', { exact: true }).selectOption('currency');
  await decimal.getByText(/Shown as/).waitFor();
  await page.screenshot({ path: join(shots, 'type-picker-currency.png') });
  await decimal.getByRole('button', { name: 'Cancel' }).click();
  assert.deepEqual(errors, []);
});

test(
  'a table and a field are renamed, a new field starts as now, a refusal shows at its field and a counter opens its numbering',
  { skip: missing ?? false },
  async () => {
    const page = await browser.context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    await openDesigner(page, 'Everything');
    const described = (await execute(page, 'describe_table', { table: 'everything' })).data;
    const identOf = (name) => described.fields.find((f) => f.display_name === name).ident;
    // Two records alike in Time, so that field cannot take "no duplicates"; Whole number counts.
    const put = { edit: 'insert', values: { [identOf('Time')]: { type: 'time', value: '09:00:00' } } };
    assert.equal((await execute(page, 'commit_edit', { table: described.ident, edits: [put, put] })).response, 'committed');
    const counted = await execute(page, 'set_field_default', {
      table: described.ident,
      field: identOf('Whole number'),
      default_value: null,
      counts: { start: 1, step: 1 },
    });
    assert.equal(counted.response, 'table');
    await openDesigner(page, 'Everything');

    await page.getByRole('button', { name: 'Rename the table Everything' }).click();
    await page.getByLabel('New name of the table').fill('Things');
    await page.screenshot({ path: join(shots, 'schema-rename-table.png') });
    await page.keyboard.press('Enter');
    await page.locator('[data-test="designer-table"]', { hasText: 'Things' }).waitFor();
    await page.locator('[data-test="designer-tables"]').getByRole('button', { name: 'Things', exact: true }).waitFor();

    await page.getByRole('button', { name: 'Rename Time', exact: true }).click();
    await page.getByLabel('New name of Time').fill('Clock');
    assert.equal(await fitsWidth(page), true);
    await page.screenshot({ path: join(shots, 'schema-rename-field.png') });
    await page.keyboard.press('Enter');
    await page.getByLabel('Clock takes no duplicates').waitFor();
    await idle(page);

    // A refused "no duplicates" is told at the field, and its box goes back.
    await page.getByLabel('Clock takes no duplicates').click();
    const clockRow = page.locator('[data-test="designer-fields"] tbody tr').filter({ has: page.getByLabel('Clock takes no duplicates') });
    await clockRow.locator('xpath=following-sibling::tr[1]').locator('[data-test="designer-field-failure"]', { hasText: 'Clock' }).waitFor();
    assert.equal(await page.locator('[data-test="designer-failure"]').count(), 0);
    assert.equal(await page.getByLabel('Clock takes no duplicates').isChecked(), false);
    assert.equal(await fitsWidth(page), true);
    await page.screenshot({ path: join(shots, 'schema-field-failure.png') });

    await page.locator('[data-test="add-field-name"]').fill('Stamped');
    await page.locator('form[aria-labelledby="add-field-heading"]').getByLabel('Holds', { exact: true }).selectOption('timestamp');
    await page.getByLabel('starts as now').check();
    assert.equal(await page.locator('form[aria-labelledby="add-field-heading"]').getByLabel('Starting value', { exact: true }).count(), 0);
    await page.locator('form[aria-labelledby="add-field-heading"]').screenshot({ path: join(shots, 'schema-add-starts-now.png') });
    await page.getByRole('button', { name: 'Add field' }).last().click();
    const stamped = page.locator('[data-test="designer-fields"] tbody tr').filter({ has: page.getByRole('button', { name: 'Rename Stamped', exact: true }) });
    await stamped.getByText('starts as now').waitFor();

    // The look chosen for a new field follows it once the field is made.
    const addForm = page.locator('form[aria-labelledby="add-field-heading"]');
    await page.locator('[data-test="add-field-name"]').fill('Count');
    await addForm.getByLabel('Holds', { exact: true }).selectOption('integer');
    await addForm.getByLabel('Thousands separator').uncheck();
    await addForm.screenshot({ path: join(shots, 'schema-add-look.png') });
    await page.getByRole('button', { name: 'Add field' }).last().click();
    await page.getByRole('button', { name: 'Rename Count', exact: true }).waitFor();
    await idle(page);
    const withCount = (await execute(page, 'describe_table', { table: described.ident })).data;
    assert.deepEqual(withCount.fields.find((f) => f.display_name === 'Count').shown, { separator: false });

    const wholeRow = page
      .locator('[data-test="designer-fields"] tbody tr')
      .filter({ has: page.getByRole('button', { name: 'Rename Whole number', exact: true }) });
    await wholeRow.getByText('numbered as records are saved').waitFor();
    await page.getByRole('button', { name: 'Starting value of Whole number', exact: true }).click();
    const numbering = page.getByRole('dialog', { name: 'Numbering of Whole number' });
    await numbering.getByLabel('Count up by').fill('0');
    await numbering.getByRole('button', { name: 'Save' }).click();
    await numbering.getByText('Count up by has to be a whole number from 1 to 1,000,000.').waitFor();
    await numbering.getByLabel('Start at').fill('100');
    await numbering.getByLabel('Count up by').fill('10');
    assert.equal(await fitsWidth(page), true);
    await page.screenshot({ path: join(shots, 'schema-numbering.png') });
    await page.emulateMedia({ colorScheme: 'dark' });
    await page.screenshot({ path: join(shots, 'schema-numbering-dark.png') });
    await page.emulateMedia({ colorScheme: 'light' });
    await numbering.getByRole('button', { name: 'Save' }).click();
    await numbering.waitFor({ state: 'detached' });
    const after = (await execute(page, 'describe_table', { table: described.ident })).data;
    assert.deepEqual(
      {
        start: after.fields.find((f) => f.display_name === 'Whole number').counts.start,
        step: after.fields.find((f) => f.display_name === 'Whole number').counts.step,
      },
      { start: 100, step: 10 },
    );
    assert.equal(after.display_name, 'Things');
    assert.equal(await page.locator('[data-test="designer-failure"]').count(), 0);
    await page.emulateMedia({ colorScheme: 'dark' });
    await page.screenshot({ path: join(shots, 'schema-designer-dark.png'), fullPage: true });
    assert.deepEqual(errors, []);
  },
);

// Last in the file: the table it makes would be the first one offered to the tests before it.
test("Enter in the new table's boxes moves on to the next field, and only Create table makes the table", { skip: missing ?? false }, async () => {
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 1100, height: 700 });
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(address);
  const side = page.getByRole('navigation', { name: 'Side panel' });
  await side.getByRole('button', { name: 'Schema', exact: true }).click();
  await page.getByRole('heading', { level: 1, name: 'Schema' }).waitFor();
  if (!(await page.getByLabel('Table name', { exact: true }).isVisible())) await page.getByRole('button', { name: 'New table' }).last().click();
  const focused = () =>
    page.evaluate(() => document.activeElement?.getAttribute('aria-label') ?? document.activeElement?.closest('label')?.textContent?.trim());
  await page.getByLabel('Table name', { exact: true }).click();
  await page.keyboard.type('Deliveries');
  await page.keyboard.press('Enter');
  assert.equal(await focused(), 'Name of field 1');
  await page.keyboard.type('Item');
  await page.keyboard.press('Enter');
  assert.equal(await focused(), 'Name of field 2');
  await page.keyboard.type('Driver');
  await page.getByLabel('Longest').last().click();
  await page.keyboard.type('40');
  await page.keyboard.press('Enter');
  assert.equal(await page.locator('[data-test="designer-table"]', { hasText: 'Deliveries' }).count(), 0);
  assert.equal(await page.getByLabel('Table name', { exact: true }).inputValue(), 'Deliveries');
  await page.getByRole('button', { name: 'Create table' }).focus();
  await page.keyboard.press('Enter');
  await page.locator('[data-test="designer-table"]', { hasText: 'Deliveries' }).waitFor();
  assert.equal(await page.locator('[data-test="designer-fields"] tbody tr').count(), 2);
  assert.deepEqual(errors, []);
  await page.close();
});
