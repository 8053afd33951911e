// A grid saved as a web page and the diagnostics report, through the loopback bridge.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { invokeBridge, queueDialogAnswers as queueFor, startLoopbackBridge } from '../lib/loopback.js';
import { programVersion } from '../lib/version.js';

/** @type {Awaited<ReturnType<typeof startLoopbackBridge>>} */ let bridge;

before(async () => {
  bridge = await startLoopbackBridge();
});

after(async () => {
  if (bridge) assert.equal(await bridge.stop(), 0, 'velkora --serve ends cleanly on SIGTERM');
});

/** @param {string} command @param {unknown} args */
function invoke(command, args) {
  return invokeBridge(bridge, command, args);
}

/** @param {(string | null)[]} answers */
const queueDialogAnswers = (answers) => queueFor(bridge, answers);

const grid = {
  title: 'Sales by region',
  date: '15 December 2026',
  count: 2,
  lang: 'en',
  parts: [
    {
      part: 'grid',
      head: [
        [
          { text: 'Region', names_row: true },
          { text: '2026', across: 2 },
        ],
      ],
      rows: [
        { kind: 'record', heads: [{ text: 'North' }], cells: [{ text: '1', shade: 'yellow' }, { text: '2' }] },
        { kind: 'total', shade: 'blue', heads: [{ text: 'Total' }], cells: [{ text: '3', span: 2 }] },
      ],
    },
  ],
};

test('a grid is saved as a web page only where the person picked it', async () => {
  const path = join(bridge.home, 'Sales.html');
  assert.equal(await queueDialogAnswers([path]), 200);
  assert.deepEqual(await invoke('choose_web_page', { suggested: 'Sales.html', report: 'Sales' }), { status: 200, value: path });
  const saved = await invoke('save_web_page', { page: grid, template: null, path, report: 'Sales' });
  assert.equal(saved.status, 200);
  const html = await readFile(path, 'utf8');
  assert.equal(saved.value.path, path);
  assert.equal(saved.value.bytes, Buffer.byteLength(html));
  assert.match(html, /^<!DOCTYPE html>\n<html lang="en">\n/);
  assert.ok(html.includes('<tr class="total shade-blue"><th scope="row">Total</th><td class="num" colspan="2">3</td></tr>'));
  assert.ok(html.endsWith('</html>\n'));
  assert.deepEqual(await invoke('web_page_saved_to', { report: 'Sales' }), { status: 200, value: path });

  const elsewhere = join(bridge.home, 'Other.html');
  const refused = await invoke('save_web_page', { page: grid, path: elsewhere, report: 'Sales' });
  assert.equal(refused.status, 400);
  assert.equal(refused.value.refused, 'not_chosen');
  assert.equal(refused.value.path, elsewhere);
  assert.equal(refused.value.template, null);
});

test('the diagnostics report tells the version, the window clock and the journal', async () => {
  const report = await invoke('diagnostics_report', { clock: { zone: 'Europe/Zurich', offset_minutes: 60 } });
  assert.equal(report.status, 200);
  assert.match(report.value, /^Velkora diagnostics — \d{4}-\d\d-\d\d \d\d:\d\d:\d\d [+-]\d\d:\d\d\n\n/);
  assert.ok(report.value.includes(`\nVersion: ${programVersion()}\nPlatform: linux `));
  assert.ok(report.value.includes('\nTime zone, as the window sees it: Europe/Zurich, UTC+01:00\n'));
  // The server's window works in the database its first start opened.
  assert.match(report.value, /\nDatabase: .+\.vlk \(\d+ bytes\), format \d+, \d+ tables?\n/);
  // The database is backed up from the moment it opens.
  assert.match(report.value, /\nBackups: \d+ kept, latest .+\nSharing: off\n/);
  assert.ok(report.value.includes('\nJournal (oldest first):\n'));
  assert.equal((await invoke('update_keeper', {})).value, null);
});
