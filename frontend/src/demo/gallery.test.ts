import { afterEach, describe, expect, it, vi } from 'vitest';
import { BrowserEngine } from '../engine/browser/browserEngine';
import { chosenState, startGallery } from './gallery';
import { galleryKeys, galleryStates, stateById, stateKey } from './states';
import { catalogues, chooseLanguage, languages } from '../i18n';

const ids =
  'bookshop new readonly slow silent unreachable waiting restored setaside telmstart telmstart2 report crosstablevels crosstabtotals telmcrosstab telmyears form news closed merge pairing seated workedout rules choices lookuplists startsas summary twofield uniquetogether joinedreport exportcsv macro panel lines linesstyled wideform formgone finds guessed importrefused approach importupdate update update-flatpak apps nobackups members telmdesigner telmdesigner2 contacts telmbrowse telmgrids telmnumbers telmadopt telmvariables telmback telmrds telmmessages'.split(
    ' ',
  );

afterEach(() => vi.useRealTimers());

const customerNames = async (engine: unknown) => {
  const e = engine as BrowserEngine;
  const page = await e.execute({ command: 'query_rows', args: { table: e.tableNamed('Customers'), limit: 100 } });
  return page.response === 'rows' ? page.data.rows.map((r) => r.values[0]) : [];
};

describe('the demo gallery', () => {
  it('has its 59 states in order, each building without a seed mistake', () => {
    vi.useFakeTimers();
    expect(galleryStates.map((s) => s.id)).toEqual(ids);
    for (const state of galleryStates) expect(() => state.build(), state.id).not.toThrow();
  });

  it('names every state and its note in all nine languages, and relabels the bar when the language changes', () => {
    expect(galleryKeys).toHaveLength(1 + 2 * 59);
    for (const language of languages)
      expect(
        galleryKeys.filter((k) => !catalogues[language]![k]),
        language,
      ).toEqual([]);
    expect(stateKey(stateById('update-flatpak'), 'name')).toBe('gallery.updateFlatpak.name');
    document.body.innerHTML = '<div id="frame"><h1>States</h1><p id="note"></p></div><div id="app"></div>';
    const frame = document.getElementById('frame')!;
    chooseLanguage('en', []);
    startGallery(frame, document.getElementById('note')!, document.getElementById('app')!, (() => {}) as never);
    const label = () => frame.querySelector('button[data-state="closed"]')!.textContent;
    expect(label()).toBe('Closed for maintenance');
    chooseLanguage('de', []);
    expect(label()).toBe('Wegen Wartung geschlossen');
    expect(frame.querySelector('h1')!.textContent).toBe('Zustände');
    chooseLanguage('en', []);
    expect(label()).toBe('Closed for maintenance');
  });

  it('chooses the state the address names, the bookshop without one, and the first state for an unknown one', () => {
    expect(chosenState('?state=slow').id).toBe('slow');
    expect(chosenState('').id).toBe('bookshop');
    expect(chosenState('?state=nowhere').id).toBe('bookshop');
    expect(stateById('nowhere')).toBe(galleryStates[0]);
  });

  it('makes the colleague’s changes on the news state’s engine only', async () => {
    vi.useFakeTimers();
    const news = stateById('news').build().engine;
    await vi.advanceTimersByTimeAsync(1000);
    const shop = stateById('bookshop').build().engine;
    const before = await customerNames(shop);
    await vi.advanceTimersByTimeAsync(25_000);
    expect(await customerNames(shop)).toEqual(before);
    const after = await customerNames(news);
    expect(after[0]).toEqual({ type: 'text', value: 'Ada Ashworth-Lane' });
    expect(after).toHaveLength(25);
  });

  it('closes the database for maintenance after 6 s and reopens it after 22 s', async () => {
    vi.useFakeTimers();
    const e = stateById('closed').build().engine as BrowserEngine;
    const c = e.tableNamed('Customers');
    const edit = () =>
      e.execute({
        command: 'commit_edit',
        args: {
          table: c,
          edits: [{ edit: 'update', id: 2, version: e.state.tables.get(c)!.rows[1]!.version, values: { notes: { type: 'text', value: 'x' } } }],
        },
      });
    await vi.advanceTimersByTimeAsync(6000);
    await expect(edit()).rejects.toMatchObject({ error: 'invalid', data: { said: { key: 'maintenance.closed' } } });
    await vi.advanceTimersByTimeAsync(16_000);
    await expect(edit()).resolves.toMatchObject({ response: 'committed' });
  });
});
