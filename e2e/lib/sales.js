// The Sales table the report tests and benches read: made through the engine, and the report screen
// opened on a table with a new list started, as a person does it from the side panel.
import assert from 'node:assert/strict';

/** @typedef {(command: string, args: unknown) => Promise<any>} Engine */

const text = (value) => ({ type: 'text', value });
const money = (value) => ({ type: 'decimal', value });

/**
 * Makes the Sales table with the fields given as [name, field type].
 * @param {Engine} engine
 * @param {[string, object][]} fields
 * @returns {Promise<{ sales: any, idents: string[] }>} the table made and its fields' idents, in order
 */
export async function salesTable(engine, fields) {
  const answer = await engine('create_table', {
    display_name: 'Sales',
    fields: fields.map(([display_name, field_type]) => ({ display_name, field_type })),
  });
  assert.equal(answer.response, 'table', JSON.stringify(answer));
  return { sales: answer.data, idents: answer.data.fields.map((/** @type {any} */ f) => f.ident) };
}

/**
 * Makes Sales with Region, Customer and Amount, holding the rows given as [region, customer, amount].
 * @param {Engine} engine
 * @param {[string, string, string][]} rows
 */
export async function regionSales(engine, rows) {
  const { sales, idents } = await salesTable(engine, [
    ['Region', { kind: 'text' }],
    ['Customer', { kind: 'text' }],
    ['Amount', { kind: 'decimal', scale: 2 }],
  ]);
  const [region, customer, amount] = idents;
  const edits = rows.map(([r, c, a]) => ({ edit: 'insert', values: { [region]: text(r), [customer]: text(c), [amount]: money(a) } }));
  assert.equal((await engine('commit_edit', { table: sales.ident, edits })).response, 'committed');
  return { sales, idents };
}

/**
 * Opens `table` from the side panel, then the reports screen, and starts a list named `name`.
 * @param {import('playwright-core').Page} page
 * @param {string} table
 * @param {string} name
 */
export async function startListOf(page, table, name) {
  const side = page.getByRole('navigation', { name: 'Side panel' });
  await side.getByRole('button', { name: table, exact: true }).click();
  await page.getByRole('heading', { level: 1, name: table }).waitFor();
  await side.getByRole('button', { name: 'Design a report…' }).click();
  const screen = page.locator('[data-reports-screen]');
  await screen.locator('[data-new-report-name]').fill(name);
  await screen.locator('[data-start-report]').click();
  const pages = screen.locator('[data-report-pages]');
  await pages.locator('[data-list]').waitFor();
  return { side, screen, pages };
}
