// Which text a drop of files that no panel took shows: the place's own reason, else why messages can't land here.
import { pageHost } from '../../engine/host';

const olderHost = 'messages.setup.olderHost';
const elsewhere = 'messages.drop.elsewhere';
const nowhere = 'messages.drop.nowhere';
/** What a place that holds a Messages panel in Browse says while it shows Find. */
export const inFind = 'messages.drop.inFind';

export const dropNoticeKeys = [olderHost, elsewhere, nowhere, inFind];

/** The catalogue key of the drop notice for files dropped on `target`. */
export function dropNoticeKey(target: EventTarget | null): string {
  const own = target instanceof Element ? target.closest('[data-drop-why]')?.getAttribute('data-drop-why') : null;
  if (own) return own;
  if (pageHost().areas.messages.olderHost()) return olderHost;
  return pageHost().areas.messages.hasTables() ? elsewhere : nowhere;
}
