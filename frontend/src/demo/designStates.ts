// The gallery's states of designing: tables with rules, choices, numbering and summaries, reports
// over joins, exports, macros, panels, line items, wide and missing forms, and saved finds.
import { branchesSeed } from '../engine/browser/seeds/branches';
import { invoiceLinesSeed } from '../engine/browser/seeds/smallSeeds';
import { type GalleryState, text, on, shop } from './stateKit';

export const designStates: GalleryState[] = [
  { id: 'workedout', build: () => on(invoiceLinesSeed()) },
  {
    id: 'rules',
    build: () =>
      shop((e, c) => e.seedRules(c, 'balance', [{ rule: 'between', from: { type: 'decimal', value: '0' }, to: { type: 'decimal', value: '1000' } }])),
  },
  {
    id: 'choices',
    build: () =>
      shop((e) =>
        e.seedRules(e.tableNamed('Invoice Lines'), 'title', [
          {
            rule: 'one_of',
            values: ['The Quiet Orchard', 'Maps of Small Rivers', 'A Year of Bread', 'The Lantern Keeper', 'Salt and Stone', 'Letters to a Lighthouse'].map(
              text,
            ),
            several: false,
            from: null,
          },
        ]),
      ),
  },
  {
    id: 'lookuplists',
    build: () =>
      shop((e, c) =>
        e.seedRules(e.tableNamed('Invoices'), 'customer', [
          { rule: 'one_of', values: [], several: false, from: { table: c, field: '_id', when: null, order_by: null, only: false } },
        ]),
      ),
  },
  {
    id: 'startsas',
    build: () =>
      shop((e, c) => {
        e.seedDefault(c, 'on_account', { default: 'value', value: { type: 'boolean', value: true } });
        e.seedDefault(c, 'balance', { default: 'value', value: { type: 'decimal', value: '0.00' } });
      }),
  },
  {
    id: 'summary',
    build: () =>
      shop((e) => {
        e.seedQuery('Totals by payment', { table: e.tableNamed('Invoices'), group_by: ['paid'], summaries: [{ field: 'total', summary: 'sum' }] });
        e.seedQueryPin('Totals by payment');
      }),
  },
  { id: 'twofield', build: () => on(branchesSeed()) },
  { id: 'uniquetogether', build: () => on(branchesSeed({ uniqueTogether: true })) },
  {
    id: 'joinedreport',
    build: () => {
      const e = invoiceLinesSeed();
      e.seedReport({
        name: 'Lines',
        table: e.tableNamed('Lines'),
        layout: { layout: 'list', columns: [{ field: 'item' }, { field: 'amount' }], totals: [{ field: 'amount', summary: 'sum' }] },
      });
      return on(e);
    },
  },
  {
    id: 'exportcsv',
    build: () => shop((e, c) => void e.seedRows(c, [{ name: text('=HYPERLINK("http://example.org")'), email: text('formula@example.org') }])),
  },
  {
    id: 'macro',
    build: () =>
      shop((e, c) => {
        e.seedFind(c, 'On account', { requests: [{ criteria: [{ field: 'on_account', test: 'is', value: { type: 'boolean', value: true } }] }] });
        e.seedMacro(c, {
          name: 'On account by name',
          key: 'F6',
          steps: [
            { step: 'run_find', name: 'On account' },
            { step: 'sort_by', field: 'name' },
          ],
        });
      }),
  },
  {
    id: 'panel',
    build: () =>
      shop((e) =>
        e.seedForm(e.tableNamed('Invoices'), {
          name: 'Invoice',
          items: [
            { item: 'field', field: 'number', at: { x: 2, y: 1, w: 30, h: 2 } },
            { item: 'related', relationship: 'Lines on this invoice', columns: ['title', 'quantity'], at: { x: 2, y: 4, w: 90, h: 12 } },
          ],
        }),
      ),
  },
  {
    id: 'lines',
    build: () =>
      shop((e) =>
        e.seedForm(e.tableNamed('Invoices'), {
          name: 'Invoice lines',
          items: [{ item: 'related', relationship: 'Lines on this invoice', at: { x: 2, y: 1, w: 90, h: 14 } }],
        }),
      ),
  },
  {
    id: 'linesstyled',
    build: () =>
      shop((e) => {
        e.seedStyle({ name: 'Heading', size_pt: 16, bold: true });
        e.seedForm(e.tableNamed('Invoices'), {
          name: 'Styled invoice',
          items: [
            { item: 'text', text: 'Invoice', at: { x: 2, y: 1, w: 40, h: 2 }, style_name: 'Heading' },
            { item: 'related', relationship: 'Lines on this invoice', at: { x: 2, y: 4, w: 90, h: 12 } },
          ],
        });
      }),
  },
  {
    id: 'wideform',
    build: () =>
      shop((e, c) =>
        e.seedForm(c, {
          name: 'Wide card',
          width: 240,
          items: [
            { item: 'field', field: 'name', at: { x: 2, y: 1, w: 120, h: 2 } },
            { item: 'field', field: 'notes', at: { x: 124, y: 1, w: 110, h: 8 } },
          ],
        }),
      ),
  },
  {
    id: 'formgone',
    build: () => shop((e, c) => e.seedForm(c, { name: 'Old card', items: [{ item: 'field', field: 'fax', at: { x: 2, y: 1, w: 40, h: 2 } }] })),
  },
  {
    id: 'finds',
    build: () =>
      shop((e, c) => {
        e.seedFind(c, 'On account', { requests: [{ criteria: [{ field: 'on_account', test: 'is', value: { type: 'boolean', value: true } }] }] });
        e.seedFind(c, 'No email', { requests: [{ criteria: [{ field: 'email', test: 'empty' }] }] });
        e.seedFind(c, 'Over 500', { requests: [{ criteria: [{ field: 'balance', test: 'more_than', value: { type: 'decimal', value: '500' } }] }] });
      }),
  },
];
