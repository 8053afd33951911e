import { describe, expect, it, vi } from 'vitest';
import { BrowserChooserStore } from './browserChooser.svelte';

describe("the page's side of the browser file chooser", () => {
  it('opens the chooser where the bridge says, and offers a click when the browser kept it shut', () => {
    let opens = false;
    const openWindow = vi.fn(() => opens);
    const chooser = new BrowserChooserStore(openWindow);
    chooser.waiting('http://127.0.0.1:7/?nonce=ab');
    expect(openWindow).toHaveBeenCalledWith('http://127.0.0.1:7/?nonce=ab');
    expect(chooser.blocked).toBe(true);
    opens = true;
    chooser.open();
    expect(chooser.blocked).toBe(false);
    chooser.waiting('');
    expect(chooser.address).toBeNull();
    chooser.open();
    expect(openWindow).toHaveBeenCalledTimes(2);
  });
});
