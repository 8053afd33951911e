import { fireEvent, render, screen } from '@testing-library/svelte';
import { describe, expect, it, vi } from 'vitest';
import type { FieldDef, Value } from '../../engine/protocol';
import GridCell from './GridCell.svelte';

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

  it('does not keep the focus on a record the person did not choose', async () => {
    const onchange = vi.fn();
    const cell = render(GridCell, { field: visits, value: whole(3), editable: true, record: 41, onchange });
    screen.getByRole('button', { name: 'Visits: 3' }).focus();
    await cell.rerender({ field: visits, value: whole(3), editable: true, record: 41, onchange, changed: true });
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Visits: 3' }));
    await cell.rerender({ field: visits, value: whole(8), editable: true, record: 42, onchange });
    expect(document.activeElement).toBe(document.body);
  });
});
