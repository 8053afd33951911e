// The checks of a currency's settings, as the host makes them: a short symbol that cannot be read
// as part of the amount, and at most four places shown.
import type { Currency, FieldType } from '../../../wire/generated/commands';
import { invalid, refuse, said } from '../value/refusals';

const MOST_SYMBOL = 8;
const MOST_PLACES = 4;

// A control character, a digit, a sign, a bracket, a point or a comma.
const readsAsNumber = (symbol: string) => /[\u0000-\u001f\u007f-\u009f0-9()+,\-.]/u.test(symbol);

export function checkCurrency(currency: Currency, name: string): void {
  const symbol = currency.symbol.trim();
  if (symbol === '') refuse(invalid(`'${name}' needs a currency symbol, such as $ or \u20ac.`, said('currency.noSymbol', { field: name })));
  if ([...symbol].length > MOST_SYMBOL) {
    refuse(
      invalid(
        `A currency symbol can have up to ${MOST_SYMBOL} characters. '${symbol}' is longer.`,
        said('currency.symbolTooLong', { most: String(MOST_SYMBOL), symbol }),
      ),
    );
  }
  if (readsAsNumber(symbol)) {
    refuse(
      invalid(
        `'${symbol}' cannot be a currency symbol. It holds a digit, a sign, a bracket, a point or a comma, which would read as part of the amount.`,
        said('currency.symbolReadsAsNumber', { symbol }),
      ),
    );
  }
  if (currency.places > MOST_PLACES) {
    const places = String(currency.places);
    refuse(
      invalid(`A currency field can show 0 to ${MOST_PLACES} decimal places, not ${places}.`, said('currency.places', { most: String(MOST_PLACES), places })),
    );
  }
}

/** The type with its currency symbol trimmed, as it is kept. */
export function tidyCurrency(type: FieldType): FieldType {
  if (type.kind !== 'decimal' || !type.currency) return type;
  return { ...type, currency: { ...type.currency, symbol: type.currency.symbol.trim() } };
}
