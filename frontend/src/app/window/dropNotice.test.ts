import { afterEach, describe, expect, it } from 'vitest';
import { dropNoticeKey } from './dropNotice';
import { pageHost } from '../../engine/host';

const idle = pageHost().areas.messages;

afterEach(() => {
  pageHost().areas.messages = idle;
  document.body.innerHTML = '';
});

describe('the drop notice', () => {
  it.each([
    [false, false, 'messages.drop.nowhere'],
    [false, true, 'messages.drop.elsewhere'],
    [true, false, 'messages.setup.olderHost'],
    [true, true, 'messages.setup.olderHost'],
  ])('with an older host %s and message tables %s says %s', (older, tables, key) => {
    pageHost().areas.messages = { ...idle, olderHost: () => older, hasTables: () => tables };
    document.body.innerHTML = '<div><span id="spot">here</span></div>';
    expect(dropNoticeKey(document.getElementById('spot'))).toBe(key);
  });

  it('prefers the reason of the nearest place around the drop', () => {
    pageHost().areas.messages = { ...idle, olderHost: () => true, hasTables: () => true };
    document.body.innerHTML = '<div data-drop-why="messages.drop.elsewhere"><div data-drop-why="messages.drop.nowhere"><span id="spot"></span></div></div>';
    expect(dropNoticeKey(document.getElementById('spot'))).toBe('messages.drop.nowhere');
    expect(dropNoticeKey(null)).toBe('messages.setup.olderHost');
  });
});
