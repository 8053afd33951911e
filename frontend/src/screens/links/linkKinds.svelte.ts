// The link-kinds store: which kinds of link this computer opens from a record.
import type { LinkKinds } from '../../wire/protocol';
import { madeOnce, type LinkKindsAdapter } from '../../engine/host';
import { builtInKinds, cleanKindName, linkKindRefusal, neverKinds } from './linkKindRules';

function text(failure: unknown): string {
  return failure instanceof Error ? failure.message : String(failure);
}

/** Link kinds kept in memory, for a page without the back end. */
export function memoryLinkKinds(): LinkKindsAdapter {
  let added: string[] = [];
  const table = (): LinkKinds => ({ built_in: [...builtInKinds], added: [...added], never: [...neverKinds], ignored: [] });
  return {
    list: async () => table(),
    add: async (name) => {
      const clean = cleanKindName(name);
      const refusal = linkKindRefusal(clean, added);
      if (refusal) throw new Error(`${clean} cannot be added (${refusal})`);
      added = [...added, clean.toLowerCase()];
      return table();
    },
    remove: async (name) => {
      const n = name.trim().toLowerCase();
      added = added.filter((k) => k !== n);
      return table();
    },
  };
}

const api = () => madeOnce('linkKinds', memoryLinkKinds);

class LinkKindsStore {
  kinds = $state<LinkKinds>({ built_in: [...builtInKinds], added: [], never: [...neverKinds], ignored: [] });
  loaded = $state(false);
  failure = $state<string | null>(null);

  /** The added kinds that cell values may open, in lower case; worked out once per change of the kinds, as every
   *  drawn cell reads it again each time the grid refills it. */
  readonly openable: string[] = $derived(this.kinds.added.map((k) => k.toLowerCase()).filter((k) => !neverKinds.includes(k)));

  private take(kinds: LinkKinds): void {
    this.kinds = kinds;
    this.failure = null;
  }

  async load(): Promise<void> {
    try {
      this.take(await api().list());
      this.loaded = true;
    } catch (failure) {
      this.failure = text(failure);
    }
  }

  refusal(name: string) {
    return linkKindRefusal(name, this.kinds.added);
  }

  async add(name: string): Promise<boolean> {
    if (this.refusal(name)) return false;
    try {
      this.take(await api().add(cleanKindName(name)));
      return true;
    } catch (failure) {
      this.failure = text(failure);
      return false;
    }
  }

  async remove(name: string): Promise<void> {
    try {
      this.take(await api().remove(name));
    } catch (failure) {
      this.failure = text(failure);
    }
  }
}

export const linkKinds = new LinkKindsStore();
