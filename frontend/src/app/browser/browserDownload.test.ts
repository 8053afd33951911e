// A page without the program hands an export to the person as a download, never only says it was made.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { browserExportFiles, downloadText } from './browserDownload';
import { bookshopSeed } from '../../engine/browser/seeds/bookshop';

describe('an export in a plain browser', () => {
  const made: { name: string; blob: Blob }[] = [];
  let blobOf = new Map<string, Blob>();
  afterEach(() => {
    vi.restoreAllMocks();
    made.length = 0;
    blobOf = new Map();
  });
  function watchDownloads() {
    let n = 0;
    URL.createObjectURL = vi.fn((blob: Blob) => {
      const url = `blob:export-${++n}`;
      blobOf.set(url, blob);
      return url;
    }) as never;
    URL.revokeObjectURL = vi.fn() as never;
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      made.push({ name: this.download, blob: blobOf.get(this.href)! });
    });
  }

  it('downloads the text under the last part of the path, and leaves nothing in the page', async () => {
    watchDownloads();
    downloadText('/somewhere/Customers.csv', '\uFEFFName\r\nAnn\r\n');
    expect(made.map((m) => m.name)).toEqual(['Customers.csv']);
    // The byte-order mark a spreadsheet reads the text's encoding by goes out with it.
    expect([...new Uint8Array(await made[0]!.blob.arrayBuffer())]).toEqual([...new TextEncoder().encode('\uFEFFName\r\nAnn\r\n')]);
    expect(document.querySelectorAll('a[download]')).toHaveLength(0);
    await browserExportFiles().write('History.csv', 'x');
    expect(made.map((m) => m.name)).toEqual(['Customers.csv', 'History.csv']);
  });

  it('reaches the person from the in-page engine, with the records it counts', async () => {
    watchDownloads();
    const engine = bookshopSeed({ onExport: downloadText });
    const table = engine.tableNamed('Customers');
    const out = await engine.execute({ command: 'export_csv', args: { table, find: null, sort: [], path: 'Customers.csv' } });
    expect(out.response).toBe('exported');
    expect(made.map((m) => m.name)).toEqual(['Customers.csv']);
    const lines = (await made[0]!.blob.text()).split('\r\n').filter((l) => l !== '');
    expect(lines.length - 1).toBe(out.response === 'exported' ? Number(out.data.records) : -1);
  });
});
