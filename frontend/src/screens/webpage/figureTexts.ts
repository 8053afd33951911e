// Texts of the summary figures of a crosstab: figures of averages, and numbers shown as their field asks.
import type { FieldDef, FieldType, Shown, Value } from '../../wire/protocol';
import { showCurrency, showNumberAsCurrency } from '../../values/currency';
import { formatDecimalText, formatNumber, formatWhole } from '../../values/numbers';
import { regionOf, type Locales } from '../../values/locale';

/** A number as currency in a currency field; otherwise with at most the field's scale (else 2) decimals. */
export function numberText(value: Value, type: FieldType | null, locales: Locales, shown: Shown | null = null): string {
  const locale = regionOf(locales);
  if (type?.kind === 'decimal' && type.currency && value.type === 'decimal') return showCurrency(value.value, type.currency, locale.money);
  const money = type ? showNumberAsCurrency(value, type, locale.money) : null;
  if (money) return money;
  const n = value.type === 'number' ? value.value : value.type === 'decimal' || value.type === 'integer' ? Number(value.value) : NaN;
  if (!Number.isFinite(n)) return '';
  const places = type?.kind === 'decimal' ? type.scale : 2;
  return formatNumber(n, locale.numbers, places, shown?.separator !== false);
}

/** A figure of an average column: exact decimals keep the digits they have; counts are never money. */
export function averageFigureText(figure: Value | null, total: { field: FieldDef | null; summary: string }, locales: Locales): string {
  if (!figure || figure.type === 'null') return '';
  const locale = regionOf(locales);
  const type = total.field?.field_type ?? null;
  const shown = total.field?.shown ?? null;
  const grouping = shown?.separator !== false;
  switch (figure.type) {
    case 'decimal': {
      if (type?.kind === 'decimal' && type.currency && total.summary !== 'count') return showCurrency(figure.value, type.currency, locale.money);
      const places = (figure.value.split('.')[1] ?? '').length;
      return formatDecimalText(figure.value, locale.numbers, places, grouping);
    }
    case 'integer':
      return formatWhole(figure.value, locale.numbers, grouping);
    case 'number':
      return numberText(figure, type, locales, shown);
    default:
      return '';
  }
}
