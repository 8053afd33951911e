import '@testing-library/jest-dom/vitest';
import { cleanup, configure } from '@testing-library/svelte';
import { afterAll, afterEach } from 'vitest';
import { setUpLanguage } from './i18n';
import { watchSvelteWarnings } from './svelteWarningsTestKit';

setUpLanguage(['en']);
// A wait ends as soon as what it waits for is there; the longer limit is for a machine busy with
// other work, where a second was seen to end a wait for keys still being given to a new box.
configure({ asyncUtilTimeout: 5000 });
// A Svelte warning fails the test it came in, and one printed after a file's last test fails the
// file. Registered before the cleanup, so that it runs after it (the hooks after a test run the
// last registered first) and sees what taking the components down printed.
const svelteWarnings = watchSvelteWarnings();
afterEach(() => svelteWarnings.failOnAny());
afterAll(() => svelteWarnings.failOnAny());
afterEach(() => cleanup());
