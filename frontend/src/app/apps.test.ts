import { fireEvent, render, screen, within } from '@testing-library/svelte';
import { fakeHost } from '../testing/fakeHost';
import { beforeEach, describe, expect, it } from 'vitest';
import AppSidebar from '../frame/AppSidebar.svelte';
import type { App, Response, TableSummary } from '../wire/protocol';
import { apps, landingTable, tablesShown } from './apps.svelte';
import { navigation } from './window/navigation.svelte';
import { schema } from './schema.svelte';
import { designLists } from './designs/designLists.svelte';
import { chooseLanguage } from '../i18n';
import { tableSummary } from '../testing/records';

const table = (ident: string, display_name: string): TableSummary => tableSummary({ ident, display_name });
const tables = [table('invoices', 'Invoices'), table('members', 'Members'), table('stock', 'Stock'), table('customers', 'Customers')];
const sales: App = { name: 'Sales', tables: ['invoices', 'customers'] };
const club: App = { name: 'Club', tables: ['members'] };
const gone: App = { name: 'Old', tables: ['dropped'] };

/** Answers `list_apps` with the apps given (or as an engine that does not have it yet); nothing else. */
function engine(list: App[] | null) {
  const fake = fakeHost(async (c): Promise<Response> => {
    if (c.command === 'list_apps' && list) return { response: 'apps', data: list };
    throw { error: 'internal', data: { message: `the engine cannot answer ${c.command} yet` } };
  });
  const sent = fake.sent;
  return sent;
}

beforeEach(() => {
  localStorage.clear();
  chooseLanguage('en');
  navigation.reset();
  schema.reset();
  schema.tables = tables;
  schema.loaded = true;
  designLists.clear();
  apps.reset();
});

describe('the apps store', () => {
  it.each<[App | null, string[], string | null]>([
    [sales, ['stock', 'customers', 'invoices'], 'invoices'],
    [{ name: 'Later', tables: ['dropped', 'customers'] }, ['stock', 'customers'], 'customers'],
    [gone, ['stock', 'customers'], 'stock'],
    [null, ['members', 'stock'], 'members'],
    [sales, [], null],
  ])('lands %j among %j on %j', (app, idents, landing) => {
    expect(
      landingTable(
        app,
        idents.map((ident) => ({ ident })),
      ),
    ).toBe(landing);
  });

  it('shows the tables of the app that still exist, in the app order, or every table', () => {
    expect(tablesShown(['customers', 'dropped', 'invoices'], tables).map((t) => t.ident)).toEqual(['customers', 'invoices']);
    expect(tablesShown(null, tables)).toEqual(tables);
  });

  it('reads an engine that cannot list apps yet as no apps, and clears the choice', async () => {
    localStorage.setItem('Velk.app.current', 'Sales');
    apps.reset();
    expect(apps.current).toBe('Sales');
    engine(null);
    await apps.load();
    expect([apps.loaded, apps.all, apps.current, apps.shownTables]).toEqual([true, [], null, null]);
    expect(localStorage.getItem('Velk.app.current')).toBeNull();
  });

  it('keeps the choice across reloads of the page, matching the name exactly', async () => {
    engine([sales, club]);
    await apps.load();
    apps.select('Sales');
    apps.reset();
    await apps.load();
    expect(apps.currentApp).toEqual(sales);
    expect(apps.shownTables).toEqual(['invoices', 'customers']);
    expect([apps.shows('customers'), apps.shows('members')]).toEqual([true, false]);
    apps.select('sales');
    expect(apps.currentApp).toBeNull();
    await apps.load();
    expect(apps.current).toBeNull();
  });

  it.each<[string | null, string, string | null]>([
    ['Sales', 'customers', 'Sales'],
    ['Sales', 'members', 'Club'],
    ['Club', 'stock', null],
    [null, 'members', null],
  ])('in app %j, showing %s switches to %j', async (current, shown, after) => {
    engine([sales, club, { name: 'More', tables: ['members'] }]);
    await apps.load();
    apps.select(current);
    apps.ensureVisible(shown);
    expect(apps.current).toBe(after);
  });

  it('adds a table just made to the end of the app being worked in, and only there', async () => {
    let saved: App[] = [sales, club];
    const fake = fakeHost(async (c): Promise<Response> => {
      const args = (c.args ?? {}) as { app?: App; rename_from?: string };
      if (c.command === 'save_app') saved = saved.map((a) => (a.name === args.rename_from && args.app ? args.app : a));
      return { response: 'apps', data: saved };
    });
    const sent = fake.sent;
    await apps.load();
    apps.select('Sales');
    await apps.adopt('stock');
    await apps.adopt('stock');
    apps.select(null);
    await apps.adopt('members');
    const saves = sent.filter((c) => c.command === 'save_app');
    expect(saves.map((c) => c.args)).toEqual([{ app: { name: 'Sales', tables: ['invoices', 'customers', 'stock'] }, rename_from: 'Sales' }]);
    expect(apps.all).toEqual([{ name: 'Sales', tables: ['invoices', 'customers', 'stock'] }, club]);
  });

  it('keeps the app as it was when saving it is refused', async () => {
    engine([sales]);
    await apps.load();
    apps.select('Sales');
    await expect(apps.adopt('stock')).rejects.toBeTruthy();
    expect(apps.currentApp).toEqual(sales);
  });
});

describe('the app switcher of the side panel', () => {
  async function panelWith(list: App[] | null) {
    engine(list);
    await apps.load();
    render(AppSidebar);
    return screen.getByRole('navigation', { name: 'Side panel' });
  }

  it('lists all tables and every app with their table counts, and switches to the landing table', async () => {
    const panel = await panelWith([sales, club, gone]);
    navigation.openTable('stock');
    const switcher = within(panel).getByRole('button', { name: /All tables/ });
    expect(switcher).toHaveAttribute('title', 'Which part of the business to look at');
    await fireEvent.click(switcher);
    const choices = within(panel.querySelector('#sidebar-apps') as HTMLElement).getAllByRole('button');
    expect(choices.map((b) => b.textContent?.replace(/\s+/g, ' ').trim())).toEqual(['All tables 4 tables', 'Sales 2 tables', 'Club 1 table', 'Old 0 tables']);
    expect(choices[0]).toHaveAttribute('aria-current', 'true');
    await fireEvent.click(choices[1]!);
    expect(apps.current).toBe('Sales');
    expect(navigation.view).toEqual({ screen: 'table', table: 'invoices', form: null });
    const names = within(panel)
      .getAllByRole('button')
      .map((b) => b.textContent?.trim());
    expect(names).toContain('Customers');
    expect(names).not.toContain('Stock');
    expect(within(panel).getByRole('button', { name: /^Sales/ })).toBeInTheDocument();
  });

  it('stays on a table that the chosen app holds, and on home', async () => {
    const panel = await panelWith([sales, club]);
    navigation.openTable('customers');
    await fireEvent.click(within(panel).getByRole('button', { name: /All tables/ }));
    await fireEvent.click(within(panel.querySelector('#sidebar-apps') as HTMLElement).getByRole('button', { name: /Sales/ }));
    expect(navigation.view).toEqual({ screen: 'table', table: 'customers', form: null });
    navigation.show({ screen: 'home' });
    await fireEvent.click(within(panel).getByRole('button', { name: /^Sales/ }));
    await fireEvent.click(within(panel.querySelector('#sidebar-apps') as HTMLElement).getByRole('button', { name: /Club/ }));
    expect(navigation.view).toEqual({ screen: 'home' });
  });

  it('opens home when the chosen app has no table to land on and there are none at all', async () => {
    schema.tables = [];
    const panel = await panelWith([gone]);
    navigation.show({ screen: 'settings' });
    await fireEvent.click(within(panel).getByRole('button', { name: /All tables/ }));
    await fireEvent.click(within(panel.querySelector('#sidebar-apps') as HTMLElement).getByRole('button', { name: /Old/ }));
    expect(navigation.view).toEqual({ screen: 'home' });
  });

  it('offers managing apps when there are apps', async () => {
    const panel = await panelWith([sales]);
    await fireEvent.click(within(panel).getByRole('button', { name: 'Manage apps…' }));
    expect(navigation.view).toEqual({ screen: 'apps' });
    expect(within(panel).queryByRole('button', { name: 'Group tables into apps…' })).toBeNull();
  });

  it('quietly offers grouping tables into apps when there are none', async () => {
    const panel = await panelWith(null);
    expect(within(panel).queryByText('App')).toBeNull();
    await fireEvent.click(within(panel).getByRole('button', { name: 'Group tables into apps…' }));
    expect(navigation.view).toEqual({ screen: 'apps' });
  });

  it('offers no grouping before the database has tables', async () => {
    schema.tables = [];
    const panel = await panelWith(null);
    expect(within(panel).queryByRole('button', { name: 'Group tables into apps…' })).toBeNull();
  });

  it('points a search that matches only tables of other apps to all tables', async () => {
    const panel = await panelWith([sales, club]);
    apps.select('Club');
    navigation.search = 'o';
    const link = await within(panel).findByRole('button', { name: '3 tables match in other apps — look in all tables' });
    expect(within(panel).getByText('Nothing matches “o”.')).toBeInTheDocument();
    await fireEvent.click(link);
    expect(apps.current).toBeNull();
    expect(within(panel).getByRole('button', { name: 'Stock' })).toBeInTheDocument();
    expect(within(panel).getByRole('button', { name: 'Customers' })).toBeInTheDocument();
  });

  it('switches the app when a table outside it is opened', async () => {
    await panelWith([sales, club]);
    apps.select('Sales');
    navigation.openTable('members');
    await screen.findByRole('button', { name: /^Club/ });
    expect(apps.current).toBe('Club');
  });
});
