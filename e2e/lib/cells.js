// Typing into a field's box of the grid, a side panel or the form, as a person does: the box is opened by a
// click on the field's value when it is not open yet (a new record in the grid opens its first box itself),
// filled, and finished with a key.

/**
 * Opens the box of a field inside `scope` and types a text into it, finishing with `finish`.
 * @param {import('playwright-core').Locator} scope
 * @param {string} field
 * @param {string} text
 * @param {string} [finish]
 */
export async function typeInto(scope, field, text, finish = 'Enter') {
  const box = scope.locator(`input[aria-label="${field}"], textarea[aria-label="${field}"]`).first();
  if ((await box.count()) === 0)
    await scope
      .getByRole('button', { name: new RegExp(`^${field}:`) })
      .first()
      .click();
  await box.fill(text);
  await box.press(finish);
}
