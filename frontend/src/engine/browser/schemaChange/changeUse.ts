// A design or formula that a change of a field would break: named in English and in the page's words.
import type { Said } from '../../../wire/generated/commands';

export interface ChangeUse {
  text: string;
  said: Said;
}
