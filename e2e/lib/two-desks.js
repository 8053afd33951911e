// A host and two desks on loopback for a test file of people at two desks, each desk with a program
// and a browser of its own, and a folder for the host's database: started before the file's tests and
// stopped after them.
import { mkdir, mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before } from 'node:test';
import { closeAll, startBrowser } from './browser.js';
import { engineCall } from './customers.js';
import { liveIn } from './lived-in.js';
import { createDatabaseOk, invokeOk, startLoopbackBridge } from './loopback.js';
import { servePageFolder } from './page-folder.js';

/**
 * Registers the start and the stop; the members of the answer are set once the start has run.
 * @param {string} prefix the temporary folder's name begins with it
 * @param {string | null | undefined} missing why the page cannot be served; then nothing starts
 */
export function hostAndTwoDesks(prefix, missing) {
  /** @type {{ folder: string, office: any, desks: { bridge: any, browser: any }[] }} */
  const three = { folder: '', office: null, desks: [] };
  before(async () => {
    if (missing) return;
    three.folder = await mkdtemp(join(tmpdir(), prefix));
    await mkdir(join(process.env.VELK_BUILD_DIR ?? tmpdir(), 'screenshots'), { recursive: true });
    three.office = await startLoopbackBridge();
    for (let i = 0; i < 2; i++) three.desks.push({ bridge: await startLoopbackBridge(), browser: await startBrowser() });
  });
  after(async () => {
    const [first, second] = three.desks;
    await closeAll(
      first?.browser,
      () => second?.browser.close(),
      ...three.desks.map((d) => () => d.bridge.stop()),
      () => three.office?.stop(),
      () => three.folder && rm(three.folder, { recursive: true, force: true }),
    );
  });
  return three;
}

/**
 * Pairs a desk with the host at `host` and signs it in as `login`; answers a new page of its browser,
 * not yet opened, on which the desk's page is served.
 */
export async function signedInPage(office, desk, host, login) {
  const offered = await invokeOk(office, 'begin_pairing', {});
  await invokeOk(desk.bridge, 'pair_with_host', { host, code: offered.pairing.code });
  await invokeOk(desk.bridge, 'connect_to_host', { host, login, password: 'correct horse' });
  await servePageFolder(desk.browser.context, desk.bridge.origin);
  const page = await desk.browser.context.newPage();
  await page.setViewportSize({ width: 1000, height: 700 });
  return page;
}

/** @type {[string, string][]} The two people most office tests seat at the desks. */
export const claraAndBen = [
  ['clara', 'Clara Clerk'],
  ['ben', 'Ben Booker'],
];

/** Gives each of `people` ([login, display name] pairs) an administrator's sign-in with the tests' password. */
async function seatAdministrators(three, people) {
  for (const [login, name] of people)
    await engineCall(three.office, 'create_user', { login, display_name: name, password: 'correct horse', role: 'Administrator' });
}

/**
 * Makes the office's database at the host, lived in (every kind of design, history, users and grants), and
 * gives each of `people` an administrator's sign-in with the tests' password.
 * @param {string[][]} people [login, display name] pairs
 */
export async function officeDatabase(three, people = claraAndBen) {
  await createDatabaseOk(three.office, { path: join(three.folder, 'Office.vlk'), displayName: 'Office' });
  await liveIn((command, args) => engineCall(three.office, command, args));
  await seatAdministrators(three, people);
}

/**
 * Makes an empty office database at the host with only `people` in it, for a test that must know every
 * record and design there is.
 * @param {string[][]} people [login, display name] pairs
 */
export async function peopleOffice(three, people = claraAndBen) {
  await createDatabaseOk(three.office, { path: join(three.folder, 'Office.vlk'), displayName: 'Office' });
  await seatAdministrators(three, people);
}

/** The host a desk dials, as the answer of `start_sharing` on this computer's loopback names it. */
export function hostOnLoopback(shared) {
  return {
    instance: '',
    database: '',
    server: '',
    address: null,
    addresses: [`127.0.0.1:${Number(shared.address.split(':').pop())}`],
    fingerprint: shared.fingerprint,
    protocol: 1,
  };
}
