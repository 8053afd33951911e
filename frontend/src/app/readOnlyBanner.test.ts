import { render, screen } from '@testing-library/svelte';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { resetHost } from '../testing/fakeHost';
import Banners from './Banners.svelte';
import { app } from './appStore.svelte';
import { openedDatabase } from '../testing/records';

const shop = openedDatabase();

describe('a database opened read-only', () => {
  beforeEach(() => resetHost());
  afterEach(() => {
    app.report = null;
  });

  it('says so at opening, with what to do, and stays while the database is open', () => {
    app.report = { ...shop, read_only: true };
    render(Banners);
    const strip = screen.getByText(/is read-only where it lies/);
    expect(strip.textContent).toContain(String(shop.database));
    expect(strip.textContent).toContain('copy it to a folder you can change');
  });

  it('says nothing for a file that can be written', () => {
    app.report = { ...shop };
    render(Banners);
    expect(screen.queryByText(/read-only/)).toBeNull();
  });
});
