import '@testing-library/jest-dom/vitest';
import { cleanup } from '@testing-library/svelte';
import { afterEach } from 'vitest';
import { setUpLanguage } from './i18n';

setUpLanguage(['en']);
afterEach(() => cleanup());
