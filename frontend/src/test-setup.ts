import '@testing-library/jest-dom/vitest';
import { cleanup, configure } from '@testing-library/svelte';
import { afterEach } from 'vitest';
import { setUpLanguage } from './i18n';

setUpLanguage(['en']);
// A wait ends as soon as what it waits for is there; the longer limit is for a machine busy with
// other work, where a second was seen to end a wait for keys still being given to a new box.
configure({ asyncUtilTimeout: 5000 });
afterEach(() => cleanup());
