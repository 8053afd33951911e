// A database that has lived, made through the engine's own commands as the page and the import send
// them: people and a table of every field type with a counter, a calculated field, a rule and a
// unique pair; records changed, deleted and put back; a relationship; a saved find, query and
// variable; a form with a button and a field in a style, a saved grid and an app; a macro on a key; a report of
// every layout with pins; a grant with a record filter and a hidden field, and a user; a message
// table with filed mail; a finished import.
import assert from 'node:assert/strict';

/** @typedef {(command: string, args?: unknown) => Promise<any>} Engine */

const text = (value) => ({ type: 'text', value });
const int = (value) => ({ type: 'integer', value });
const at = { x: 0, y: 0, w: 20, h: 2 };
const fieldItem = (field) => ({
  item: 'field',
  field,
  at,
  label: null,
  label_at: 'above',
  style_name: null,
  via: null,
  read_only: false,
  label_width: 'third',
});
const page = { paper: 'a4', orientation: 'portrait', margin_mm: 15 };

/** The message file a person drags in: plain text, with its own message id. */
export const message = (from, subject) =>
  Buffer.from(
    `From: ${from}\r\nTo: office@example.com\r\nSubject: ${subject}\r\nDate: Tue, 1 Jul 2025 09:30:00 +0200\r\n` +
      `Message-ID: <${subject}@example.com>\r\n\r\nHello.\r\n`,
  ).toString('base64');

/**
 * Lives in the open database of `engine`; every request must be answered, not refused.
 * @param {Engine} engine
 * @returns {Promise<{ people: string, sales: string, mail: string, fields: Record<string, string> }>}
 */
export async function liveIn(engine) {
  const ok = async (command, args) => {
    const answer = await engine(command, args);
    assert.notEqual(answer?.response, 'error', `${command}: ${JSON.stringify(answer)}`);
    return answer?.data;
  };
  const people = await ok('create_table', {
    display_name: 'People',
    fields: [
      { display_name: 'Name', field_type: { kind: 'text', max_len: null } },
      { display_name: 'Email', field_type: { kind: 'text', max_len: null } },
    ],
  });
  const [name, email] = people.fields.map((f) => f.ident);
  await ok('commit_edit', {
    table: people.ident,
    edits: [
      ['Ann', 'ann@example.com'],
      ['Bob', 'bob@example.com'],
    ].map(([n, e]) => ({ edit: 'insert', values: { [name]: text(n), [email]: text(e) } })),
  });
  const sales = await ok('create_table', {
    display_name: 'Sales',
    fields: [
      { display_name: 'Item', field_type: { kind: 'text', max_len: 40 }, required: true },
      { display_name: 'Note', field_type: { kind: 'memo' } },
      { display_name: 'Qty', field_type: { kind: 'integer' } },
      { display_name: 'Weight', field_type: { kind: 'number' } },
      { display_name: 'Price', field_type: { kind: 'decimal', scale: 2, currency: null } },
      { display_name: 'Paid', field_type: { kind: 'boolean' } },
      { display_name: 'Due', field_type: { kind: 'date' } },
      { display_name: 'At', field_type: { kind: 'time' } },
      { display_name: 'Logged', field_type: { kind: 'timestamp' } },
      { display_name: 'Person', field_type: { kind: 'integer' } },
      { display_name: 'Code', field_type: { kind: 'text', max_len: null } },
      { display_name: 'Twice', field_type: { kind: 'integer' }, formula: 'Qty * 2' },
    ],
  });
  const f = Object.fromEntries(sales.fields.map((field) => [field.display_name, field.ident]));
  const t = sales.ident;
  await ok('set_field_default', {
    table: t,
    field: f.Code,
    default_value: null,
    counts: { start: 1, step: 1, letters: 'O', digits: 3, next: null },
  });
  await ok('set_field_rules', {
    table: t,
    field: f.Item,
    rules: [{ rule: 'one_of', values: ['Tea', 'Cake', 'Bread'].map(text), several: false, from: null }],
  });
  await ok('add_unique_together', { table: t, fields: [f.Item, f.Due] });
  const sale = (item, qty, due, person) => ({
    edit: 'insert',
    values: {
      [f.Item]: text(item),
      [f.Note]: text('a note\nof two lines'),
      [f.Qty]: int(qty),
      [f.Weight]: { type: 'number', value: 1.5 },
      [f.Price]: { type: 'decimal', value: '12.30' },
      [f.Paid]: { type: 'boolean', value: true },
      [f.Due]: { type: 'date', value: due },
      [f.At]: { type: 'time', value: '09:30:00' },
      [f.Logged]: { type: 'timestamp', value: '2026-01-02 03:04:05' },
      [f.Person]: int(person),
    },
  });
  await ok('commit_edit', {
    table: t,
    edits: [sale('Tea', 2, '2026-03-01', 1), sale('Cake', 5, '2026-03-02', 2), sale('Bread', 1, '2026-03-03', 1), sale('Tea', 7, '2026-03-04', 2)],
  });
  await ok('commit_edit', {
    table: t,
    edits: [
      { edit: 'update', id: 1, version: 0, values: { [f.Qty]: int(3) } },
      { edit: 'delete', id: 3, version: 0 },
      { edit: 'delete', id: 4, version: 0 },
    ],
  });
  await ok('restore_deleted', { table: t, ids: [3] });

  await ok('save_relationship', {
    relationship: { name: 'Sales of people', from: { table: people.ident, fields: ['_id'] }, to: { table: t, fields: [f.Person] } },
  });
  await ok('save_find', {
    table: t,
    name: 'Big',
    find: { requests: [{ omit: false, criteria: [{ field: f.Qty, test: 'more_than', value: int(2) }] }] },
    rename_from: null,
  });
  await ok('save_query', { name: 'By item', query: { table: t, group_by: [f.Item], summaries: [], find: null, sort: [] }, rename_from: null });
  await ok('save_variable', { table: t, ident: null, name: 'Rate', field_type: { kind: 'integer' }, starts: int(3) });
  await ok('save_style', {
    style: { name: 'Heading', size_pt: 14, bold: true, italic: false, align: 'left', color: '#202020' },
    rename_from: null,
  });
  const card = {
    name: 'Sale card',
    width: 96,
    items: [
      { ...fieldItem(f.Item), style_name: 'Heading' },
      fieldItem(f.Qty),
      { item: 'button', label: 'More', at, steps: [{ step: 'set_field', field: f.Qty, formula: 'Qty + 1' }] },
    ],
    when_opened: null,
    when_new: null,
  };
  await ok('save_form', { table: t, form: card, rename_from: null });
  await ok('save_grid', { table: t, grid: { name: 'Wide', columns: [{ field: f.Item, width: 120 }, { field: f.Qty }] }, rename_from: null });
  await ok('save_macro', {
    table: t,
    macro: { name: 'Double', steps: [{ step: 'set_field', field: f.Qty, formula: 'Qty * 2' }], key: 'F9' },
    rename_from: null,
  });

  const sum = { field: f.Qty, summary: 'sum', label: null, shade: null };
  const layouts = {
    'Sale list': { layout: 'list', columns: [{ via: null, field: f.Item, heading: null, width: 1 }], group_by: null, totals: [sum] },
    Certificate: { layout: 'certificate', form: card },
    Labels: {
      layout: 'labels',
      text: '{Item}',
      sheet: {
        columns: 2,
        rows: 5,
        label_w_mm: 90,
        label_h_mm: 50,
        margin_top_mm: 10,
        margin_left_mm: 10,
        gap_x_mm: 0,
        gap_y_mm: 0,
        order: 'across',
      },
    },
    Letter: { layout: 'letter', text: 'Dear customer, your {Item} is ready.' },
    Crosstab: { layout: 'crosstab', down: f.Item, across: f.Paid, cell: sum },
    Chart: { layout: 'chart', kind: 'bar', label: f.Item, cell: sum },
  };
  for (const [reportName, layout] of Object.entries(layouts)) {
    await ok('save_report', {
      report: { name: reportName, table: t, title: null, page, layout, records: { records: 'all' }, sort: [], parameters: [] },
      folder: 'Sales',
    });
  }
  await ok('pin_report', { name: 'Sale list' });
  await ok('pin_report', { name: 'Chart' });
  await ok('pin_query', { name: 'By item' });

  await ok('grant', {
    role: 'User',
    table: t,
    permissions: { read: true, create: true, update: true, delete: false },
    filter: 'Qty > 1',
    field_access: { [f.Price]: 'hidden' },
  });
  await ok('create_user', { login: 'dora', display_name: 'Dora Desk', password: 'long enough words', role: 'User' });

  await ok('set_up_messages', {
    setup: {
      customers: people.ident,
      key: '_id',
      name: 'Mail',
      join_name: 'People mail',
      names: {
        key: 'Person',
        sent: 'Sent',
        from: 'From',
        to: 'To',
        cc: 'Cc',
        subject: 'Subject',
        text: 'Text',
        attachments: 'Attachments',
        message_id: 'Message id',
      },
      addresses: [{ source: 'field', field: email }],
      label: name,
      keeps_originals: true,
      form: null,
      adopt: null,
    },
  });
  const mail = (await ok('list_message_tables')).tables[0].table;
  await ok('add_messages', {
    table: mail,
    files: [
      { name: 'offer.eml', bytes: message('Ann <ann@example.com>', 'Offer') },
      { name: 'reply.eml', bytes: message('bob@example.com', 'Reply') },
    ],
    record: null,
  });
  await ok('save_app', { app: { name: 'Shop', tables: [people.ident, t, mail] }, rename_from: null });

  const stock = await ok('create_table', {
    display_name: 'Stock',
    fields: [{ display_name: 'Name', field_type: { kind: 'text' } }],
    import_run: { file: 'stock.csv', rows: 2 },
  });
  await ok('commit_edit', {
    table: stock.ident,
    edits: ['flour', 'sugar'].map((n) => ({ edit: 'insert', values: { [stock.fields[0].ident]: text(n) } })),
    import_run: { file: 'stock.csv', rows: 2 },
  });
  return { people: people.ident, sales: t, mail, fields: f };
}

/**
 * What the lived-in designs answer, to be the same after a road that must lose nothing.
 * @param {Engine} engine
 * @param {{ people: string, sales: string, mail: string }} lived
 */
export async function designsAtWork(engine, lived) {
  const answers = [];
  for (const table of [lived.people, lived.sales, lived.mail]) {
    for (const command of ['describe_table', 'list_forms', 'list_grids', 'list_variables', 'list_macros', 'list_finds']) {
      answers.push(await engine(command, { table }));
    }
    answers.push(await engine('query_rows', { table, find: null, sort: [], offset: 0, limit: 50 }));
  }
  for (const command of [
    'list_reports',
    'list_queries',
    'list_pins',
    'list_relationships',
    'list_styles',
    'list_apps',
    'list_message_tables',
    'list_roles',
    'list_users',
  ]) {
    answers.push(await engine(command));
  }
  return answers;
}
