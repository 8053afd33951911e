// A template's refusal, worded in the page's language from its catalogue key.
import { SaidError } from '../../engine/errors';

export const refuse = (key: string, params: Record<string, string | number> = {}) => new SaidError(`templateRefusal.${key}`, params);
