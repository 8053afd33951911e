// The back store: the trail of places a person has been, so that one Back returns there, records and all.
import { tick } from 'svelte';
import { engineClient } from '../engine/client';
import { navigation, type View } from './window/navigation.svelte';
import { pageHost, type GridPlace } from '../engine/host';
import { closing } from './window/closing.svelte';
import { schema } from './schema.svelte';
import { settleEdit, activeEditField } from '../ui/focus';
import { t } from '../i18n';

export const trailLength = 50;
export const pageSize = 50;

export interface BackEntry {
  view: View;
  records: GridPlace | null;
  report: string | null;
}

function normalise(view: View): View {
  if (view.screen === 'databases' || view.screen === 'structure') return { screen: view.screen };
  if (view.screen === 'schema') return view.table ? { screen: 'schema', table: view.table } : { screen: 'schema' };
  return { ...view };
}

function identity(entry: BackEntry): string {
  const r = entry.records;
  return JSON.stringify([entry.view, r ? [r.table, r.find, r.findName, r.relatedTo] : null, entry.report]);
}

function tableOf(entry: BackEntry): string | null {
  return entry.records?.table ?? entry.view.table ?? null;
}

class BackStore {
  trail = $state<BackEntry[]>([]);
  here = $state<BackEntry | null>(null);
  going = $state(false);
  private started = false;
  private returning = false;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private stopWatching: (() => void) | null = null;

  get canGoBack(): boolean {
    return this.trail.length > 0 && !this.going;
  }

  get said(): string {
    const last = this.trail.at(-1);
    return last ? t('back.to', { where: this.where(last) }) : t('back.nowhere');
  }

  where(entry: BackEntry): string {
    const v = entry.view;
    const table = v.table ? schema.displayName(v.table) : null;
    switch (v.screen) {
      case 'table':
      case 'preview': {
        if (v.screen === 'preview' && !(entry.records?.findName || entry.records?.find || entry.records?.relatedTo)) {
          return t('back.place.preview', { table: table ?? '' });
        }
        const shown = v.form ?? v.grid ?? t('back.place.theGrid');
        if (entry.records && (entry.records.find || entry.records.relatedTo)) {
          return t('back.place.found', { table: table ?? '', view: shown });
        }
        return t('back.place.table', { table: table ?? '', view: shown });
      }
      case 'find':
        return table ? t('back.place.find', { table }) : t('back.place.findNoTable');
      case 'query':
        return v.query ?? t('back.place.summarise', { table: table ?? '' });
      case 'reports':
        return entry.report ? t('back.place.report', { report: entry.report }) : t('screen.reports');
      case 'schema':
        return table ? t('back.place.schema', { table }) : t('screen.schema');
      case 'forms':
        return table ? t('back.place.forms', { table }) : t('back.place.formsNoTable');
      case 'macros':
        return v.macro ?? t('screen.macros');
      case 'messages':
        return t('back.place.messages', { table: table ?? '' });
      default:
        return t(`screen.${screenWord(v.screen)}`);
    }
  }

  /** Begins watching the view (and whatever other stores report through `schedule`). */
  start(): void {
    if (this.started) return;
    this.started = true;
    const watch = () => this.schedule();
    navigation.watchers.add(watch);
    closing.watchers.add(watch);
    this.stopWatching = () => {
      navigation.watchers.delete(watch);
      closing.watchers.delete(watch);
    };
    this.record();
  }

  stop(): void {
    this.stopWatching?.();
    this.stopWatching = null;
    this.started = false;
    if (this.timer) clearTimeout(this.timer);
  }

  /** One recording at the next turn of the event loop; later changes restart the wait. */
  schedule(): void {
    if (this.timer) clearTimeout(this.timer);
    this.timer = setTimeout(() => {
      this.timer = null;
      this.record();
    }, 0);
  }

  private settled(): boolean {
    if (closing.asking || closing.sharing) return false;
    const grid = pageHost().areas.grid.place();
    if (grid?.busy) return false;
    const v = navigation.view;
    if ((v.screen === 'table' || v.screen === 'preview') && v.table && pageHost().areas.grid.table() !== null && pageHost().areas.grid.table() !== v.table) {
      return false;
    }
    return true;
  }

  private entryHere(): BackEntry {
    const view = normalise(navigation.view);
    const place = pageHost().areas.grid.place();
    const records = (view.screen === 'table' || view.screen === 'preview') && place && place.table === view.table ? { ...place, sort: [...place.sort] } : null;
    const report = view.screen === 'reports' ? pageHost().areas.designs.openReportName() : null;
    return { view, records, report };
  }

  record(): void {
    if (!this.started || this.going || !this.settled()) return;
    const entry = this.entryHere();
    const here = this.here;
    if (here && identity(here) !== identity(entry)) {
      const last = this.trail.at(-1);
      if (this.returning && last && identity(last) === identity(entry)) this.trail = this.trail.slice(0, -1);
      else this.trail = [...this.trail, here].slice(-trailLength);
    }
    this.returning = false;
    this.here = entry;
  }

  forget(): void {
    this.trail = [];
    this.here = null;
    this.returning = false;
    this.record();
  }

  returningSoon(): void {
    this.returning = true;
  }

  async goBack(): Promise<void> {
    if (this.going || this.trail.length === 0) return;
    await settleEdit();
    const invalid = document.querySelector<HTMLElement>('[aria-invalid="true"]');
    if (invalid && (activeEditField() === null || invalid === document.activeElement)) {
      invalid.focus();
      return;
    }
    let trail = this.trail;
    while (trail.length) {
      const table = tableOf(trail.at(-1)!);
      if (table === null || schema.has(table)) break;
      trail = trail.slice(0, -1);
    }
    this.trail = trail;
    const entry = trail.at(-1);
    if (!entry) return;
    const move = () => void this.restore(entry);
    const otherRecords = entry.records && entry.records.table !== pageHost().areas.grid.table();
    const viaGrid = () => (otherRecords ? pageHost().areas.grid.leaveThen(move, () => {}) : move());
    const unsaved = closing.unsaved.map((d) => d.kind);
    const v = entry.view;
    if (v.screen === 'forms' && unsaved.includes('form')) closing.designsThen(viaGrid, () => {}, 'form');
    else if (v.screen === 'reports' && unsaved.includes('report') && entry.report !== pageHost().areas.designs.openReportName()) {
      closing.designsThen(viaGrid, () => {}, 'report');
    } else if (v.screen === 'macros' && unsaved.includes('macro')) closing.designsThen(viaGrid, () => {}, 'macro');
    else viaGrid();
  }

  private async restore(entry: BackEntry): Promise<void> {
    if (this.trail.at(-1) !== entry) return;
    this.going = true;
    this.trail = this.trail.slice(0, -1);
    try {
      if (entry.records) {
        await pageHost().areas.grid.restore(entry.records);
        navigation.show(entry.view);
        if (entry.records.id !== null) {
          try {
            const position = await engineClient().locateRecord(entry.records.table, entry.records.id, entry.records.find, entry.records.sort);
            if (position !== null) await pageHost().areas.grid.restore({ ...entry.records, offset: Math.floor(position / pageSize) * pageSize });
          } catch {
            // The saved offset stays.
          }
        }
      } else navigation.show(entry.view);
    } finally {
      this.going = false;
      this.here = null;
      this.returning = false;
      await tick();
      this.record();
    }
  }
}

/** The catalogue word of a screen without a table. */
export function screenWord(screen: string): string {
  return screenWords.includes(screen) ? screen : 'restore';
}

const screenWords = ['home', 'users', 'import', 'settings', 'sharing', 'restore', 'about', 'databases', 'apps', 'structure', 'reports', 'schema', 'macros'];

export const screenWordKeys = screenWords.map((s) => `screen.${s}`);

export const back = new BackStore();

/** Alt+Left or Command+[ means back; Alt+Right or Command+] means forward (which does nothing). */
export function backKey(event: Pick<KeyboardEvent, 'key' | 'altKey' | 'metaKey' | 'ctrlKey' | 'shiftKey'>): 'back' | 'forward' | null {
  const onlyAlt = event.altKey && !event.metaKey && !event.ctrlKey && !event.shiftKey;
  const onlyMeta = event.metaKey && !event.altKey && !event.ctrlKey && !event.shiftKey;
  if ((onlyAlt && event.key === 'ArrowLeft') || (onlyMeta && event.key === '[')) return 'back';
  if ((onlyAlt && event.key === 'ArrowRight') || (onlyMeta && event.key === ']')) return 'forward';
  return null;
}
