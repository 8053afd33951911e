// What wears a text style, found as the host finds it before a style may be deleted: the text and
// field items of forms and of certificates, then highlights of fields, each group in name order.
import type { Item, Said } from '../../../wire/generated/commands';
import type { EngineCore } from '../ground/engineCore';
import { invalid, refuse, said, withList, withPart } from '../value/refusals';

type Wearer =
  | { kind: 'design'; name: string }
  | { kind: 'fields'; design: string; fields: string[]; certificate: boolean }
  | { kind: 'highlight'; table: string; field: string };

const LISTED_WEARERS = 8;

// Lower-cased first, then the names themselves.
const nameBefore = (a: string, b: string) => {
  const la = a.toLowerCase();
  const lb = b.toLowerCase();
  if (la !== lb) return la < lb ? -1 : 1;
  return a < b ? -1 : a > b ? 1 : 0;
};

export function fieldLabel(e: EngineCore, item: Extract<Item, { item: 'field' }>, table: string): string {
  let far: string | null = table;
  if (item.via) {
    far = null;
    for (const r of e.state.relationships.values()) {
      if (r.name !== item.via) continue;
      far = r.from.table === table ? r.to.table : r.to.table === table ? r.from.table : null;
      if (far !== null) break;
    }
  }
  const shown = (far !== null ? e.state.tables.get(far)?.def.fields.find((f) => f.ident === item.field)?.display_name : undefined) ?? item.field;
  return item.via ? `${item.via} \u203a ${shown}` : shown;
}

function designWearers(e: EngineCore, style: string, items: Item[], design: string, table: string, certificate: boolean): Wearer[] {
  const out: Wearer[] = [];
  if (items.some((i) => i.item === 'text' && i.style_name === style)) out.push({ kind: 'design', name: design });
  const labels: string[] = [];
  for (const i of items) {
    if (i.item !== 'field' || i.style_name !== style) continue;
    const label = fieldLabel(e, i, table);
    if (!labels.includes(label)) labels.push(label);
  }
  if (labels.length > 0) out.push({ kind: 'fields', design, fields: labels, certificate });
  return out;
}

function wearersOf(e: EngineCore, style: string): Wearer[] {
  const byDesign = (list: [string, Wearer[]][]) => list.sort((a, b) => nameBefore(a[0], b[0])).flatMap(([, w]) => w);
  const forms: [string, Wearer[]][] = [];
  for (const t of e.state.tables.values()) {
    for (const f of t.forms.values()) forms.push([f.design.name, designWearers(e, style, f.design.items, f.design.name, t.def.ident, false)]);
  }
  const certificates: [string, Wearer[]][] = [];
  for (const r of e.state.reports.values()) {
    const l = r.design.layout;
    if (l.layout === 'certificate') certificates.push([r.design.name, designWearers(e, style, l.form.items, r.design.name, r.design.table, true)]);
  }
  const highlights: Wearer[] = [];
  for (const t of e.state.tables.values()) {
    for (const f of t.def.fields)
      if (f.formatting.some((h) => h.style === style)) highlights.push({ kind: 'highlight', table: t.def.display_name, field: f.display_name });
  }
  highlights.sort((a, b) => (a.kind === 'highlight' && b.kind === 'highlight' ? nameBefore(a.table, b.table) || nameBefore(a.field, b.field) : 0));
  return [...byDesign(forms), ...byDesign(certificates), ...highlights];
}

function wearerText(w: Wearer): string {
  if (w.kind === 'design') return `'${w.name}'`;
  if (w.kind === 'highlight') return `a highlight on '${w.table} \u00b7 ${w.field}'`;
  return w.fields.length === 1 ? `'${w.fields[0]}' on '${w.design}'` : `${w.fields.length} fields on '${w.design}'`;
}

function wearerSaid(w: Wearer): Said {
  if (w.kind === 'design') return said('style.wearer', { name: w.name });
  if (w.kind === 'highlight') return said('style.highlightWearer', { field: w.field, table: w.table });
  if (w.fields.length === 1) return said(w.certificate ? 'style.certificateFieldWearer' : 'style.fieldWearer', { field: w.fields[0]!, form: w.design });
  return said(w.certificate ? 'style.certificateFieldsWearer' : 'style.fieldsWearer', { count: String(w.fields.length), form: w.design });
}

/** Refuses to delete a style something still wears, naming the first eight wearers. */
export function checkStyleUnworn(e: EngineCore, style: string): void {
  const wearers = wearersOf(e, style);
  if (wearers.length === 0) return;
  const listed = wearers.slice(0, LISTED_WEARERS).map((w) => ({ text: wearerText(w), said: wearerSaid(w) }));
  const text = listed.map((w) => w.text).join(', ');
  const rest = wearers.length - listed.length;
  if (rest === 0) {
    refuse(invalid(`the style '${style}' is used by ${text} \u2014 restyle those first`, withList(said('style.inUse', { name: style }), 'wearers', listed)));
  }
  const more = `${rest} more`;
  const message = withPart(
    withList(said('style.inUseMore', { name: style }), 'wearers', listed),
    'rest',
    more,
    said('style.moreWearers', { count: String(rest) }),
  );
  refuse(invalid(`the style '${style}' is used by ${text} and ${more} \u2014 restyle those first`, message));
}
