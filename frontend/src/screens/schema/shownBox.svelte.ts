// The look box of one field outside the designer: each change of how its values are shown is sent
// at once, merged into the field's current look, and a refusal puts the box back as the field is.
import { engineClient, type EngineClient } from '../../engine/client';
import type { FieldDef, Shown, TableDef } from '../../wire/protocol';
import { messageOf } from '../../engine/said';
import type { Translate } from '../../i18n';
import { normaliseShown } from './fieldTypes';
import { takesDateShows, takesSeparator } from './typeLook';

export class ShownBox {
  /** The look the box shows. */
  shown = $state<Shown>({});
  /** What went wrong, worded only when shown so that the words follow the language. */
  failed = $state<unknown>(null);

  get failure(): string | null {
    return this.failed === null ? null : messageOf(this.failed, this.t);
  }
  busy = $state(false);

  constructor(
    private readonly client: EngineClient,
    private readonly t: Translate,
    private readonly table: string,
    public field: FieldDef,
  ) {
    this.shown = { ...(field.shown ?? {}) };
  }

  get separator(): boolean {
    return takesSeparator(this.field.field_type);
  }

  get dateShows(): boolean {
    return takesDateShows(this.field.field_type);
  }

  /** Sends the field's look with the change merged in; answers the new definition, or null on a refusal. */
  async change(part: Partial<Shown>): Promise<TableDef | null> {
    const type = this.field.field_type;
    const wish = normaliseShown({ ...(this.field.shown ?? {}), ...part }, type);
    this.shown = { ...(this.field.shown ?? {}), ...part };
    this.busy = true;
    this.failed = null;
    try {
      const after = await this.client.setFieldShown(this.table, this.field.ident, wish, type);
      const now = after.fields.find((f) => f.ident === this.field.ident);
      if (now) this.field = now;
      this.shown = { ...(this.field.shown ?? {}) };
      return after;
    } catch (e) {
      this.failed = e;
      this.shown = { ...(this.field.shown ?? {}) };
      return null;
    } finally {
      this.busy = false;
    }
  }
}

/** The look box of a field, sending through the page's engine client. */
export function fieldShownBox(t: Translate, table: string, field: FieldDef): ShownBox {
  return new ShownBox(engineClient(), t, table, field);
}
