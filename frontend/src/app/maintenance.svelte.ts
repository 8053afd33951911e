// The maintenance store: closing the database for maintenance and reopening it.
import { engineClient } from '../engine/client';
import { messageOf } from '../engine/said';
import { app } from './appStore.svelte';

class MaintenanceStore {
  blocking = $state<string[]>([]);
  failure = $state<unknown>(null);
  closing = $state(false);

  get problem(): string | null {
    return this.failure === null ? null : messageOf(this.failure);
  }

  async close(force: boolean): Promise<void> {
    this.closing = true;
    this.failure = null;
    try {
      const answer = await engineClient().enterMaintenance(force);
      this.blocking = answer.blocking;
      if (answer.on) app.maintenanceBy = answer.holder;
    } catch (failure) {
      this.failure = failure;
    } finally {
      this.closing = false;
    }
  }

  async reopen(): Promise<void> {
    this.closing = true;
    this.failure = null;
    try {
      await engineClient().leaveMaintenance();
      app.maintenanceBy = null;
      this.blocking = [];
    } catch (failure) {
      this.failure = failure;
    } finally {
      this.closing = false;
    }
  }
}

export const maintenance = new MaintenanceStore();
