import { fireEvent, render, screen, within } from '@testing-library/svelte';
import { beforeEach, describe, expect, it } from 'vitest';
import { fakeHost, giveServices } from '../../testing/fakeHost';
import type { App, TableSummary } from '../../wire/protocol';
import { apps } from '../../app/apps.svelte';
import { schema } from '../../app/schema.svelte';
import { chooseLanguage } from '../../i18n';
import type { FilesAdapter } from '../../engine/host';
import AppsScreen from './AppsScreen.svelte';
import { tableSummary } from '../../testing/records';

const tables: TableSummary[] = [tableSummary({ ident: 'customers', display_name: 'Customers' }), tableSummary({ ident: 'orders', display_name: 'Orders' })];

/** An engine keeping its apps as `save_app`, `delete_app` and `reorder_apps` change them. */
function engine(start: App[]) {
  let kept = [...start];
  return fakeHost({
    list_apps: () => ({ response: 'apps', data: kept }),
    save_app: (args) => {
      const app = args.app as App;
      const at = kept.findIndex((a) => a.name === (args.rename_from ?? app.name));
      kept = at >= 0 ? kept.map((a, i) => (i === at ? { ...app, name: app.name.trim() } : a)) : [...kept, { ...app, name: app.name.trim() }];
      return { response: 'apps', data: kept };
    },
    delete_app: (args) => {
      kept = kept.filter((a) => a.name !== args.name);
      return { response: 'apps', data: kept };
    },
    reorder_apps: (args) => {
      kept = (args.names as string[]).map((n) => kept.find((a) => a.name === n)!);
      return { response: 'apps', data: kept };
    },
  });
}

beforeEach(() => {
  localStorage.clear();
  chooseLanguage('en');
  schema.reset();
  schema.tables = tables;
  schema.loaded = true;
  apps.reset();
});

describe('the apps screen', () => {
  it('makes an app of the tables ticked in order and makes it current; a taken name is refused before sending', async () => {
    const sent = engine([{ name: 'Stock', tables: [] }]);
    await apps.load();
    render(AppsScreen);
    await fireEvent.click(screen.getByRole('button', { name: 'New app' }));
    const name = screen.getByPlaceholderText('Invoicing');
    await fireEvent.input(name, { target: { value: ' stock ' } });
    expect(screen.getByText(/There is already an app called “Stock”/)).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Make the app' })).toBeDisabled();
    await fireEvent.input(name, { target: { value: ' Sales ' } });
    await fireEvent.click(screen.getByRole('checkbox', { name: 'Orders' }));
    await fireEvent.click(screen.getByRole('checkbox', { name: 'Customers' }));
    await fireEvent.click(screen.getByRole('button', { name: 'Make the app' }));
    await screen.findByText('2 tables: Orders, Customers');
    expect(sent.named('save_app')[0]!.args).toEqual({ app: { name: ' Sales ', tables: ['orders', 'customers'] }, rename_from: null });
    expect(apps.current).toBe('Sales');
  });

  it('renames the current app, which stays current; moves it; and deletes it after asking', async () => {
    const sent = engine([
      { name: 'Stock', tables: [] },
      { name: 'Sales', tables: ['customers'] },
    ]);
    await apps.load();
    apps.select('Sales');
    render(AppsScreen);
    const sales = () => screen.getByText('Sales').closest('li')!;
    expect(within(sales()).getByRole('button', { name: 'Move down' })).toBeDisabled();
    await fireEvent.click(within(sales()).getByRole('button', { name: 'Move up' }));
    await screen.findByText('Sales');
    expect(sent.named('reorder_apps')[0]!.args).toEqual({ names: ['Sales', 'Stock'] });
    await fireEvent.click(within(sales()).getByRole('button', { name: 'Edit' }));
    await fireEvent.input(screen.getByDisplayValue('Sales'), { target: { value: 'Sales 2025' } });
    await fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    await screen.findByText('Sales 2025');
    expect(apps.current).toBe('Sales 2025');
    await fireEvent.click(within(screen.getByText('Sales 2025').closest('li')!).getByRole('button', { name: 'Edit' }));
    await fireEvent.click(screen.getByRole('button', { name: 'Delete this app' }));
    const ask = screen.getByRole('alertdialog');
    expect(ask).toHaveTextContent('Delete the app “Sales 2025”? Its tables, forms and reports stay exactly as they are.');
    await fireEvent.click(within(ask).getByRole('button', { name: 'Delete this app' }));
    await screen.findByText('Stock');
    expect(screen.queryByText('Sales 2025')).toBeNull();
    expect(apps.current).toBeNull();
  });

  it('suggests a safe file name and writes nothing when the person cancels', async () => {
    engine([{ name: 'A/B', tables: [] }]);
    await apps.load();
    const asked: string[] = [];
    const writes: string[] = [];
    giveServices({
      files: { chooseTemplateToSave: async (s: string) => (asked.push(s), null), writeText: async (p: string) => writes.push(p) } as unknown as FilesAdapter,
    });
    render(AppsScreen);
    await fireEvent.click(screen.getByRole('button', { name: 'Export…' }));
    await Promise.resolve();
    expect(asked).toEqual(['A-B.vlkt']);
    expect(writes).toEqual([]);
  });
});
