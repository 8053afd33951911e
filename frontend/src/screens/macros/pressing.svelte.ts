// The pressing store: one press of a button, key or form trigger at a time in a window, and what the last
// press left behind (its problem, its note, the outcome lines of its loops, a message waiting for OK).
import { messageOf } from '../../engine/said';
import { StepFailure, StepHeld } from './stops';

export interface LoopQuestion {
  name: string;
  count: number;
  /** A stopped run of the same loop, offered to carry on from. */
  resume: { done: number; remaining: number; total: number } | null;
  answer: (answer: 'all' | 'resume' | 'no') => void;
}

export interface LoopState {
  name: string;
  at: number;
  count: number;
  stopping: boolean;
}

export interface RememberedRun {
  remaining: number[];
  done: number;
  total: number;
}

export class PressingStore {
  pressing = $state(false);
  problem = $state<string | null>(null);
  held = $state<string | null>(null);
  ran = $state<string | null>(null);
  shown = $state<string | null>(null);
  message = $state<string | null>(null);
  focus = $state.raw<{ field: string; ask: number } | null>(null);
  asking = $state.raw<LoopQuestion | null>(null);
  loop = $state.raw<LoopState | null>(null);
  private runs = new Map<string, RememberedRun>();
  private gone = new Set<string>();
  private leavingMark: string | null = null;
  private answerMessage: (() => void) | null = null;
  private asks = 0;
  /** The tables whose macro lists were read again during this press. */
  readThisPress: Set<string> | null = null;

  /** Forgets the last press's messages, when no press runs. */
  clear(): void {
    if (this.pressing) return;
    this.problem = null;
    this.held = null;
    this.ran = null;
    this.leavingMark = null;
  }

  /** Runs the work as one press; a press started while another runs is dropped. */
  async beginPress(work: () => Promise<void>): Promise<void> {
    if (this.pressing) return;
    this.clear();
    this.pressing = true;
    this.readThisPress = new Set();
    try {
      await work();
    } catch (stop) {
      if (stop instanceof StepHeld) this.held = stop.message;
      else if (stop instanceof StepFailure) this.problem = stop.message;
      else this.problem = messageOf(stop);
    } finally {
      this.readThisPress = null;
      this.pressing = false;
      this.ok();
    }
  }

  /** True the first time a note is given (and it is remembered), false afterwards. */
  firstTimeGone(note: string): boolean {
    if (this.gone.has(note)) return false;
    this.gone.add(note);
    return true;
  }

  /** Shows a message until it is answered; an open one is answered first. */
  say(text: string): Promise<void> {
    this.ok();
    this.message = text;
    return new Promise((resolve) => (this.answerMessage = resolve));
  }

  ok(): void {
    const answer = this.answerMessage;
    this.answerMessage = null;
    this.message = null;
    answer?.();
  }

  focusField(field: string): void {
    this.focus = { field, ask: ++this.asks };
  }

  askLoop(name: string, count: number, resume: LoopQuestion['resume']): Promise<'all' | 'resume' | 'no'> {
    this.answerLoop('no');
    return new Promise((resolve) => (this.asking = { name, count, resume, answer: resolve }));
  }

  answerLoop(answer: 'all' | 'resume' | 'no'): void {
    const question = this.asking;
    this.asking = null;
    question?.answer(answer);
  }

  stopLoop(): void {
    if (this.loop) this.loop = { ...this.loop, stopping: true };
  }

  sayRan(line: string): void {
    this.ran = this.ran ? `${this.ran}\n${line}` : line;
  }

  rememberRun(key: string, run: RememberedRun): void {
    this.runs.set(key, run);
  }

  rememberedRun(key: string): RememberedRun | null {
    return this.runs.get(key) ?? null;
  }

  forgetRun(key: string): void {
    this.runs.delete(key);
  }

  /** Forgets every remembered run (the window changed database). */
  forgetRuns(): void {
    this.runs.clear();
  }

  /** The person left a table: its messages go, unless a loop was stopped for that very move. */
  left(table: string): void {
    if (this.pressing) return;
    if (this.leavingMark === table) {
      this.leavingMark = null;
      return;
    }
    this.problem = null;
    this.held = null;
    this.ran = null;
    this.leavingMark = null;
  }

  stoppedByLeaving(table: string): void {
    this.leavingMark = table;
  }

  /** Stops the running loop and lets the press end (before the window changes database or closes). */
  async stopRuns(): Promise<void> {
    this.stopLoop();
    this.answerLoop('no');
    this.ok();
  }
}

export const pressing = new PressingStore();
