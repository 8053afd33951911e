import { afterEach, describe, expect, it } from 'vitest';
import { hostErrorText, messageOf, renderSaid } from './said';
import { HostError, SaidError, toHostError } from './errors';
import { catalogues, chooseLanguage, t } from '../i18n';
import type { CommandError } from '../wire/protocol';

const host = (cause: CommandError) => toHostError(cause);

afterEach(() => chooseLanguage('en'));

describe('rendering engine messages', () => {
  it('shows a refused read in the frame of host.denied', () => {
    const denied = host({ error: 'denied', data: { action: 'read', said: { key: 'denied.read', params: { table: 'Customers' } } } });
    expect(hostErrorText(t, denied)).toBe("You are not allowed to read 'Customers'.");
    const bare = host({ error: 'denied', data: { action: 'delete things', said: null } });
    expect(hostErrorText(t, bare)).toBe('You are not allowed to delete things.');
  });

  it('shows a refusal worded whole as it is, not in the frame of host.denied', () => {
    const hidden = host({
      error: 'denied',
      data: { action: 'read the e-mail addresses', said: { key: 'messages.addressesHidden', params: { table: 'Customers' } } },
    });
    expect(hostErrorText(t, hidden)).toBe(t('engine.messages.addressesHidden', { table: 'Customers' }));
    expect(hostErrorText(t, hidden)).toMatch(/^Your role does not show the e-mail addresses in “Customers”/);
  });

  it.each([
    [1, '1 record changed since you read it.'],
    [3, '3 records changed since you read them.'],
  ])('uses the plural form of host.stale for %i rows', (n, text) => {
    expect(hostErrorText(t, host({ error: 'stale', data: { table: 't', rows: Array(n).fill(0) } }))).toBe(text);
  });

  it('shows the payload text when the said key has no English text', () => {
    const e = host({ error: 'invalid', data: { message: 'it broke', said: { key: 'no.suchKey', params: {} } } });
    expect(hostErrorText(t, e)).toBe('it broke');
    expect(renderSaid(t, { key: 'no.suchKey', params: {} })).toBeNull();
  });

  it('renders nested messages and joins lists in number order, skipping gaps', () => {
    catalogues.en!['engine.test.list'] = 'Pick {names}.';
    catalogues.en!['engine.test.outer'] = '{got} does not fit: {why}';
    expect(renderSaid(t, { key: 'test.list', params: { 'names.3': 'C', 'names.1': 'A' } })).toBe('Pick A, C.');
    const said = {
      key: 'value.wrongType',
      params: { got: '12a', field: 'Age', expected: 'whole numbers', expectedKey: 'expects.wholeNumbers' },
    };
    expect(renderSaid(t, said)).toBe("'12a' is not valid for Age, which holds whole numbers");
    chooseLanguage('de');
    expect(renderSaid(t, said)).toBe('„12a“ passt nicht in Age, das ganze Zahlen enthält');
    delete catalogues.en!['engine.test.list'];
    delete catalogues.en!['engine.test.outer'];
  });

  it('chooses the plural form of a said from its count', () => {
    const said = (n: string) => ({ key: 'value.tooPrecise', params: { got: '1.234', field: 'Price', scale: n, count: n } });
    expect(renderSaid(t, said('1'))).toBe("'1.234' has more than 1 decimal place, which Price cannot store exactly");
    expect(renderSaid(t, said('2'))).toBe("'1.234' has more than 2 decimal places, which Price cannot store exactly");
  });

  it('shows a path the program carries byte for byte with U+FFFD where a byte is not text', () => {
    // "B\xfcro" made in Latin-1, as the program carries it
    expect(renderSaid(t, { key: 'file.noDatabaseAt', params: { path: '/home/ann/B\uEFFCro.vlk' } })).toBe('there is no database at /home/ann/B\uFFFDro.vlk');
    expect(renderSaid(t, { key: 'file.noDatabaseAt', params: { path: '/home/ann/Büro.vlk' } })).toBe('there is no database at /home/ann/Büro.vlk');
  });

  it('writes a date parameter in the catalogue date format', () => {
    catalogues.en!['engine.test.date'] = 'Since {sinceDate}';
    chooseLanguage('de');
    expect(renderSaid(t, { key: 'test.date', params: { sinceDate: '2026-03-09' } })).toBe('Since 09.03.2026');
    delete catalogues.en!['engine.test.date'];
  });

  it('shows any thrown thing', () => {
    expect(messageOf(new Error('plain'))).toBe('plain');
    expect(messageOf('text failure')).toBe('Something went wrong inside the database: text failure');
    expect(messageOf(new SaidError('engine.file.nothingOpen'))).toBe('no database is open');
    expect(messageOf(new HostError('x', { error: 'not_found', data: { what: 'table Foo', said: null } }))).toBe('There is no table Foo.');
  });
});
