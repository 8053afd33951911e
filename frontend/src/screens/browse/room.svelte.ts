// The room store: how much of the window the records get — the browse header hidden, full screen,
// and the report screens' pages-only and actual-size choices. Display choices of this computer.
import { pageHost } from '../../engine/host';

type Remembered = 'hidden' | 'pagesOnly' | 'actualSize';

/** Each remembered choice: its local storage key and the value stored while it is on. */
const stored: Record<Remembered, [string, string]> = {
  hidden: ['velk.browseHeader', 'hidden'],
  pagesOnly: ['velk.reportPages', 'only'],
  actualSize: ['velk.reportPagesSize', 'actual'],
};

function read(choice: Remembered): boolean {
  const [key, on] = stored[choice];
  try {
    return globalThis.localStorage?.getItem(key) === on;
  } catch {
    return false;
  }
}

function keep(choice: Remembered, value: boolean): void {
  const [key, on] = stored[choice];
  try {
    if (value) globalThis.localStorage?.setItem(key, on);
    else globalThis.localStorage?.removeItem(key);
  } catch {
    // A display choice that cannot be stored lasts for this run only.
  }
}

export class RoomStore {
  hidden = $state(read('hidden'));
  fullScreen = $state(false);
  pagesOnly = $state(read('pagesOnly'));
  actualSize = $state(read('actualSize'));

  hide(on: boolean): void {
    this.hidden = on;
    keep('hidden', on);
  }

  toggleHidden(): void {
    this.hide(!this.hidden);
  }

  showPagesOnly(on: boolean): void {
    this.pagesOnly = on;
    keep('pagesOnly', on);
  }

  showActualSize(on: boolean): void {
    this.actualSize = on;
    keep('actualSize', on);
  }

  /** Asks the window to fill the screen or stop; the state follows what the window or document answers. */
  async toggleFullScreen(): Promise<boolean> {
    const host = pageHost().window;
    if (host) {
      try {
        const answer = await host.toggleFullScreen();
        if (typeof answer === 'boolean') this.fullScreen = answer;
      } catch {
        // The window stays as it was.
      }
      return this.fullScreen;
    }
    try {
      if (document.fullscreenElement) await document.exitFullscreen?.();
      else await document.documentElement.requestFullscreen?.();
    } catch {
      // The browser refused; what it shows now is read back below.
    }
    this.fullScreen = Boolean(document.fullscreenElement);
    return this.fullScreen;
  }
}

export const room = new RoomStore();
