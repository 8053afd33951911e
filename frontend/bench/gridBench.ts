// A page for the scrolling benchmark: the data grid over a fake engine holding 1,000,000 records.
import { mount } from 'svelte';
import './bench.css';
import { provideHost } from '../src/engine/client';
import type { Command, Response, Row } from '../src/wire/protocol';
import { row as engineRow, tableDef } from '../src/testing/records';
import { setUpLanguage } from '../src/i18n';
import DataGrid from '../src/screens/browse/grid/DataGrid.svelte';
import { grid } from '../src/screens/browse/store/grid.svelte';

const asked = new URLSearchParams(location.search);
const total = Number(asked.get('rows') ?? 1_000_000);
// ?delay=ms makes every page arrive that much later, as pages from a real engine do.
const delay = Number(asked.get('delay') ?? 0);
// Whole as the engine describes it, so the grid finds every member it reads (rights among them).
const table = tableDef({
  ident: 'customers',
  display_name: 'Customers',
  fields: [
    { ident: 'name', display_name: 'Name', field_type: { kind: 'text' } },
    { ident: 'city', display_name: 'City', field_type: { kind: 'text' } },
    { ident: 'visits', display_name: 'Visits', field_type: { kind: 'integer' } },
    { ident: 'balance', display_name: 'Balance', field_type: { kind: 'decimal', scale: 2 } },
    { ident: 'joined', display_name: 'Joined', field_type: { kind: 'date' } },
    { ident: 'active', display_name: 'Active', field_type: { kind: 'boolean' } },
  ],
});
const cities = ['Lyon', 'Porto', 'Kraków', 'Osaka', 'Thessaloniki', 'Bologna', 'Leipzig', 'Valencia'];

function row(i: number): Row {
  const day = String((i % 28) + 1).padStart(2, '0');
  return engineRow({
    id: i + 1,
    values: [
      { type: 'text', value: `Customer ${i + 1}` },
      { type: 'text', value: cities[i % cities.length]! },
      { type: 'integer', value: i % 97 },
      { type: 'decimal', value: `${(i % 10000) / 4}` },
      { type: 'date', value: `2024-0${(i % 9) + 1}-${day}` },
      { type: 'boolean', value: i % 3 === 0 },
    ],
  });
}

function answer(c: Command): Response {
  if (c.command === 'describe_table') return { response: 'table', data: table };
  if (c.command === 'query_rows') {
    const offset = Number(c.args.offset);
    const limit = Number(c.args.limit);
    const rows = Array.from({ length: Math.max(0, Math.min(limit, total - offset)) }, (_, k) => row(offset + k));
    return { response: 'rows', data: { columns: table.fields.map((f) => f.ident), rows, offset, total, table_total: total } };
  }
  return { response: 'done' };
}

provideHost({ execute: async (c) => (delay > 0 && c.command === 'query_rows' ? new Promise((r) => setTimeout(() => r(answer(c)), delay)) : answer(c)) });
setUpLanguage(['en']);
mount(DataGrid, { target: document.getElementById('app')! });
void grid.open('customers').then(() => ((window as unknown as { benchReady: boolean }).benchReady = true));
