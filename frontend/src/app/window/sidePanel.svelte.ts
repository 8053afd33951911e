// The side panel store: whether a self-hiding panel is slid out.
import { pageHost } from '../../engine/host';

export const narrowWidth = 720;
export const wideWidth = 900;

class SidePanelStore {
  out = $state(false);
  show(): void {
    this.out = true;
  }
  hide(): void {
    this.out = false;
  }
}

export const sidePanel = new SidePanelStore();

/** Follows the hide setting: the window's smallest width, and a slid-out panel slides in when it is turned off. */
export function followHideSetting(hide: boolean): void {
  void pageHost()
    .window?.setMinWidth(hide ? narrowWidth : wideWidth)
    .catch(() => undefined);
  if (!hide) sidePanel.hide();
}
