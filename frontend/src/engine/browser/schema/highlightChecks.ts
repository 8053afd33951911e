// The checks of a field's highlights before they are kept, as the host makes them: at most four,
// each condition a yes-or-no test of the record (worked-out fields and related records may be read,
// but no summary of other records), each style one the database has.
import type { FieldDef, Highlight } from '../../../wire/generated/commands';
import { describeKind } from '../../../formula/kinds';
import type { EngineCore } from '../ground/engineCore';
import { compiledFor } from './formulaFailure';
import { invalid, refuse, said } from '../value/refusals';
import type { TableState } from '../ground/state';

export const MOST_HIGHLIGHTS = 4;

export function checkHighlights(e: EngineCore, t: TableState, field: FieldDef, highlights: readonly Highlight[]): void {
  if (highlights.length > MOST_HIGHLIGHTS) {
    refuse(
      invalid(
        `a field can wear ${MOST_HIGHLIGHTS} highlights, and this has ${highlights.length} \u2014 the first that matches wins, so more would never be seen anyway`,
        said('highlight.tooMany', { count: String(highlights.length), max: String(MOST_HIGHLIGHTS) }),
      ),
    );
  }
  const scope = { ...e.scopeOf(t), readsWorkedOut: true };
  for (const h of highlights) {
    const c = compiledFor(h.when, scope);
    if (!c.ok) refuse(invalid(c.text, c.said));
    if (c.formula.summarises.length > 0) {
      const joins = [...new Set(c.formula.summarises)].join("', '");
      refuse(
        invalid(
          `a highlight cannot summarise other records: '${joins}' is worked out from the records at the other end of a join. Put the summary in a field, and write the condition about that.`,
          said('highlight.summarises', { joins }),
        ),
      );
    }
    if (c.formula.kind.name !== 'boolean') {
      const kind = describeKind(c.formula.kind);
      refuse(
        invalid(
          `a highlight's condition has to be a yes-or-no test, and this works out to ${kind}. Try something like ${field.display_name} > 0.`,
          said('highlight.notYesNo', { field: field.display_name, kind }),
        ),
      );
    }
    if (!e.state.styles.has(h.style)) refuse(invalid(`there is no style called '${h.style}'`, said('style.noSuch', { name: h.style })));
  }
}
