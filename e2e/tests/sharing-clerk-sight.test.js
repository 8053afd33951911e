// A clerk at a desk whose role hides Salary, Email and Home on Staff, and the owner at the host's window.
// Pay bands are joined on Salary: the clerk's form shows the panel's own explanation on every record, and no
// refusal, while the owner's lists the band. A list of Staff open on the clerk's screen follows the owner
// narrowing the clerk's records (printed and saved as a web page without Bo), and is withdrawn once the owner
// hides Grade too, which it shows; the owner's own list keeps every record and Grade.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFile, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { test } from 'node:test';
import { engineCall, makeTable } from '../lib/customers.js';
import { deskPage, hostAndDesk } from '../lib/host-and-desk.js';
import { createDatabaseOk, invokeOk, queueDialogAnswers } from '../lib/loopback.js';
import { servePageFolder } from '../lib/page-folder.js';
import { startListOf } from '../lib/sales.js';
import { servesPage } from '../lib/server.js';
import { hostOnLoopback } from '../lib/two-desks.js';

const missing = servesPage();
const two = hostAndDesk('velk-clerk-sight-', missing);
const owner = (command, args) => engineCall(two.office, command, args);

/** @type {{ staff: any, clerk: any }} */
const at = { staff: null, clerk: null };
const every = { read: true, create: true, update: true, delete: true };

/** What the clerk's role is given on Staff: the fields it hides, and the records it keeps to. */
const grantStaff = (hidden, filter = null) =>
  owner('grant', {
    role: 'User',
    table: at.staff.ident,
    permissions: every,
    filter,
    field_access: Object.fromEntries(hidden.map((name) => [at.staff.table.fields.find((f) => f.display_name === name).ident, 'hidden'])),
  });

/** The page of the host's window, where the owner works with full rights. */
async function ownerPage() {
  const page = await two.browser.context.newPage();
  await page.setViewportSize({ width: 1280, height: 900 });
  /** @type {string[]} */ const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(two.office.url);
  await page.getByRole('navigation', { name: 'Side panel' }).waitFor();
  return { page, errors };
}

test('the clerk signs in at a desk to a host whose Staff hides Salary, Email and Home from her role', { skip: missing ?? false, timeout: 60_000 }, async () => {
  await createDatabaseOk(two.office, { path: join(two.folder, 'Office.vlk'), displayName: 'Office' });
  at.staff = await makeTable(
    two.office,
    'Staff',
    ['Name', 'City', 'Grade', ['Salary', 'integer'], 'Email', 'Home'],
    [
      ['Ann', 'Oslo', 'G1', 3000, 'ann@example.org', 'Elm Road'],
      ['Bo', 'Bergen', 'G2', 2000, 'bo@example.org', 'Oak Road'],
      ['Cy', 'Oslo', 'G3', 3000, 'cy@example.org', 'Ash Road'],
    ],
  );
  const bands = await makeTable(
    two.office,
    'Pay bands',
    [['Pay', 'integer'], 'Band'],
    [
      [3000, 'Band three'],
      [2000, 'Band two'],
    ],
  );
  const salary = at.staff.idents[3];
  await owner('save_relationship', {
    relationship: { name: 'Pay band', from: { table: at.staff.ident, fields: [salary] }, to: { table: bands.ident, fields: [bands.idents[0]] } },
  });
  await owner('create_user', { login: 'clerk', display_name: 'Carl Clerk', password: 'correct horse', role: 'User' });
  await grantStaff(['Salary', 'Email', 'Home']);
  await owner('grant', { role: 'User', table: bands.ident, permissions: every, filter: null, field_access: {} });

  const shared = await invokeOk(two.office, 'start_sharing', {});
  const host = hostOnLoopback(shared);
  const offered = await invokeOk(two.office, 'begin_pairing', {});
  await invokeOk(two.desk, 'pair_with_host', { host, code: offered.pairing.code });
  const connected = await invokeOk(two.desk, 'connect_to_host', { host, login: 'clerk', password: 'correct horse' });
  assert.equal(connected.signed_in_as, 'Carl Clerk');
  for (const bridge of [two.desk, two.office]) await servePageFolder(two.browser.context, bridge.origin);
  at.clerk = await deskPage(two);
});

test(
  'a panel joined on the hidden Salary shows the clerk its explanation alone on each record, and the owner the band',
  { skip: missing ?? false, timeout: 90_000 },
  async () => {
    const { page, errors, side } = at.clerk;
    await side.getByRole('button', { name: 'Staff', exact: true }).click();
    await page.getByRole('heading', { level: 1, name: 'Staff' }).waitFor();
    await page.locator('[data-shown-as]').selectOption('form');
    const panel = page.locator('[data-related-panel]');
    for (const name of ['Ann', 'Bo', 'Cy']) {
      await page.getByRole('button', { name: `Name: ${name}`, exact: true }).waitFor();
      const told = panel.locator('[data-join-hidden]');
      await told.waitFor();
      assert.equal(await told.textContent(), 'Pay bands records cannot be added here, because your role does not show this record’s Salary.');
      // Time for a refusal to come, had anything been asked.
      await page.waitForTimeout(300);
      assert.equal(await page.locator('[role="alert"]').count(), 0, `no refusal on ${name}'s record`);
      assert.equal(await panel.locator('[data-no-new]').count(), 1, 'the reason is said once');
      if (name === 'Ann') await page.screenshot({ path: join(two.shots, 'clerk-panel-hidden-join.png') });
      if (name !== 'Cy') await page.getByRole('button', { name: 'Next', exact: true }).click();
    }
    assert.deepEqual(errors, []);

    const { page: host, errors: hostErrors } = await ownerPage();
    const hostSide = host.getByRole('navigation', { name: 'Side panel' });
    await hostSide.getByRole('button', { name: 'Staff', exact: true }).click();
    await host.getByRole('heading', { level: 1, name: 'Staff' }).waitFor();
    await host.locator('[data-shown-as]').selectOption('form');
    const hostPanel = host.locator('[data-related-panel]');
    await hostPanel.getByText('Band three').first().waitFor();
    assert.equal(await hostPanel.locator('[data-join-hidden]').count(), 0);
    assert.equal(await host.locator('[role="alert"]').count(), 0);
    await host.screenshot({ path: join(two.shots, 'owner-panel-join.png') });
    assert.deepEqual(hostErrors, []);
    await host.close();
  },
);

test(
  "a list on the clerk's screen follows the owner narrowing her records and is withdrawn once Grade is hidden; the owner's keeps all",
  { skip: missing ?? false, timeout: 120_000 },
  async () => {
    const { page, errors } = at.clerk;
    const { screen, pages } = await startListOf(page, 'Staff', 'Staff list');
    const list = pages.locator('[data-list]');
    await list.getByText('Bo', { exact: true }).waitFor();
    assert.ok((await list.textContent())?.includes('Grade'), 'the list shows Grade while the role does');

    // The owner keeps the clerk to Oslo: the list runs again without Bo, and what is printed and saved follows it.
    const changed = Date.now();
    await grantStaff(['Salary', 'Email', 'Home'], 'City = "Oslo"');
    await page.waitForFunction(() => {
      const shown = document.querySelector('[data-report-pages] [data-list]')?.textContent ?? '';
      return shown.includes('Ann') && shown.includes('Cy') && !shown.includes('Bo');
    });
    console.log(`the clerk's list followed the narrowed records ${Date.now() - changed} ms after the grant`);
    await list.scrollIntoViewIfNeeded();
    await page.screenshot({ path: join(two.shots, 'clerk-report-narrowed.png') });
    const pdf = join(two.folder, 'staff-list.pdf');
    await page.emulateMedia({ media: 'print' });
    await writeFile(pdf, await page.pdf({ preferCSSPageSize: true }));
    await page.emulateMedia({ media: 'screen' });
    const printed = execFileSync('pdftotext', ['-layout', pdf, '-'], { encoding: 'utf8' });
    assert.ok(printed.includes('Ann') && printed.includes('Cy'), printed);
    assert.ok(!/\bBo\b/.test(printed), printed);
    const webPage = join(two.desk.home, 'Staff list.html');
    assert.equal(await queueDialogAnswers(two.desk, [webPage]), 200);
    await screen.locator('[data-save-web-page]').click();
    await screen.locator('[data-web-page-saved]').waitFor();
    const html = await readFile(webPage, 'utf8');
    assert.ok(html.includes('Ann') && html.includes('Cy'), html);
    assert.ok(!/\bBo\b/.test(html), html);

    // The owner hides Grade, which the list shows: the role's refusal alone stays, with nothing to print or save.
    await grantStaff(['Salary', 'Email', 'Home', 'Grade'], 'City = "Oslo"');
    await screen.locator('[data-report-failure]').waitFor();
    assert.equal(await pages.count(), 0, 'no pages are left on screen');
    assert.equal(await screen.locator('[data-print]').isDisabled(), true);
    assert.equal(await screen.locator('[data-save-web-page]').isDisabled(), true);
    assert.ok(!(await screen.textContent())?.includes('G2'));
    await page.screenshot({ path: join(two.shots, 'clerk-report-withdrawn.png') });
    assert.deepEqual(errors, []);

    // The owner's own list has every record and Grade, as before.
    const { page: host, errors: hostErrors } = await ownerPage();
    const mine = await startListOf(host, 'Staff', 'Owner list');
    const ownList = mine.pages.locator('[data-list]');
    await ownList.getByText('Bo', { exact: true }).waitFor();
    const text = (await ownList.textContent()) ?? '';
    assert.ok(text.includes('Grade') && text.includes('G2') && text.includes('Ann'), text);
    assert.equal(await mine.screen.locator('[data-print]').isDisabled(), false);
    await host.screenshot({ path: join(two.shots, 'owner-report-all.png') });
    assert.deepEqual(hostErrors, []);
    await host.close();
  },
);
