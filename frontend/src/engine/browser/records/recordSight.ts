// Which records of a table a signed-in user's role shows, as the host works out its sight: the
// role's record filter, and on a message table the messages of the customers the role shows.
import { evaluateFormula } from '../../../formula';
import type { EngineCore } from '../ground/engineCore';
import { splitMessageFilter } from '../schema/messageGrants';
import { joinedFields, keyText, keyValue } from '../schema/messageJoin';
import type { MessageTableState, StoredRow, TableState } from '../ground/state';

export type RecordTest = (row: StoredRow) => boolean;

const noRecord: RecordTest = () => false;

/** The set-up of a message table whose customers' table is there; a set-up whose customers went has none. */
function followedSetup(e: EngineCore, table: string): MessageTableState | undefined {
  const m = e.state.messageTables.get(table);
  return m && e.state.tables.has(m.customers) ? m : undefined;
}

function filterTest(e: EngineCore, t: TableState, filter: string): RecordTest {
  return (row) => {
    const v = evaluateFormula(filter, t.def, e.recordOf(t, row));
    return v !== null && v.type === 'boolean' && v.value;
  };
}

/**
 * The messages whose join fields hold those of a customer record the role shows; none when the
 * customers are a message table themselves or the join no longer holds. Null when the role shows
 * every customer.
 */
function customersTest(e: EngineCore, table: string, m: MessageTableState): RecordTest | null {
  const customers = e.table(m.customers);
  const nested = followedSetup(e, m.customers) !== undefined;
  const shown = nested ? noRecord : recordTest(e, customers);
  if (!shown) return null;
  const join = joinedFields(e, table, m);
  if (join === 'gone' || join === 'moved') return noRecord;
  const keys = (row: StoredRow, fields: string[]) => fields.map((f) => keyValue(row, f));
  // As in SQL, a key holding nothing matches no customer.
  const held = new Set(
    customers.rows.filter((r) => shown(r) && keys(r, join.customers).every((v) => v.type !== 'null')).map((r) => keyText(keys(r, join.customers))),
  );
  return (row) => held.has(keyText(keys(row, join.messages)));
}

/** The test the acting user's role puts a table's records to, or null when it shows them all. */
export function recordTest(e: EngineCore, t: TableState): RecordTest | null {
  const grant = e.userGrant(t.def.ident);
  // Only a grant that lets the role read takes part: one that does not narrows nothing.
  if (!e.asUser || !grant?.permissions.read) return null;
  const setup = followedSetup(e, t.def.ident);
  let filter = grant.filter;
  if (filter !== null) {
    const split = splitMessageFilter(filter);
    // Off a message table the marker keeps its plain meaning: no record.
    if (setup) filter = split.own;
    else if (split.follows) return noRecord;
  }
  const own = filter !== null ? filterTest(e, t, filter) : null;
  const through = setup ? customersTest(e, t.def.ident, setup) : null;
  if (own && through) return (row) => own(row) && through(row);
  return own ?? through;
}
