import { fireEvent, render, screen, waitFor } from '@testing-library/svelte';
import { giveServices, resetHost } from '../../../testing/fakeHost';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { tick } from 'svelte';
import type { FieldDef, Value } from '../../../wire/protocol';
import GridCell from './GridCell.svelte';
import { chooseLanguage } from '../../../i18n';
import { setDateShape } from '../../../values/dateShape.svelte';
import { focusQuietly } from '../../../ui/focus';

const visits: FieldDef = { ident: 'visits', display_name: 'Visits', field_type: { kind: 'integer' } } as FieldDef;
const whole = (value: number): Value => ({ type: 'integer', value });

describe('a grid cell refilled with another record while it scrolls', () => {
  async function typedInto(record: number, text: string) {
    const onchange = vi.fn();
    const cell = render(GridCell, { field: visits, value: whole(3), editable: true, record, onchange });
    await fireEvent.click(screen.getByRole('button', { name: 'Visits: 3' }));
    await fireEvent.input(screen.getByRole('textbox', { name: 'Visits' }), { target: { value: text } });
    return { cell, onchange };
  }

  it('finishes the open edit for the record it was opened on', async () => {
    const { cell, onchange } = await typedInto(41, '12');
    await cell.rerender({ field: visits, value: whole(8), editable: true, record: 42, onchange });
    expect(onchange.mock.calls).toEqual([[whole(12), 41]]);
    expect(screen.queryByRole('textbox')).toBeNull();
    expect(screen.getByRole('button', { name: 'Visits: 8' })).toBeInTheDocument();
  });

  it('closes a box whose text cannot be read, giving the next record nothing', async () => {
    const { cell, onchange } = await typedInto(41, 'twelve');
    await cell.rerender({ field: visits, value: whole(8), editable: true, record: 42, onchange });
    expect(onchange).not.toHaveBeenCalled();
    expect(screen.queryByRole('textbox')).toBeNull();
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('tells of the first change once per opening, for the record it was opened on, and not of opening alone', async () => {
    const ontyping = vi.fn();
    render(GridCell, { field: visits, value: whole(3), editable: true, record: 41, ontyping });
    await fireEvent.click(screen.getByRole('button', { name: 'Visits: 3' }));
    expect(ontyping).not.toHaveBeenCalled();
    const box = screen.getByRole('textbox', { name: 'Visits' });
    await fireEvent.input(box, { target: { value: '1' } });
    await fireEvent.input(box, { target: { value: '12' } });
    expect(ontyping.mock.calls).toEqual([[41]]);
    await fireEvent.keyDown(box, { key: 'Escape' });
    await fireEvent.click(screen.getByRole('button', { name: 'Visits: 3' }));
    await fireEvent.input(screen.getByRole('textbox', { name: 'Visits' }), { target: { value: '4' } });
    expect(ontyping.mock.calls).toEqual([[41], [41]]);
  });

  it('does not keep the focus on a record the person did not choose', async () => {
    const onchange = vi.fn();
    const cell = render(GridCell, { field: visits, value: whole(3), editable: true, record: 41, onchange });
    // Where the page put it back after an edit: the face keeps the focus without opening.
    focusQuietly(screen.getByRole('button', { name: 'Visits: 3' }));
    await cell.rerender({ field: visits, value: whole(3), editable: true, record: 41, onchange, changed: true });
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Visits: 3' }));
    await cell.rerender({ field: visits, value: whole(8), editable: true, record: 42, onchange });
    expect(document.activeElement).toBe(document.body);
  });
});

describe('a cell the person moves onto or types on', () => {
  const town: FieldDef = { ident: 'town', display_name: 'Town', field_type: { kind: 'text' } } as FieldDef;
  const text = (value: string): Value => ({ type: 'text', value });
  const box = () => screen.getByRole('textbox', { name: 'Town' }) as HTMLInputElement;

  it('opens its editor when the person gives it the focus, not when the page does', async () => {
    render(GridCell, { field: town, value: text('Oslo'), editable: true, record: 1 });
    const face = screen.getByRole('button', { name: 'Town: Oslo' });
    focusQuietly(face);
    await tick();
    expect(screen.queryByRole('textbox')).toBeNull();
    face.blur();
    face.focus();
    await waitFor(() => expect(document.activeElement).toBe(box()));
    expect(box()).toHaveValue('Oslo');
  });

  it('keeps a character typed on its face as the start of the text', async () => {
    const onchange = vi.fn();
    render(GridCell, { field: town, value: text('Oslo'), editable: true, record: 1, returnsFocus: true, onchange });
    const face = screen.getByRole('button', { name: 'Town: Oslo' });
    focusQuietly(face);
    await fireEvent.keyDown(face, { key: 'B' });
    await tick();
    expect(box()).toHaveValue('B');
    expect(box().selectionStart).toBe(1);
    await fireEvent.input(box(), { target: { value: 'Bergen' } });
    await fireEvent.keyDown(box(), { key: 'Enter' });
    expect(onchange.mock.calls).toEqual([[text('Bergen'), 1]]);
    // The focus goes back to the face, which waits for the next key rather than opening again.
    await tick();
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Town: Oslo' }));
    expect(screen.queryByRole('textbox')).toBeNull();
  });

  it('does not open again when Esc gives the focus back to its face', async () => {
    const onchange = vi.fn();
    render(GridCell, { field: town, value: text('Oslo'), editable: true, record: 1, onchange });
    screen.getByRole('button', { name: 'Town: Oslo' }).focus();
    await tick();
    await fireEvent.keyDown(box(), { key: 'Escape' });
    await tick();
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Town: Oslo' }));
    expect(screen.queryByRole('textbox')).toBeNull();
    expect(onchange).not.toHaveBeenCalled();
  });

  it('narrows its list by the character typed on its face', async () => {
    const colour = {
      ident: 'colour',
      display_name: 'Colour',
      field_type: { kind: 'text' },
      rules: [{ rule: 'one_of', values: [text('Red'), text('Green'), text('Blue')] }],
    } as FieldDef;
    render(GridCell, { field: colour, value: text('Red'), editable: true, record: 1 });
    await fireEvent.keyDown(screen.getByRole('button', { name: 'Colour: Red' }), { key: 'g' });
    await tick();
    expect(screen.getByRole('combobox')).toHaveValue('g');
    expect(screen.getAllByRole('option').map((o) => o.textContent?.trim())).toEqual(['Green']);
  });

  it("adds a character typed on a form's box of several lines to its end, and opens it only on Enter or a click", async () => {
    const notes = { ident: 'notes', display_name: 'Notes', field_type: { kind: 'memo' } } as FieldDef;
    render(GridCell, { field: notes, value: text('First line'), editable: true, fills: true, record: 1 });
    const face = screen.getByRole('button', { name: 'Notes: First line' });
    face.focus();
    await tick();
    expect(screen.queryByRole('textbox')).toBeNull();
    expect(screen.getByText('Enter or a click to type in it.')).toBeInTheDocument();
    await fireEvent.keyDown(face, { key: '!' });
    await tick();
    expect(screen.getByRole('textbox', { name: 'Notes' })).toHaveValue('First line!');
  });

  it('holds Tab back while the text cannot be read, even where typing it showed no problem yet', async () => {
    render(GridCell, { field: visits, value: whole(3), editable: true, record: 1 });
    await fireEvent.click(screen.getByRole('button', { name: 'Visits: 3' }));
    const input = screen.getByRole('textbox', { name: 'Visits' });
    // A sign alone may begin a whole number, but is not one.
    await fireEvent.input(input, { target: { value: '-' } });
    expect(screen.queryByRole('alert')).toBeNull();
    const tab = new KeyboardEvent('keydown', { key: 'Tab', bubbles: true, cancelable: true });
    input.dispatchEvent(tab);
    expect(tab.defaultPrevented).toBe(true);
    await tick();
    expect(screen.getByRole('alert')).toHaveTextContent('Whole numbers only, like 42.');
  });
});

describe("a cell's tooltip", () => {
  const name: FieldDef = { ident: 'name', display_name: 'Name', field_type: { kind: 'text' } } as FieldDef;
  const text = (value: string): Value => ({ type: 'text', value });
  // The tooltip is the value's text while the pointer is over it, for an editable and a read-only cell alike,
  // and it follows the value when the cell is refilled under the pointer.
  it.each([
    ['an editable cell', true, () => screen.getByRole('button', { name: /^Name:/ })],
    ['a read-only cell', false, () => screen.getByText(/^Customer/)],
  ])('of %s is the value while pointed at', async (_, editable, face) => {
    const cell = render(GridCell, { field: name, value: text('Customer 1'), editable, record: 1 });
    expect(face()).not.toHaveAttribute('title');
    await fireEvent.pointerEnter(face());
    expect(face()).toHaveAttribute('title', 'Customer 1');
    await cell.rerender({ field: name, value: text('Customer 2'), editable, record: 2 });
    expect(face()).toHaveAttribute('title', 'Customer 2');
    await fireEvent.pointerLeave(face());
    expect(face()).not.toHaveAttribute('title');
  });

  it.each([
    // value, blank, awaiting, what the cell shows
    [{ type: 'null' } as Value, false, '', '—'],
    [{ type: 'null' } as Value, true, '', ''],
    [{ type: 'null' } as Value, false, 'Given when saved', 'Given when saved'],
    [text(''), false, '', ''],
  ])('shows the empty value %j (blank %s, awaiting %j) as %j', (value, blank, awaiting, shows) => {
    render(GridCell, { field: name, value, editable: true, blank, awaiting });
    expect(screen.getByRole('button').textContent).toBe(shows);
  });

  it('of an empty cell is what it awaits', async () => {
    render(GridCell, { field: name, value: { type: 'null' }, editable: true, awaiting: 'Given when saved' });
    const face = screen.getByRole('button', { name: 'Name: Given when saved' });
    await fireEvent.pointerEnter(face);
    expect(face).toHaveAttribute('title', 'Given when saved');
  });
});

describe('a picker open on a cell refilled with another record', () => {
  afterEach(() => resetHost());
  const text = (value: string): Value => ({ type: 'text', value });
  const colour = {
    ident: 'colour',
    display_name: 'Colour',
    field_type: { kind: 'text' },
    rules: [{ rule: 'one_of', values: [text('Red'), text('Green'), text('Blue')] }],
  } as FieldDef;
  const tags = {
    ident: 'tags',
    display_name: 'Tags',
    field_type: { kind: 'text' },
    rules: [{ rule: 'one_of', values: [text('A'), text('B'), text('C')], several: true }],
  } as FieldDef;
  const joined = { ident: 'joined', display_name: 'Joined', field_type: { kind: 'date' } } as FieldDef;

  async function opened(field: FieldDef, value: Value) {
    const onchange = vi.fn();
    const cell = render(GridCell, { field, value, editable: true, record: 41, onchange });
    await fireEvent.click(screen.getByRole('button', { name: new RegExp(`^${field.display_name}:`) }));
    return { cell, onchange, refill: (next: Value) => cell.rerender({ field, value: next, editable: true, record: 42, onchange }) };
  }

  it('finishes a choice typed into the list for the record it was opened on, and the list goes', async () => {
    const { onchange, refill } = await opened(colour, text('Red'));
    await fireEvent.input(screen.getByRole('combobox'), { target: { value: 'Blue' } });
    expect(screen.getAllByRole('option').length).toBeGreaterThan(0);
    await refill(text('Green'));
    expect(onchange.mock.calls).toEqual([[text('Blue'), 41]]);
    expect(screen.queryByRole('listbox')).toBeNull();
    expect(screen.queryByRole('option')).toBeNull();
    expect(screen.getByRole('button', { name: 'Colour: Green' })).toBeInTheDocument();
  });

  it('writes the ticks made for the previous record to it, and the next opening starts from the new value', async () => {
    const { onchange, refill } = await opened(tags, text('A'));
    const box = screen.getByRole('combobox');
    await fireEvent.keyDown(box, { key: 'ArrowDown' });
    await fireEvent.keyDown(box, { key: ' ' });
    await refill(text('C'));
    expect(onchange.mock.calls).toEqual([[text('A\nB'), 41]]);
    expect(screen.queryByRole('combobox')).toBeNull();
    await fireEvent.click(screen.getByRole('button', { name: /^Tags:/ }));
    expect(screen.getByText('1 chosen')).toBeInTheDocument();
  });

  it('closes the calendar with the box, giving a date that cannot be read to neither record', async () => {
    const { onchange, refill } = await opened(joined, { type: 'null' });
    const box = screen.getByRole('textbox', { name: 'Joined' });
    await fireEvent.input(box, { target: { value: 'soon' } });
    await fireEvent.keyDown(box, { key: 'ArrowDown', altKey: true });
    expect(await screen.findByRole('dialog', { name: 'Choose a date for Joined' })).toBeInTheDocument();
    await refill({ type: 'date', value: '2024-05-06' });
    expect(onchange).not.toHaveBeenCalled();
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(screen.queryByRole('textbox')).toBeNull();
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it("does not show the next record the failure of opening the previous one's link", async () => {
    const site = { ident: 'site', display_name: 'Site', field_type: { kind: 'text' } } as FieldDef;
    const openLink = vi.fn(async () => {
      throw new Error('No program opens this address');
    });
    giveServices({ linkOpener: { open: openLink, openLink } });
    const cell = render(GridCell, { field: site, value: text('https://example.org/a'), editable: true, record: 41 });
    await fireEvent.click(screen.getByRole('button', { name: 'Open link' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('No program opens this address');
    await cell.rerender({ field: site, value: text('https://example.org/b'), editable: true, record: 42 });
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('leaves an open box alone when only the value changes for a cell shown for no record, as the form view does', async () => {
    const onchange = vi.fn();
    const cell = render(GridCell, { field: colour, value: text('Red'), editable: true, fills: true, onchange });
    await fireEvent.click(screen.getByRole('button', { name: 'Colour: Red' }));
    await cell.rerender({ field: colour, value: text('Green'), editable: true, fills: true, onchange });
    expect(screen.getByRole('combobox')).toBeInTheDocument();
    expect(onchange).not.toHaveBeenCalled();
  });
});

describe('a memo cell of a panel, whose editor may grow beyond it', () => {
  const notes = { ident: 'notes', display_name: 'Notes', field_type: { kind: 'memo' } } as FieldDef;
  const rect = (left: number, right: number) =>
    ({ left, right, top: 0, bottom: 20, width: right - left, height: 20, x: left, y: 0, toJSON: () => ({}) }) as DOMRect;

  async function openedIn(cellSpan: [number, number]) {
    const panel = document.createElement('section');
    panel.setAttribute('data-related-panel', 'far');
    panel.getBoundingClientRect = () => rect(100, 700);
    document.body.appendChild(panel);
    const cell = render(GridCell, {
      target: panel,
      props: { field: notes, value: { type: 'text', value: 'a' }, editable: true, overflows: true, describedBy: 'why' },
    });
    const root = screen.getByRole('button', { name: 'Notes: a' }).parentElement as HTMLElement;
    root.getBoundingClientRect = () => rect(...cellSpan);
    await fireEvent.click(screen.getByRole('button', { name: 'Notes: a' }));
    return { cell, panel, box: screen.getByRole('textbox', { name: 'Notes' }) as HTMLTextAreaElement };
  }

  afterEach(() => document.querySelectorAll('[data-related-panel]').forEach((p) => p.remove()));

  it.each([
    ['with room to the right grows from the left edge', [120, 220] as [number, number], 'left-0'],
    ["near the panel's right edge grows from the right edge", [500, 600] as [number, number], 'right-0'],
  ])('%s', async (_, span, edge) => {
    const { box } = await openedIn(span);
    expect(box.rows).toBe(4);
    expect(box.classList.contains(edge)).toBe(true);
    expect(box.className).toContain('max-w-[28rem]');
  });

  it('keeps its own key hint and the description it was given', async () => {
    const { box } = await openedIn([120, 220]);
    const ids = box.getAttribute('aria-describedby')?.split(' ') ?? [];
    expect(ids).toContain('why');
    expect(document.getElementById(ids[0]!)).toHaveTextContent(/Ctrl\+Enter/);
  });
});

describe('values in another language of the words', () => {
  afterEach(() => {
    chooseLanguage('en');
    setDateShape('language');
  });

  // The words follow the chosen language; dates and numbers follow this computer's regional settings
  // (American English here) and the date setting, in every language.
  it.each([
    ['language', '1,234.5', 'Mar 11, 2026'],
    ['dmy-dot', '1,234.5', '11.03.2026'],
  ] as const)('keeps the regional style with the date setting %s after switching to German', async (shape, number, date) => {
    vi.spyOn(navigator, 'language', 'get').mockReturnValue('en-US');
    setDateShape(shape);
    chooseLanguage('de');
    const weight = { ident: 'weight', display_name: 'Weight', field_type: { kind: 'number' } } as FieldDef;
    const joined = { ident: 'joined', display_name: 'Joined', field_type: { kind: 'date' } } as FieldDef;
    render(GridCell, { field: weight, value: { type: 'number', value: 1234.5 }, editable: false, record: 1 });
    render(GridCell, { field: joined, value: { type: 'date', value: '2026-03-11' }, editable: false, record: 1 });
    expect(screen.getByText(number)).toBeInTheDocument();
    expect(screen.getByText(date)).toBeInTheDocument();
  });
});
