// Opening a web address through the page's opener; a failure comes back as the opener's message, for
// the page to show where the person clicked.
import { pageHost } from '../engine/host';
import { messageOf } from '../engine/said';

/** Opens the address; the empty text when it opened, otherwise the opener's message. */
export async function openAddress(url: string): Promise<string> {
  try {
    await pageHost().linkOpener.open(url);
    return '';
  } catch (failure) {
    return messageOf(failure);
  }
}
