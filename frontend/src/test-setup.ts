import '@testing-library/jest-dom/vitest';
import { setUpLanguage } from './i18n';

setUpLanguage(['en']);
