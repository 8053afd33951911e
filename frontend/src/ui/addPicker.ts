// A select whose choice adds something at once ("Add a step…", "Add a column…"). With the mouse a choice adds
// it; on the keyboard the arrows and typed letters change a closed select's value one by one, and each would
// add, so there they only move the choice and Enter adds it. Leaving the select puts its prompt back.

/** Keys that change a closed select's value without the person having chosen. */
function browses(event: KeyboardEvent): boolean {
  if (event.altKey || event.ctrlKey || event.metaKey) return false;
  return ['ArrowUp', 'ArrowDown', 'Home', 'End', 'PageUp', 'PageDown'].includes(event.key) || (event.key.length === 1 && event.key !== ' ');
}

export interface AddPicker {
  onkeydown: (event: KeyboardEvent) => void;
  onchange: (event: Event) => void;
  onblur: (event: FocusEvent) => void;
}

/** The handlers of such a select: `add` gets the chosen value, after which the select shows its prompt again. */
export function addPicker(add: (value: string) => void): AddPicker {
  let browsing = false;
  const take = (select: HTMLSelectElement) => {
    const value = select.value;
    select.value = '';
    if (value !== '') add(value);
  };
  return {
    onkeydown(event) {
      const select = event.currentTarget as HTMLSelectElement;
      if (event.key === 'Enter' && select.value !== '') {
        event.preventDefault();
        browsing = false;
        take(select);
      } else browsing = browses(event);
    },
    onchange(event) {
      if (browsing) {
        browsing = false;
        return;
      }
      take(event.currentTarget as HTMLSelectElement);
    },
    onblur(event) {
      browsing = false;
      (event.currentTarget as HTMLSelectElement).value = '';
    },
  };
}
