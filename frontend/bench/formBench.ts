// A page for the form canvas benchmark: a form of many field items drawn, or the plain list of the same
// fields; and in the designer, a group of chosen items dragged across a sheet of many items.
import { flushSync, mount, unmount } from 'svelte';
import './bench.css';
import { setUpLanguage } from '../src/i18n';
import type { FieldDef } from '../src/wire/protocol';
import { fieldDef, tableDef } from '../src/testing/records';
import FormCanvas from '../src/screens/forms/FormCanvas.svelte';
import { FormsStore } from '../src/screens/forms/forms.svelte';
import FormList from './FormList.svelte';

type Bench = { draw(kind: 'canvas' | 'list', count: number): number; drag(items: number, chosen: number, frames: number): Promise<number[]> };

setUpLanguage(['en']);
const target = document.getElementById('app')!;
const fieldsOf = (count: number) => Array.from({ length: count }, (_, i): FieldDef => fieldDef({ ident: `f${i}`, display_name: `Field ${i + 1}` }));

function storeWith(count: number): FormsStore {
  const store = new FormsStore();
  store.table = tableDef({ ident: 't', display_name: 'T', fields: fieldsOf(count) });
  store.create('Bench');
  // Eight columns of items, a row every eight squares.
  fieldsOf(count).forEach((f, i) => store.addField(f.ident, { x: (i % 8) * 48, y: 2 + Math.floor(i / 8) * 8 }));
  store.setWidth(400);
  return store;
}

const bench: Bench = {
  /** Milliseconds from mounting to the layout being done, for one kind of layout. */
  draw(kind, count) {
    const fields = fieldsOf(count);
    // The form is made before the clock starts: only drawing it is timed, as the form view draws a saved form.
    const form = kind === 'canvas' ? storeWith(count).form! : null;
    const start = performance.now();
    const shown =
      kind === 'list' || !form
        ? mount(FormList, { target, props: { fields } })
        : mount(FormCanvas, { target, props: { form, fields, height: 2 + Math.ceil(count / 8) * 8 + 12, bare: true } });
    flushSync();
    void target.getBoundingClientRect().height;
    const spent = performance.now() - start;
    void unmount(shown);
    return spent;
  },
  /** The frame times of a drag of the chosen items, one square further each frame. */
  async drag(items, chosen, frames) {
    const store = storeWith(items);
    const shown = mount(FormCanvas, {
      target,
      props: {
        get form() {
          return store.form!;
        },
        get chosen() {
          return store.chosen;
        },
        fields: store.fields,
        height: store.height,
        designer: store,
        showGrid: new URLSearchParams(location.search).get('grid') !== 'off',
      },
    });
    store.chooseAll();
    store.chosen = store.chosen.slice(0, chosen);
    const indexes = [...store.chosen];
    const from = indexes.map((i) => ({ ...store.items[i]!.at }));
    flushSync();
    // The sheet's first paint is the mount's, not the drag's: the clock starts once it is on screen.
    await new Promise<number>((r) => requestAnimationFrame(r));
    await new Promise<number>((r) => requestAnimationFrame(r));
    const gaps: number[] = [];
    let last = await new Promise<number>((r) => requestAnimationFrame(r));
    for (let f = 1; f <= frames; f++) {
      store.placeGroup(indexes, from, f % 40, Math.floor(f / 2));
      const now = await new Promise<number>((r) => requestAnimationFrame(r));
      gaps.push(now - last);
      last = now;
    }
    void unmount(shown);
    return gaps;
  },
};
(window as unknown as { bench: Bench }).bench = bench;
(window as unknown as { benchReady: boolean }).benchReady = true;
