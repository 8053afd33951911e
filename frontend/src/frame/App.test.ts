import { fireEvent, render, screen, waitFor, within } from '@testing-library/svelte';
import { resetHost } from '../testing/fakeHost';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { tick } from 'svelte';
import App from './App.svelte';
import { desktopHost } from '../app/window/desktop';
import { pageAreas } from './pageAreas';
import { app } from '../app/appStore.svelte';
import { schema } from '../app/schema.svelte';
import { navigation } from '../app/window/navigation.svelte';
import { back } from '../app/back.svelte';
import { news } from '../app/news.svelte';
import { files } from '../app/files.svelte';
import { apps } from '../app/apps.svelte';
import { room } from '../screens/browse/room.svelte';
import { pageHost, startHost } from '../engine/host';
import HeadingStub from '../testing/HeadingStub.svelte';
import { chooseLanguage, tEnglish as en } from '../i18n';
import type { RecentDatabase } from '../wire/protocol';
import { openedDatabase } from '../testing/records';

const shop = openedDatabase({ database_id: '0123456789abcdef0123456789abcdef' });

function backEnd(overrides: Record<string, (args: Record<string, unknown>) => unknown> = {}) {
  const calls: [string, Record<string, unknown>][] = [];
  const commands: Record<string, (args: Record<string, unknown>) => unknown> = {
    open_report: () => null,
    start_notice: () => ({}),
    connection_status: () => null,
    recent_databases: (): RecentDatabase[] => [],
    take_arrivals: () => ({ links: [], files: [], new_databases: [] }),
    update_keeper: () => null,
    check_for_update: () => null,
    link_kinds: () => ({ built_in: [], added: [], never: [], ignored: [] }),
    set_window_title: () => null,
    set_window_min_width: () => null,
    // The person says yes in the program's own box to a path they typed.
    confirm_typed_database: () => true,
    execute: ({ command }) => {
      const c = command as { command: string };
      if (c.command === 'list_tables') throw { error: 'invalid', data: { message: 'no database is open', said: { key: 'file.nothingOpen', params: {} } } };
      if (c.command === 'catch_up') return { response: 'news', data: { high: 0, start_over: false, notices: [] } };
      throw { error: 'invalid', data: { message: 'no database is open', said: null } };
    },
    ...overrides,
  };
  const call = async (name: string, args: Record<string, unknown> = {}) => {
    calls.push([name, args]);
    const answer = commands[name];
    if (!answer) throw `no ${name} here`;
    return answer(args);
  };
  startHost({ ...desktopHost(call), areas: pageAreas() });
  return calls;
}

beforeEach(() => {
  localStorage.clear();
  app.reset();
  schema.reset();
  navigation.reset();
  files.declineJoin();
  apps.reset();
  chooseLanguage('en');
});

afterEach(() => {
  news.stop();
  back.stop();
  resetHost();
});

describe('the page frame', () => {
  it('starts on the databases screen when no database is open', async () => {
    backEnd();
    render(App);
    expect(await screen.findByRole('heading', { level: 1, name: 'Databases' })).toBeInTheDocument();
    expect(await screen.findByText('Nothing yet. The databases you open will be listed here.')).toBeInTheDocument();
    expect(screen.getByRole('navigation', { name: 'Side panel' })).toHaveTextContent('No database open');
  });

  it('shows the databases screen for a view that needs a database while none is open', async () => {
    backEnd();
    render(App);
    await screen.findByRole('heading', { level: 1, name: 'Databases' });
    for (const view of [{ screen: 'home' }, { screen: 'table', table: null }, { screen: 'structure' }]) {
      navigation.show(view);
      await tick();
      expect(navigation.view).toEqual(view);
      expect(screen.getByRole('heading', { level: 1, name: 'Databases' })).toBeInTheDocument();
    }
  });

  it('shows the restore points for a view no screen is made for', async () => {
    backEnd();
    render(App);
    await screen.findByRole('heading', { level: 1, name: 'Databases' });
    for (const view of [{ screen: 'no-such-screen' }, { screen: 'restore' }]) {
      navigation.show(view);
      await tick();
      expect(screen.getByRole('heading', { level: 1, name: en('screen.restore') })).toBeInTheDocument();
    }
  });

  it('creates a database: suggests a file name, creates it and lands in its schema', async () => {
    const calls = backEnd({
      choose_database_to_create: ({ suggested }) => `/home/ann/${suggested}`,
      create_database: () => shop,
      recent_databases: () => [
        { path: shop.database, display_name: 'Shop', last_opened: '2026-03-09 10:00:00', exists: true, database_id: shop.database_id, set_aside: false },
      ],
    });
    render(App);
    await screen.findByRole('heading', { level: 1, name: 'Databases' });
    await fireEvent.input(screen.getByRole('textbox', { name: 'Name' }), { target: { value: ' Shop / Till ' } });
    await fireEvent.click(screen.getByRole('button', { name: 'Choose where to keep it…' }));
    await waitFor(() => expect(navigation.view.screen).toBe('schema'));
    expect(calls.find(([n]) => n === 'choose_database_to_create')![1]).toEqual({ suggested: 'Shop Till.vlk' });
    expect(calls.find(([n]) => n === 'create_database')![1]).toEqual({ path: '/home/ann/Shop Till.vlk', displayName: 'Shop / Till' });
    expect(app.databaseName).toBe('Shop');
    expect(document.title).toBe('Velkora | Shop | SCHEMA Schema');
  });

  it('shows every text in the chosen language', async () => {
    const calls = backEnd();
    render(App);
    await screen.findByRole('heading', { level: 1, name: 'Databases' });
    await fireEvent.change(screen.getByRole('combobox', { name: 'Language' }), { target: { value: 'de' } });
    expect(await screen.findByRole('heading', { level: 1, name: 'Datenbanken' })).toBeInTheDocument();
    expect(document.documentElement.lang).toBe('de');
    expect(localStorage.getItem('velk.language')).toBe('de');
    expect(screen.getByRole('button', { name: 'Datenbank öffnen …' })).toBeInTheDocument();
    expect(calls.some(([n]) => n === 'set_shell_words')).toBe(false);
  });

  it('words a failure when it is shown, so it follows a change of language', async () => {
    backEnd({
      open_database: ({ path }) => {
        throw { error: 'invalid', data: { message: `there is no database at ${path}`, said: { key: 'file.noDatabaseAt', params: { path } } } };
      },
    });
    chooseLanguage('de');
    render(App);
    await screen.findByRole('heading', { level: 1, name: 'Datenbanken' });
    await fireEvent.input(screen.getByRole('textbox', { name: 'Oder einen Pfad eingeben' }), { target: { value: '/home/ann/Gone.vlk' } });
    await fireEvent.click(screen.getByRole('button', { name: 'Öffnen' }));
    expect(await screen.findByText('unter /home/ann/Gone.vlk gibt es keine Datenbank')).toBeInTheDocument();
    await fireEvent.change(screen.getByRole('combobox', { name: 'Sprache' }), { target: { value: 'en' } });
    expect(await screen.findByText('there is no database at /home/ann/Gone.vlk')).toBeInTheDocument();
  });

  it('opens a typed path only once the person confirms it, and leaves all as it was on a no', async () => {
    let yes = false;
    const calls = backEnd({ confirm_typed_database: () => yes, open_database: () => ({ ...shop, database: '/srv/Shop.vlk' }) });
    render(App);
    await screen.findByRole('heading', { level: 1, name: 'Databases' });
    const box = screen.getByLabelText('Or type a path');
    await fireEvent.input(box, { target: { value: ' /srv/Shop.vlk ' } });
    await fireEvent.submit(box);
    await waitFor(() => expect(calls.filter(([name]) => name === 'confirm_typed_database')).toHaveLength(1));
    expect(calls.find(([name]) => name === 'confirm_typed_database')?.[1]).toEqual({ path: '/srv/Shop.vlk' });
    expect(calls.some(([name]) => name === 'open_database')).toBe(false);
    expect(box).toHaveValue(' /srv/Shop.vlk ');
    yes = true;
    await fireEvent.submit(box);
    await waitFor(() => expect(calls.some(([name]) => name === 'open_database')).toBe(true));
  });

  it('moves with the keyboard shortcuts and comes back with Alt+Left', async () => {
    backEnd();
    render(App);
    await screen.findByRole('heading', { level: 1, name: 'Databases' });
    await fireEvent.keyDown(window, { key: ',', ctrlKey: true });
    const general = await screen.findByRole('heading', { level: 1, name: 'General' });
    // Tab goes on from the screen the shortcut opened, not from the side panel.
    await waitFor(() => expect(general).toHaveFocus());
    await new Promise((r) => setTimeout(r, 5));
    await fireEvent.keyDown(window, { key: 'ArrowLeft', altKey: true });
    expect(await screen.findByRole('heading', { level: 1, name: 'Databases' })).toBeInTheDocument();
  });

  it('fills the screen with F11 through the room store, so the Full screen button follows the key', async () => {
    let full = false;
    const calls = backEnd({ toggle_full_screen: () => (full = !full) });
    render(App);
    await screen.findByRole('heading', { level: 1, name: 'Databases' });
    await fireEvent.keyDown(window, { key: 'F11' });
    await waitFor(() => expect(room.fullScreen).toBe(true));
    await fireEvent.keyDown(window, { key: 'F11', ctrlKey: true });
    await fireEvent.keyDown(window, { key: 'F11' });
    await waitFor(() => expect(room.fullScreen).toBe(false));
    expect(calls.filter(([n]) => n === 'toggle_full_screen')).toHaveLength(2);
  });

  it('opens a file that another window shares through the join dialog', async () => {
    backEnd({
      open_database: () => {
        throw {
          error: 'invalid',
          data: { message: 'shared here', said: { key: 'here.sharedHere', params: { path: '/srv/Shop.vlk', who: 'Ann' } } },
        };
      },
      join_shared_here: () => {
        throw { error: 'invalid', data: { message: 'wrong password', said: null } };
      },
    });
    render(App);
    await screen.findByRole('heading', { level: 1, name: 'Databases' });
    await fireEvent.input(screen.getByLabelText('Or type a path'), { target: { value: '  /srv/Shop.vlk ' } });
    await fireEvent.submit(screen.getByLabelText('Or type a path'));
    const dialog = await screen.findByRole('dialog', { name: 'Shop.vlk is shared on this computer' });
    expect(dialog).toHaveTextContent('Ann has it open and shares it.');
    const login = within(dialog).getByRole('textbox', { name: 'Name' });
    await fireEvent.input(login, { target: { value: 'bo' } });
    await fireEvent.submit(login);
    expect(await screen.findByRole('alert')).toHaveTextContent('wrong password');
    expect(screen.queryByText('That could not be done')).toBeNull();
    await fireEvent.keyDown(dialog, { key: 'Escape' });
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
  });

  it('offers to make a new database at a typed path where there is none', async () => {
    const calls = backEnd({
      open_database: ({ path }) => {
        throw { error: 'invalid', data: { message: `there is no database at ${path}`, said: { key: 'file.noDatabaseAt', params: { path } } } };
      },
      // A typed path grants no write: the save dialog opens on it, and the person confirms it there.
      choose_database_to_create: ({ suggested }) => suggested,
      create_database: ({ path, displayName }) => ({ ...shop, database: path, display_name: displayName, created: true }),
    });
    render(App);
    await screen.findByRole('heading', { level: 1, name: 'Databases' });
    await fireEvent.input(screen.getByLabelText('Or type a path'), { target: { value: ' /home/ann/Office ' } });
    await fireEvent.submit(screen.getByLabelText('Or type a path'));
    expect(await screen.findByRole('alert')).toHaveTextContent('there is no database at /home/ann/Office');
    await fireEvent.click(screen.getByRole('button', { name: 'Make a new database at this path' }));
    await waitFor(() => expect(calls.find(([n]) => n === 'create_database')?.[1]).toEqual({ path: '/home/ann/Office.vlk', displayName: 'Office' }));
    expect(calls.find(([n]) => n === 'choose_database_to_create')?.[1]).toEqual({ suggested: '/home/ann/Office.vlk' });
  });

  it('asks the engine to rename the database from the settings screen', async () => {
    const executed: unknown[] = [];
    backEnd({
      open_report: () => shop,
      execute: ({ command }) => {
        executed.push(command);
        const c = command as { command: string };
        if (c.command === 'list_tables') return { response: 'tables', data: [{ ident: 'customers', display_name: 'Customers' }] };
        if (c.command === 'describe_database') return { response: 'database', data: { display_name: 'Shop', maintenance: null } };
        if (c.command === 'rename_database') return { response: 'done' };
        return { response: 'news', data: { high: 0, start_over: false, notices: [] } };
      },
      backup_status: () => null,
    });
    render(App);
    await waitFor(() => expect(navigation.view).toEqual({ screen: 'table', table: 'customers', form: null }));
    navigation.show({ screen: 'settings' });
    await fireEvent.click(await screen.findByRole('button', { name: 'Rename…' }));
    const box = screen.getByRole('textbox', { name: 'Name' });
    await fireEvent.input(box, { target: { value: '  Bishop & Daughters ' } });
    await fireEvent.submit(box);
    await waitFor(() => expect(app.databaseName).toBe('Bishop & Daughters'));
    expect(executed).toContainEqual({ command: 'rename_database', args: { display_name: 'Bishop & Daughters' } });
    expect(document.title).toBe('Velkora | Bishop & Daughters | General');
  });

  it('reads each listing once for one change of the schema', async () => {
    const customers = { ident: 'customers', display_name: 'Customers', fields: [], unique_together: [], rights: { create: true, update: true, delete: true } };
    const sent: string[] = [];
    let notices: unknown[] = [];
    backEnd({
      open_report: () => shop,
      execute: ({ command }) => {
        const c = command as { command: string };
        sent.push(c.command);
        if (c.command === 'list_tables') return { response: 'tables', data: [{ ident: 'customers', display_name: 'Customers', field_count: 0, folder: null }] };
        if (c.command === 'describe_table') return { response: 'table', data: customers };
        if (c.command === 'describe_database') return { response: 'database', data: { display_name: 'Shop', maintenance: null } };
        if (c.command === 'query_rows') return { response: 'row_page', data: { columns: [], rows: [], total: 0, offset: 0 } };
        if (c.command === 'catch_up') {
          const handed = notices;
          notices = [];
          return { response: 'news', data: { high: handed.length, start_over: false, notices: handed } };
        }
        if (c.command === 'list_message_tables') return { response: 'message_tables', data: { tables: [], adoptable: [], may_set_up: false } };
        if (c.command.startsWith('list_')) return { response: c.command.slice(5), data: [] };
        throw { error: 'internal', data: { message: `the engine cannot answer ${c.command} yet` } };
      },
    });
    const settled = async (last: string) => {
      await waitFor(() => expect(sent).toContain(last), { timeout: 5000 });
      await new Promise((r) => setTimeout(r, 200));
    };
    render(App);
    await settled('describe_table');
    sent.length = 0;
    // Saving a design, say: the news brings one schema change, and the shell nudges twice meanwhile.
    notices = [{ notice: 'schema_changed' }];
    await Promise.all([news.nudge(), news.nudge(1), news.nudge()]);
    await settled('describe_table');
    const lists = sent.filter((n) => n.startsWith('list_') || n === 'describe_table');
    expect(lists.sort()).toEqual([...new Set(lists)].sort());
    expect(lists).toEqual(
      expect.arrayContaining(['list_tables', 'list_reports', 'list_queries', 'list_finds', 'list_forms', 'list_grids', 'list_macros', 'describe_table']),
    );
  });

  it('keeps a screen chosen while the page is still loading instead of moving to the landing table', async () => {
    let listed: (value: unknown) => void = () => {};
    backEnd({
      open_report: () => shop,
      execute: ({ command }) => {
        const c = command as { command: string };
        if (c.command === 'list_tables') {
          return new Promise((resolve) => (listed = () => resolve({ response: 'tables', data: [{ ident: 'customers', display_name: 'Customers' }] })));
        }
        if (c.command === 'list_apps') return { response: 'apps', data: [] };
        if (c.command === 'catch_up') return { response: 'news', data: { high: 0, start_over: false, notices: [] } };
        throw { error: 'internal', data: { message: `the engine cannot answer ${c.command} yet` } };
      },
    });
    render(App);
    navigation.show({ screen: 'about' });
    await waitFor(() => expect(schema.loading).toBe(true));
    listed(undefined);
    await waitFor(() => expect(schema.loaded).toBe(true));
    await new Promise((r) => setTimeout(r, 20));
    expect(navigation.view).toEqual({ screen: 'about' });
  });

  it('starts on the landing table of the app chosen last, and places the parts other areas provide', async () => {
    localStorage.setItem('Velk.app.current', 'Club');
    apps.reset();
    backEnd({
      open_report: () => shop,
      execute: ({ command }) => {
        const c = command as { command: string };
        if (c.command === 'list_tables') {
          return {
            response: 'tables',
            data: [
              { ident: 'customers', display_name: 'Customers' },
              { ident: 'members', display_name: 'Members' },
            ],
          };
        }
        if (c.command === 'list_apps') return { response: 'apps', data: [{ name: 'Club', tables: ['gone', 'members'] }] };
        if (c.command === 'catch_up') return { response: 'news', data: { high: 0, start_over: false, notices: [] } };
        throw { error: 'internal', data: { message: `the engine cannot answer ${c.command} yet` } };
      },
    });
    const frame = pageHost().areas.frame;
    pageHost().areas.frame = { ...frame, stepMessage: HeadingStub };
    try {
      render(App);
      await waitFor(() => expect(navigation.view).toEqual({ screen: 'table', table: 'members', form: null }));
      expect(screen.getByRole('button', { name: /^Club/ })).toHaveAttribute('title', 'Which part of the business to look at');
      expect(document.querySelectorAll('.app-shell > div > h1')).toHaveLength(0);
      navigation.show({ screen: 'about' });
      // The step message stands beside the main pane on every screen but the table screen.
      await waitFor(() => expect(document.querySelectorAll('.app-shell > div > h1')).toHaveLength(1));
    } finally {
      pageHost().areas.frame = frame;
    }
  });
});
