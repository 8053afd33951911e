// The page's side of the loopback bridge's file chooser: the chooser is a document of another origin,
// which this page only opens in a window of its own; the person answers there, never through this page.
import { cancelChooser, type OpenTab } from '../../engine/bridge';

/** Opens the chooser in a small window; false when the browser would not. */
const openChooserWindow: OpenTab = (address) => globalThis.open?.(address, 'velk-chooser', 'popup,width=720,height=640') != null;

class BrowserChooserStore {
  /** Where the waiting chooser is, or null when none waits. */
  address = $state<string | null>(null);
  /** The browser kept the chooser's window from opening: the person opens it with a click. */
  blocked = $state(false);

  constructor(private readonly openWindow: OpenTab = openChooserWindow) {}

  /** The bridge told where a chooser waits (the empty text: none any more). */
  waiting(address: string): void {
    if (address === '') {
      this.address = null;
      this.blocked = false;
      return;
    }
    this.address = address;
    this.open();
  }

  open(): void {
    if (this.address) this.blocked = !this.openWindow(this.address);
  }

  cancel(): void {
    this.address = null;
    this.blocked = false;
    void cancelChooser().catch(() => undefined);
  }
}

export { BrowserChooserStore };
export const browserChooser = new BrowserChooserStore();
