// The navigation store: the one record of what the window shows (the view), and its shortcuts.

export type Screen =
  | 'table'
  | 'find'
  | 'preview'
  | 'query'
  | 'schema'
  | 'forms'
  | 'macros'
  | 'reports'
  | 'databases'
  | 'structure'
  | 'home'
  | 'users'
  | 'import'
  | 'settings'
  | 'sharing'
  | 'restore'
  | 'about'
  | 'apps'
  | 'messages';

export interface View {
  screen: Screen | string;
  table?: string | null;
  form?: string | null;
  grid?: string | null;
  query?: string | null;
  macro?: string | null;
  creating?: boolean;
  opening?: boolean;
  afterImport?: boolean;
}

export type Mode = 'browse' | 'find' | 'preview' | 'summarise';

const recordScreens = new Set(['table', 'find', 'preview']);

class NavigationStore {
  #view = $state<View>({ screen: 'restore' });
  /** Called after every change of the view (the back store records places through this). */
  readonly watchers = new Set<() => void>();

  get view(): View {
    return this.#view;
  }
  set view(next: View) {
    this.#view = next;
    for (const watch of this.watchers) watch();
  }

  lastTable = $state<string | null>(null);
  search = $state('');

  get currentTable(): string | null {
    return ['table', 'find', 'preview', 'query'].includes(this.view.screen) ? (this.view.table ?? null) : null;
  }
  get currentForm(): string | null {
    return recordScreens.has(this.view.screen) ? (this.view.form ?? null) : null;
  }
  get currentGrid(): string | null {
    return recordScreens.has(this.view.screen) ? (this.view.grid ?? null) : null;
  }
  get mode(): Mode {
    const s = this.view.screen;
    return s === 'find' ? 'find' : s === 'preview' ? 'preview' : s === 'query' ? 'summarise' : 'browse';
  }

  show(view: View): void {
    this.view = view;
    if (view.table) this.lastTable = view.table;
  }

  /** A message table's own screen: its messages, newest first. */
  openMessages(table: string): void {
    this.show({ screen: 'messages', table });
  }

  openTable(table: string, form?: string | null, grid?: string | null): void {
    this.lastTable = table;
    this.view = form || !grid ? { screen: 'table', table, form: form ?? null } : { screen: 'table', table, grid };
  }

  setMode(mode: Mode): void {
    const table = this.currentTable ?? this.lastTable;
    const form = this.currentForm;
    const grid = this.currentGrid;
    const withDesigns = (screen: Screen): View => {
      const v: View = { screen, table, form };
      if (grid) v.grid = grid;
      return v;
    };
    if (mode === 'find') return this.show(withDesigns('find'));
    if (!table) return;
    if (mode === 'preview') this.show(withDesigns('preview'));
    else if (mode === 'summarise') this.show({ screen: 'query', table });
    else this.show(withDesigns('table'));
  }

  design(table?: string | null): void {
    this.show(table ? { screen: 'schema', table } : { screen: 'schema' });
  }

  newTable(): void {
    this.show({ screen: 'schema', creating: true });
  }

  /** True when the key was a navigation shortcut and the view moved. */
  shortcut(event: Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'altKey' | 'shiftKey'>): boolean {
    if (!(event.ctrlKey || event.metaKey) || event.altKey) return false;
    const key = event.key.toLowerCase();
    if (event.shiftKey) {
      if (key === 's') return this.go({ screen: 'sharing' });
      if (key === 'n') return this.go({ screen: 'databases', creating: true });
      return false;
    }
    const plain: Record<string, View> = {
      o: { screen: 'databases', opening: true },
      h: { screen: 'home' },
      i: { screen: 'import' },
      u: { screen: 'users' },
      b: { screen: 'restore' },
      ',': { screen: 'settings' },
    };
    if (plain[key]) return this.go(plain[key]);
    if (key === 'd') {
      this.design(this.currentTable ?? this.lastTable);
      return true;
    }
    if (key === 'f') {
      if (!(this.currentTable ?? this.lastTable)) return false;
      this.setMode('find');
      return true;
    }
    return false;
  }

  private go(view: View): boolean {
    this.show(view);
    return true;
  }

  reset(): void {
    this.view = { screen: 'restore' };
    this.lastTable = null;
    this.search = '';
  }
}

export const navigation = new NavigationStore();
