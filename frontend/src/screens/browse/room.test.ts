import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { giveServices, resetHost } from '../../testing/fakeHost';
import { fireEvent, render, screen } from '@testing-library/svelte';
import { room, RoomStore } from './room.svelte';
import RoomStrip from './RoomStrip.svelte';

beforeEach(() => localStorage.clear());
afterEach(() => {
  resetHost();
  vi.restoreAllMocks();
});

describe('the room store', () => {
  it.each([
    { choice: 'hidden', set: (r: RoomStore, on: boolean) => r.hide(on), key: 'velk.browseHeader', value: 'hidden' },
    { choice: 'pagesOnly', set: (r: RoomStore, on: boolean) => r.showPagesOnly(on), key: 'velk.reportPages', value: 'only' },
    { choice: 'actualSize', set: (r: RoomStore, on: boolean) => r.showActualSize(on), key: 'velk.reportPagesSize', value: 'actual' },
  ] as const)('remembers $choice across starts, and forgets it when turned off', ({ choice, set, key, value }) => {
    expect(new RoomStore()[choice]).toBe(false);
    set(new RoomStore(), true);
    expect(localStorage.getItem(key)).toBe(value);
    expect(new RoomStore()[choice]).toBe(true);
    set(new RoomStore(), false);
    expect(localStorage.getItem(key)).toBeNull();
    expect(new RoomStore()[choice]).toBe(false);
  });

  it('starts with the choice off when storage fails, and keeps a choice for the run when it cannot store it', () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('no storage');
    });
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('no storage');
    });
    const room = new RoomStore();
    expect(room.hidden).toBe(false);
    room.toggleHidden();
    expect(room.hidden).toBe(true);
  });

  it('follows what the window answers to full screen, and keeps its state when the window fails', async () => {
    let answer: unknown = true;
    const toggleFullScreen = vi.fn(async () => {
      if (answer instanceof Error) throw answer;
      return answer;
    });
    giveServices({ window: { setTitle: async () => null, setMinWidth: async () => null, takeFunctionKeys: async () => null, toggleFullScreen } });
    const room = new RoomStore();
    expect(await room.toggleFullScreen()).toBe(true);
    answer = new Error('gone');
    expect(await room.toggleFullScreen()).toBe(true);
    answer = false;
    expect(await room.toggleFullScreen()).toBe(false);
    expect(toggleFullScreen).toHaveBeenCalledTimes(3);
  });
});

describe('the strip shown while the header is hidden', () => {
  it('shows the count and brings the header back', async () => {
    room.hide(true);
    render(RoomStrip, { count: '3 records' });
    expect(screen.getByRole('region', { name: 'The records shown' })).toHaveTextContent('3 records');
    await fireEvent.click(screen.getByRole('button', { name: 'Show the header' }));
    expect(room.hidden).toBe(false);
    expect(localStorage.getItem('velk.browseHeader')).toBeNull();
  });
});
