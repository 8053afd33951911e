// The in-browser engine's relationship commands: a relationship kept by name, checked against the
// tables it joins; the panels sorted over it and, when it goes, what used it are mended with it.
import type { Relationship } from '../../../wire/generated/commands';
import { answer, done } from '../ground/engineCore';
import type { Handlers } from '../ground/handlerTypes';
import { byName, dropNamed } from '../designs/designNames';
import { checkRelationship } from '../schema/relationshipCheck';
import { liveRelationship, related } from '../schema/relationshipListing';
import { clearStalePanelSorts } from './panelSorts';
import { clearRelationshipUses } from './relationshipUses';

export const relationshipHandlers = {
  // One whose table or key field has gone is not listed, as the host lists none then.
  list_relationships: (e) =>
    answer(
      'relationships',
      byName([...e.state.relationships.values()].filter((r) => liveRelationship(e, r.name))).map((r) => related(e, r)),
    ),
  save_relationship: (e, a) => {
    const r = a.relationship;
    const from = e.table(r.from.table).def;
    const to = e.table(r.to.table).def;
    const name = r.name.trim();
    checkRelationship(r, name, from, to, e.state.relationships.values());
    const kept: Relationship = { name, from: { table: r.from.table, fields: [...r.from.fields] }, to: { table: r.to.table, fields: [...r.to.fields] } };
    e.state.relationships.set(name, kept);
    clearStalePanelSorts(e, kept);
    return answer('relationship', related(e, kept));
  },
  delete_relationship: (e, a) => {
    const r = e.state.relationships.get(a.name);
    // One the listing no longer shows (a table gone) goes without a look at what used it.
    if (r && e.state.tables.has(r.from.table) && e.state.tables.has(r.to.table)) clearRelationshipUses(e, a.name, a.take_dependants ?? false);
    dropNamed(e.state.relationships, a.name);
    return done();
  },
} satisfies Partial<Handlers>;
