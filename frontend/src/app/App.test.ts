import { render, screen } from '@testing-library/svelte';
import { describe, expect, it } from 'vitest';
import App from './App.svelte';

describe('App', () => {
  it("shows the program's name from the English catalogue", () => {
    render(App);
    expect(screen.getByRole('heading', { level: 1 })).toHaveTextContent('Velkora');
    expect(screen.getByText('A desktop database for small offices')).toBeInTheDocument();
  });
});
