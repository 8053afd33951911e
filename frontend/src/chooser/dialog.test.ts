import { describe, expect, it } from 'vitest';
import { filterLine, nonceOf } from './dialog';

describe('the browser file chooser', () => {
  it('describes its filters', () => {
    expect(
      filterLine([
        { name: 'Databases', extensions: ['vlk'] },
        { name: 'All files', extensions: ['*'] },
      ]),
    ).toBe('Databases (*.vlk); All files (*)');
    expect(filterLine([{ name: 'Templates', extensions: ['vlkt', 'json'] }])).toBe('Templates (*.vlkt, *.json)');
  });

  it('reads only a hexadecimal nonce from its address', () => {
    expect(nonceOf('?nonce=0123456789abcdef0123')).toBe('0123456789abcdef0123');
    expect(nonceOf('?nonce=<script>')).toBeNull();
    expect(nonceOf('?nonce=ab')).toBeNull();
    expect(nonceOf('')).toBeNull();
  });
});
