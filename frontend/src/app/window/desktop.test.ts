import { describe, expect, it } from 'vitest';
import { desktopAdapters } from './desktop';

// The desktop adapters over a bridge that answers one command the way the shell writes it.
function answering(name: string, answer: unknown) {
  return desktopAdapters(async (called) => {
    if (called !== name) throw `no ${called} here`;
    return answer;
  });
}

describe('the desktop adapters', () => {
  it('read the update check as the page names its outcomes', async () => {
    const offer = { version: 'v1.8.0', url: 'https://x.example/get', notes: 'Faster finds' };
    const cases: [unknown, unknown][] = [
      [null, null],
      [offer, offer],
      // A packager keeps the program up to date: the shell names it, the page only needs to know.
      [{ managed: 'flathub' }, 'managed'],
    ];
    for (const [written, read] of cases) {
      expect(await answering('check_for_update', written).updates.latest()).toEqual(read);
    }
  });
});
