import { describe, expect, it } from 'vitest';
import { translateIn, type Translate } from '../../i18n';
import { builtInTemplates } from '../templates/builtIn/index';
import { translateTemplate } from '../templates/translate';
import { keptStyleLine, templateCard } from './templateCards';

const inLanguage =
  (code: string): Translate =>
  (key, params) =>
    translateIn(code, key, params);
const customers = builtInTemplates[0]!;
const app = (name: string) => ({ name, tables: ['t1'] });

describe('a template card', () => {
  it('counts the parts, and names the tables it would share when its app is not here', () => {
    const card = templateCard(customers, inLanguage('en'), [app('Sales')], [{ display_name: ' customers ' }, { display_name: 'Orders' }]);
    expect(card).toMatchObject({
      name: 'Customer Manager',
      tables: 'Tables: Customers, Interactions',
      includes: 'Includes 2 tables, 2 forms, 2 reports, 2 saved finds, 1 worksheet, pinned to Home where it helps.',
      shares: 'Shares the “Customers” table already in this database.',
      here: null,
    });
  });

  it('offers the app already here instead of sharing, and leaves out the includes line without forms or reports', () => {
    const bare = { ...customers, forms: [], reports: undefined };
    const card = templateCard(bare, inLanguage('en'), [app('customer manager ')], [{ display_name: 'Customers' }]);
    expect(card).toMatchObject({ includes: null, shares: null, here: { name: 'customer manager ' } });
  });

  it('reads in the page language', () => {
    const card = templateCard(translateTemplate(customers, 'de'), inLanguage('de'), [], []);
    expect([card.name, card.tables, card.includes]).toEqual([
      'Kundenverwaltung',
      'Tabellen: Kunden, Kundenkontakte',
      'Enthält 2 Tabellen, 2 Formulare, 2 Berichte, 2 gespeicherte Suchen, 1 Arbeitsblatt, an die Startseite angeheftet, wo es hilft.',
    ]);
  });

  it('tells how a kept style differs', () => {
    const style = { name: 'Heading', size_pt: 14, bold: true, italic: false, align: 'left' as const, color: '#1F2937' };
    expect(keptStyleLine({ name: 'Heading', ours: style, theirs: { ...style, size_pt: 18, bold: false } }, inLanguage('en'))).toBe(
      '“Heading” was kept as this database has it, 14 pt, bold; the template’s is 18 pt, not bold.',
    );
  });
});
