// The step runner's world made of the page's own stores: the grid of the table screen, the navigation,
// the variables and the lists of designs.
import type { Translate } from '../../i18n';
import type { Value } from '../../wire/protocol';
import type { SavedForm } from '../../wire/generated/commands';
import { grid } from './store/grid.svelte';
import { panels } from '../../app/panels.svelte';
import { safeId, safeVersion } from '../../values/rowValues';
import { navigation } from '../../app/window/navigation.svelte';
import { variables } from '../../app/variables.svelte';
import { findsList, queries } from '../../app/designs/findsList.svelte';
import { findAgain } from '../../app/findAgain.svelte';
import { schema } from '../../app/schema.svelte';
import { settleEdit } from '../../ui/focus';
import { pageHost } from '../../engine/host';
import { linkKinds } from '../links/linkKinds.svelte';
import { formsList } from '../../app/designs/formsList.svelte';
import { gridsList } from '../../app/designs/gridsList.svelte';
import { macrosList } from '../../app/designs/macrosList.svelte';
import { reportSteps } from '../macros/reportSteps';
import { StepFailure, StepHeld } from '../macros/stops';
import { messageOf } from '../../engine/said';
import type { RunWorld } from '../macros/runWorld';
import { relatedFind } from '../macros/relatedStep';
import { recordLabel } from '../macros/recordLabel';
import { relationships } from '../../app/relationships.svelte';
import { apps } from '../../app/apps.svelte';
import { engineClient } from '../../engine/client';

function currentValues(): Record<string, Value> {
  const out: Record<string, Value> = {};
  const row = grid.place.currentRow;
  const draft = grid.place.currentDraft;
  for (const field of grid.fields) {
    if (row) out[field.ident] = grid.cell(row, field.ident);
    else if (draft) out[field.ident] = grid.session.draftCell(draft, field);
    else out[field.ident] = { type: 'null' };
  }
  return out;
}

/** Selects the app of that name (letter case aside) when it holds the table; any other name changes nothing. */
async function chooseApp(name: string, table: string): Promise<void> {
  if (!apps.loaded) await apps.load();
  const wanted = name.toLocaleLowerCase();
  const app = apps.all.find((a) => a.name.toLocaleLowerCase() === wanted && a.tables.includes(table));
  if (app) apps.select(app.name);
}

/** Waits until the grid has no read under way (a save reads its records again without being awaited). */
async function readsSettled(): Promise<void> {
  for (let i = 0; i < 500 && grid.paging.loading; i++) await new Promise((resolve) => setTimeout(resolve, 10));
}

export function gridWorld(): RunWorld {
  return {
    table: () => grid.table,
    def: () => grid.def,
    current: () => {
      const row = grid.place.currentRow;
      const id = safeId(row?.id);
      if (row && id !== null) return { kind: 'row', id };
      const draft = grid.place.currentDraft;
      return draft ? { kind: 'draft', key: draft.key } : null;
    },
    values: currentValues,
    changed: () => {
      const id = safeId(grid.place.currentRow?.id);
      return new Set(id === null ? [] : grid.fields.filter((f) => grid.session.isChanged(id, f.ident)).map((f) => f.ident));
    },
    anyRecord: () => grid.place.formCount > 0,
    type: (ident, value) => {
      const row = grid.place.currentRow;
      const id = safeId(row?.id);
      if (row && id !== null) grid.edit(id, ident, value);
      else if (grid.place.currentDraft) grid.session.editDraft(grid.place.currentDraft.key, ident, value);
    },
    isDeleting: () => {
      const id = safeId(grid.place.currentRow?.id);
      return id !== null && grid.session.isDeleting(id);
    },
    markDelete: () => {
      const id = safeId(grid.place.currentRow?.id);
      if (id !== null) grid.toggleDelete(id);
    },
    dirty: () => grid.session.dirty,
    save: async () => {
      const saved = await grid.session.save();
      if (!saved && grid.paging.error) throw grid.paging.error;
      return saved;
    },
    addDraft: (values) => {
      const key = grid.addDraft();
      for (const [ident, value] of Object.entries(values)) grid.session.editDraft(key, ident, value);
    },
    settleEdits: async () => {
      await settleEdit();
      while (panels.sending) await panels.settling();
      if (panels.count === 0) return true;
      return panels.settle(grid.table, safeId(grid.place.currentRow?.id));
    },
    variables: async (table) => {
      await variables.ensure(table);
      return variables.forTable(table).map((v) => ({ ident: v.ident, name: v.name, field_type: v.field_type, value: variables.valueOf(table, v.ident) }));
    },
    setVariable: (table, ident, value) => variables.set(table, ident, value),
    macros: async (table, reread) => {
      if (reread || !macrosList.has(table)) await macrosList.load(table);
      return macrosList.forTable(table);
    },
    forms: async (table, reread): Promise<SavedForm[]> => {
      if (reread || !formsList.has(table)) await formsList.load(table);
      return formsList.forTable(table);
    },
    shownForm: () => (navigation.currentTable === grid.table ? navigation.currentForm : null),
    tableName: (ident) => schema.nameOf(ident),
    openLink: async (url) => {
      await pageHost().linkOpener.openLink(url);
    },
    linkKinds: () => linkKinds.openable,
    view: {
      showForm: async (table, form, gridName) => {
        if (gridName) await gridsList.load(table);
        navigation.openTable(table, form, gridName);
        await grid.place.showForm(form !== null);
      },
      goTo: (which) => grid.place.goTo(which),
      runFind: async (table, name) => {
        // Read afresh: a change of a field's type may have deleted or rewritten the find since the
        // list was read, and its old criteria would select other records.
        await findsList.load(table);
        const found = findsList.forTable(table).find((f) => f.name === name);
        if (!found) return false;
        await grid.show(table, found.find, name);
        return true;
      },
      showAll: () => grid.showAll(),
      sortBy: (field, descending) => grid.sortBy(field, descending),
      findAgain: (table) => findAgain.open(table, navigation.currentForm),
      openSummary: async (name) => {
        await queries.load();
        const query = queries.saved.find((q) => q.name === name);
        if (!query) return false;
        navigation.show({ screen: 'query', table: query.query.table, query: name });
        return true;
      },
      openTable: async (table, form, find, app) => {
        if (!schema.has(table)) await schema.load();
        if (!schema.has(table)) return 'gone';
        let saved = null;
        if (find) {
          await findsList.load(table);
          saved = findsList.forTable(table).find((f) => f.name === find) ?? null;
          if (!saved) return 'noFind';
        }
        if (form) {
          await formsList.load(table);
          if (!formsList.forTable(table).some((s) => s.form.name === form)) return 'noForm';
        }
        const go = async () => {
          if (saved) await grid.show(table, saved.find, saved.name);
          else if (table === grid.table) await grid.showAll();
          else await grid.open(table);
          if (app) await chooseApp(app, table);
          navigation.openTable(table, form, null);
        };
        if (table === grid.table) {
          await go();
          return 'shown';
        }
        const stayed = await new Promise<boolean>((resolve) =>
          grid.guard.leaveThen(
            () => resolve(false),
            () => resolve(true),
          ),
        );
        if (stayed) return 'stayed';
        await go();
        return 'shown';
      },
      exportRecords: async () => {
        if (grid.def && grid.fields.length === 0) return 'nothing';
        await grid.exportCsv();
        if (grid.paging.error) throw new StepFailure(messageOf(grid.paging.error));
        return 'done';
      },
      report: (kind, name, path, t) => reportSteps().run(kind, name, path, t),
      showRelated: async (name, form, t) => {
        const table = grid.table;
        const def = grid.def;
        const row = grid.place.currentRow;
        const id = safeId(row?.id);
        if (!table || !def || !row || id === null) throw new StepFailure(t('formView.steps.noRecord'));
        await relationships.load();
        const shown = new Set(grid.fields.map((f) => f.ident));
        const values = def.fields.map((f) => grid.window.valueRead(row, f.ident));
        const found = relatedFind(
          relationships.named(name),
          name,
          table,
          def.display_name,
          id,
          (field) => (shown.has(field) ? grid.window.valueRead(row, field) : undefined),
          (gathered) => recordLabel(values, def, gathered),
        );
        if ('problem' in found) throw new StepFailure(t(found.problem, found.params));
        try {
          await engineClient().rows(found.other, [], 0, 1, found.find);
        } catch (failure) {
          throw new StepFailure(messageOf(failure, t));
        }
        if (form) {
          await formsList.load(found.other);
          if (!formsList.forTable(found.other).some((s) => s.form.name === form)) {
            throw new StepFailure(t('openTable.noForm', { name: form, table: schema.nameOf(found.other) }));
          }
        }
        // Named as the steps name a record, else by the values it is joined by.
        const record = recordLabel(values, def, found.joinValues);
        const back = { table, find: grid.find, findName: grid.findName, findSaid: grid.findSaid, relatedTo: grid.relatedTo, sort: grid.sort, id };
        const go = async () => {
          await grid.show(found.other, found.find, null, { record, relationship: name, back });
          navigation.openTable(found.other, form, null);
        };
        if (found.other !== table) {
          const stayed = await new Promise<boolean>((resolve) =>
            grid.guard.leaveThen(
              () => resolve(false),
              () => resolve(true),
            ),
          );
          if (stayed) throw new StepHeld(t('formView.steps.heldStayed'));
        }
        await go();
        if (grid.paging.error) throw new StepFailure(messageOf(grid.paging.error, t));
        return found.other;
      },
      fill: async (field, formula, label, t) => {
        let again = false;
        for (;;) {
          await grid.paging.reload();
          const count = grid.window.total;
          if (count === 0) throw new StepHeld(t('formView.steps.fillNone', { field: label }));
          if (!(await grid.filler.ask(label, count, again))) throw new StepHeld(t('formView.steps.fillCancelled', { field: label }));
          try {
            await grid.filler.fill(field, formula, count, label);
            return;
          } catch (failure) {
            const said = (failure as { cause?: { data?: { said?: { key?: string } } } }).cause?.data?.said?.key;
            if (said !== 'fill.countChanged') throw new StepFailure(messageOf(failure, t));
            again = true;
          }
        }
      },
      mayUpdate: () => grid.def?.rights?.update !== false,
      dismissUndo: () => grid.session.dismissUndo(),
      beginRun: (leave) => grid.visits.begin(grid.table, leave),
      settled: readsSettled,
      readValues: () => {
        const out: Record<string, Value> = {};
        const row = grid.place.currentRow;
        for (const field of grid.fields) out[field.ident] = row ? grid.window.valueRead(row, field.ident) : { type: 'null' };
        return out;
      },
      version: (id) => {
        // The record a loop asks about is the one on screen; the rows read are searched only for another.
        const shown = grid.place.currentRow;
        const row = shown && shown.id === id ? shown : grid.window.rowOf(id);
        return row ? safeVersion(row.version) : null;
      },
      letGo: () => {
        const id = safeId(grid.place.currentRow?.id);
        if (id !== null) grid.session.letGoOf(id);
      },
      findAndSort: () => [grid.find ?? null, grid.sort],
      foundIds: () => grid.foundIds(),
      visit: async (id) => {
        const table = grid.table;
        if (!table) return false;
        await readsSettled();
        if ((await grid.visits.visit(table, id)).found) return true;
        // A read the news started meanwhile (another desk's change, or this loop's own save) may have
        // overtaken the visit's own: the record counts as gone only once the grid has settled without it.
        await readsSettled();
        return grid.table === table && grid.visits.visiting === id && !grid.paging.error && safeId(grid.place.currentRow?.id) === id;
      },
      endVisits: (id) => grid.visits.end(id),
      gridError: () => grid.paging.error,
    },
  };
}
