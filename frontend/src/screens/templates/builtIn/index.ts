// The ten templates the page brings, in the order the gallery shows them, written in English.
import type { AppTemplate } from '../template';
import { assets } from './assets';
import { crm } from './crm';
import { customers } from './customers';
import { donors } from './donors';
import { inventory } from './inventory';
import { jobs } from './jobs';
import { membership } from './membership';
import { parts } from './parts';
import { property } from './property';
import { sales } from './sales';

export const builtInTemplates: readonly AppTemplate[] = [customers, inventory, jobs, membership, crm, assets, property, sales, parts, donors];
