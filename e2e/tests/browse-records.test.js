// Records in the grid and one at a time, through the real loopback bridge: entering, sorting, editing,
// deleting and putting back, a field's history, another page's changes, and two pages saving one record.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { closeAll, startBrowser } from '../lib/browser.js';
import { engineCall } from '../lib/customers.js';
import { createDatabaseOk, startLoopbackBridge } from '../lib/loopback.js';
import { servesPage } from '../lib/server.js';
import { typeInto } from '../lib/cells.js';

const missing = servesPage();
const shots = join(process.env.VELK_BUILD_DIR ?? tmpdir(), 'screenshots');

/** @type {Awaited<ReturnType<typeof startLoopbackBridge>> | undefined} */ let bridge;
/** @type {Awaited<ReturnType<typeof startBrowser>> | undefined} */ let browser;
let folder = '';

const engine = (command, args) => engineCall(bridge, command, args);

const kinds = [
  ['Name', { kind: 'text' }],
  ['Notes', { kind: 'memo' }],
  ['Visits', { kind: 'integer' }],
  ['Weight', { kind: 'number' }],
  ['Price', { kind: 'decimal', scale: 2 }],
  ['Member', { kind: 'boolean' }],
  ['Joined', { kind: 'date' }],
  ['Opens', { kind: 'time' }],
  ['Seen', { kind: 'timestamp' }],
  ['Colour', { kind: 'text' }],
];

before(async () => {
  if (missing) return;
  mkdirSync(shots, { recursive: true });
  folder = await mkdtemp(join(tmpdir(), 'velk-browse-'));
  bridge = await startLoopbackBridge();
  await createDatabaseOk(bridge, { path: join(folder, 'Shop.vlk'), displayName: 'Shop' });
  const made = await engine('create_table', { display_name: 'People', fields: kinds.map(([display_name, field_type]) => ({ display_name, field_type })) });
  assert.equal(made.response, 'table', JSON.stringify(made));
  const colour = made.data.fields.find((f) => f.display_name === 'Colour').ident;
  const text = (value) => ({ type: 'text', value });
  await engine('set_field_rules', { table: made.data.ident, field: colour, rules: [{ rule: 'one_of', values: [text('Red'), text('Green'), text('Blue')] }] });
  browser = await startBrowser();
});

after(() =>
  closeAll(
    browser,
    () => bridge?.stop(),
    () => folder && rm(folder, { recursive: true, force: true }),
  ),
);

/** A page of the served program showing the People table in the grid. */
async function peoplePage(errors) {
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 720, height: 600 });
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(bridge.url);
  const side = page.getByRole('navigation', { name: 'Side panel' });
  await side.getByRole('button', { name: 'People', exact: true }).click();
  await page.getByRole('heading', { level: 1, name: 'People' }).waitFor();
  return page;
}

const saved = (page) => page.getByRole('button', { name: /^(Save changes|Saving…)$/ }).waitFor({ state: 'detached', timeout: 30_000 });

async function noOverflow(page, what) {
  const wide = await page.evaluate(() => document.documentElement.scrollWidth > window.innerWidth);
  assert.equal(wide, false, `${what} is wider than the window`);
}

test('records are entered in the grid and one at a time, sorted, changed, deleted and put back, with their history', { skip: missing ?? false }, async () => {
  const errors = [];
  const page = await peoplePage(errors);
  await page.getByRole('button', { name: 'New record' }).first().click();
  const draft = page.locator('[role="row"]', { hasText: 'New' }).last();
  await draft.locator('input[aria-label="Name"]').waitFor();
  for (const [field, text] of [
    ['Name', 'Zoe'],
    ['Visits', '42'],
    ['Weight', '3.5'],
    ['Price', '12.50'],
    ['Member', 'Yes'],
    ['Joined', '2024-03-01'],
    ['Opens', '09:15'],
    ['Seen', '2024-03-01 09:15'],
  ]) {
    await typeInto(draft, field, text);
  }
  await typeInto(draft, 'Notes', 'first line', 'Control+Enter');
  await draft.getByRole('button', { name: /^Colour:/ }).click();
  await page.getByRole('option', { name: 'Green' }).waitFor();
  await page.screenshot({ path: join(shots, 'browse-choices.png') });
  await page.getByRole('option', { name: 'Green' }).click();
  await page.screenshot({ path: join(shots, 'browse-grid-draft.png') });
  await page.keyboard.press('Control+s');
  await saved(page);
  await page.getByText('1 record', { exact: true }).waitFor();

  // One at a time: a second record typed into the form view.
  await page.locator('[data-shown-as]').selectOption('form');
  const form = page.locator('[data-form-view]');
  await form.locator('[data-form-position]', { hasText: 'Record 1 of 1' }).waitFor();
  assert.equal(await form.getByRole('button', { name: 'Name: Zoe' }).count(), 1);
  await page.getByRole('button', { name: 'New record' }).first().click();
  await form.locator('[data-form-position]', { hasText: 'New record 1 of 1' }).waitFor();
  await typeInto(form, 'Name', 'Adam');
  await typeInto(form, 'Visits', '7');
  await form.getByRole('button', { name: /^Joined:/ }).click();
  await form.getByRole('button', { name: 'Calendar for Joined (Alt+Down)' }).click();
  const calendar = page.getByRole('dialog', { name: 'Choose a date for Joined' });
  await calendar.waitFor();
  await page.screenshot({ path: join(shots, 'browse-calendar.png') });
  await calendar.getByRole('button', { name: 'Today' }).click();
  await calendar.getByRole('button', { name: 'OK' }).click();
  await page.locator('input[aria-label="Joined"]').press('Enter');
  await noOverflow(page, 'the form view');
  await page.screenshot({ path: join(shots, 'browse-form-draft.png'), fullPage: true });
  await page.getByRole('button', { name: 'Save changes' }).click();
  await saved(page);
  await form.locator('[data-form-position]', { hasText: /Record \d of 2/ }).waitFor();

  // The keys move between records, and the focus stays on the same field.
  await form.getByRole('button', { name: /^Visits:/ }).focus();
  const before = await form.locator('[data-form-position]').textContent();
  await page.keyboard.press(before.includes('Record 2') ? 'Control+ArrowUp' : 'Control+ArrowDown');
  await page.waitForFunction((was) => document.querySelector('[data-form-position]')?.textContent !== was, before);
  assert.equal(
    await page.evaluate(
      () =>
        document.activeElement?.closest('[data-form-field]')?.getAttribute('data-form-field') !== undefined &&
        document.activeElement?.getAttribute('aria-label')?.startsWith('Visits:'),
    ),
    true,
  );

  // Back to the grid, sorted by name.
  await page.locator('[data-shown-as]').selectOption('');
  const sheet = page.locator('[data-grid-sheet]');
  await sheet.getByRole('columnheader', { name: /^Name/ }).getByRole('button').first().click();
  const firstName = () =>
    sheet
      .locator('[role="row"][aria-rowindex="2"]')
      .getByRole('button', { name: /^Name:/ })
      .getAttribute('aria-label');
  await page.waitForFunction(() => document.querySelector('[role="columnheader"][aria-sort="ascending"]'));
  // The rows keep the page they show until the sorted one is read.
  await sheet.locator('[role="row"][aria-rowindex="2"]').getByRole('button', { name: 'Name: Adam' }).waitFor();
  assert.equal(await firstName(), 'Name: Adam');

  // A change, then its history.
  const adam = sheet.locator('[role="row"][aria-rowindex="2"]');
  await typeInto(adam, 'Visits', '8');
  await page.getByRole('button', { name: 'Save changes' }).click();
  await saved(page);
  await adam.getByRole('button', { name: 'History…' }).click();
  const history = page.locator('[data-history-panel]');
  await history.getByText(/changed Visits from 7 to 8, today/).waitFor();
  await history.getByText(/added this record, today/).waitFor();
  await page.screenshot({ path: join(shots, 'browse-history.png') });
  await history.getByRole('button', { name: 'Hide history' }).click();

  // Deleting and putting back.
  await adam.getByRole('button', { name: 'Delete this record' }).click();
  await page.getByRole('button', { name: 'Save changes' }).click();
  await saved(page);
  await page.getByText('1 record deleted.').waitFor();
  // Escape closes only the More menu opened meanwhile: the offer to put the record back stays.
  await page.getByRole('button', { name: /^More/ }).click();
  await page.getByRole('group', { name: 'More' }).waitFor();
  await page.keyboard.press('Escape');
  await page.getByRole('group', { name: 'More' }).waitFor({ state: 'detached' });
  assert.equal(await page.getByText('1 record deleted.').count(), 1);
  await page.getByRole('button', { name: 'Undo' }).click();
  await page.getByText('1 record put back.').waitFor();
  await page.getByText('2 records', { exact: true }).waitFor();
  await noOverflow(page, 'the grid');
  assert.deepEqual(errors, []);
  await page.close();
});

test('another page sees a change arrive, and two pages saving one record settle the conflict', { skip: missing ?? false }, async () => {
  const errors = [];
  const one = await peoplePage(errors);
  const two = await peoplePage(errors);
  const zoe = (page) => page.locator('[data-grid-sheet] [role="row"]', { has: page.getByRole('button', { name: /^Name: Zoe/ }) });
  await zoe(one).waitFor();
  await zoe(two).waitFor();
  // What happened before a page opened is not news to it.
  await one.waitForRequest((r) => /"catch_up","args":\{"seen":[1-9]/.test(r.postData() ?? ''), { timeout: 15_000 });
  await one.waitForLoadState('networkidle');
  assert.equal(await one.getByText(/deleted by somebody else/).count(), 0);

  // Page one saves; page two shows the new value without being asked to.
  await typeInto(zoe(one), 'Visits', '50');
  await one.getByRole('button', { name: 'Save changes' }).click();
  await saved(one);
  await zoe(two).getByRole('button', { name: 'Visits: 50' }).waitFor({ timeout: 20_000 });

  // While page one types, page two holds the record and says who is editing it.
  await typeInto(zoe(one), 'Price', '9.99');
  await two.getByText(/is editing record \d+\./).waitFor({ timeout: 20_000 });
  // One at a time, page two says so on the record itself, beside help on editing together.
  await two.locator('[data-shown-as]').selectOption('form');
  const form = two.locator('[data-form-view]');
  await form.locator('[data-form-position]', { hasText: /Record \d of 2/ }).waitFor();
  const name = form.locator('[data-form-field]').first();
  if (!/Zoe/.test((await name.textContent()) ?? '')) await form.getByRole('button', { name: 'Next' }).click();
  await name.filter({ hasText: 'Zoe' }).waitFor();
  const busy = form.getByRole('status').getByText(/is editing this record\./);
  await busy.waitFor();
  await busy.getByRole('button', { name: /^Help: / }).waitFor();
  for (const scheme of /** @type {const} */ (['light', 'dark'])) {
    await two.emulateMedia({ colorScheme: scheme });
    await two.screenshot({ path: join(shots, `form-busy-${scheme}-720x600.png`) });
  }
  await two.emulateMedia({ colorScheme: 'light' });
  await two.locator('[data-shown-as]').selectOption({ index: 0 });
  await two.locator('[data-grid-sheet]').waitFor();
  await one.getByRole('button', { name: 'Discard' }).click();
  await two.getByText(/is editing record \d+\./).waitFor({ state: 'detached', timeout: 20_000 });

  // Page two saves a change that page one has not heard of yet (its news is held back for the
  // moment), so page one's save of the same record is refused as stale and settled on the page.
  /** @type {(value?: unknown) => void} */
  let letNewsThrough = () => {};
  const newsHeld = new Promise((resolve) => (letNewsThrough = resolve));
  await one.route('**/invoke/execute', async (route) => {
    if ((route.request().postData() ?? '').includes('"catch_up"')) await newsHeld;
    await route.continue();
  });
  await typeInto(zoe(two), 'Weight', '5');
  await two.getByRole('button', { name: 'Save changes' }).click();
  await saved(two);
  await typeInto(zoe(one), 'Weight', '4');
  await one.getByRole('button', { name: 'Save changes' }).click();
  await one.getByText(/1 record was changed by someone else/).waitFor();
  await one.getByRole('columnheader', { name: 'What it says now' }).waitFor();
  await one.screenshot({ path: join(shots, 'browse-conflict.png') });
  letNewsThrough();
  await one.getByRole('button', { name: 'Keep mine' }).click();
  await one.getByRole('button', { name: 'Save changes' }).click();
  await saved(one);
  await zoe(two).getByRole('button', { name: 'Weight: 4' }).waitFor({ timeout: 20_000 });
  assert.deepEqual(errors, []);
});

test(
  'the More menu gives the focus back to its button on Esc, and a double-click on a column edge fits what the column shows',
  { skip: missing ?? false },
  async () => {
    const errors = [];
    const page = await peoplePage(errors);
    const more = page.getByRole('button', { name: /^More/ });
    await more.click();
    const menu = page.getByRole('group', { name: 'More' });
    await menu.getByRole('button', { name: 'Copy link to this table' }).waitFor();
    await page.screenshot({ path: join(shots, 'browse-more-menu.png') });
    await page.keyboard.press('Escape');
    await menu.waitFor({ state: 'detached' });
    assert.equal(await more.evaluate((el) => el === document.activeElement), true);

    const sheet = page.locator('[data-grid-sheet]');
    await sheet
      .getByRole('button', { name: /^Name:/ })
      .first()
      .waitFor();
    await sheet.getByRole('columnheader', { name: /^Name/ }).locator('span[title^="Drag to change"]').dblclick();
    // Once fitted, no name in the column is cut off, and the heading's own text is not either.
    await page.waitForFunction(() => {
      const cells = [...document.querySelectorAll('[data-grid-sheet] [role="row"] button[aria-label^="Name:"]')];
      return cells.length > 0 && cells.every((el) => el.scrollWidth <= el.clientWidth);
    });
    const heading = sheet.getByRole('columnheader', { name: /^Name/ }).locator('span.truncate');
    assert.equal(await heading.evaluate((el) => el.scrollWidth <= el.clientWidth), true);
    await page.close();
    assert.deepEqual(errors, []);
  },
);
