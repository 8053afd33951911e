import { afterEach, describe, expect, it, vi } from 'vitest';
import { chooseTransport, loopbackTransport, openBrowserTab, windowTransport } from './bridge';
import { HostUnreachable } from './errors';
import { reach } from './reach.svelte';

function fakeStream() {
  const listeners = new Map<string, (e: { data: string }) => void>();
  return {
    stream: {
      addEventListener: (name: string, l: (e: { data: string }) => void) => listeners.set(name, l),
      close: vi.fn(),
      readyState: 1,
    },
    emit: (name: string, data = '') => listeners.get(name)?.({ data }),
  };
}

describe('the loopback transport', () => {
  it('posts the arguments with the token and reads the answer keeping big integers', async () => {
    const fetcher = vi.fn(async () => ({
      status: 200,
      text: async () => '{"response":"news","data":{"high":9007199254740993,"start_over":false,"notices":[]}}',
    }));
    const t = loopbackTransport('http://127.0.0.1:5000/', 'tok', fetcher, () => fakeStream().stream);
    const answer = await t.invoke('execute', { command: { command: 'catch_up', args: { seen: 0 } } });
    expect(fetcher).toHaveBeenCalledWith('http://127.0.0.1:5000/invoke/execute', {
      method: 'POST',
      headers: { Authorization: 'Bearer tok', 'Content-Type': 'application/json' },
      body: '{"command":{"command":"catch_up","args":{"seen":0}}}',
    });
    expect(answer).toEqual({ response: 'news', data: { high: 9007199254740993n, start_over: false, notices: [] } });
  });

  it('reads an answer that is itself JSON text for execute', async () => {
    const fetcher = async () => ({ status: 200, text: async () => JSON.stringify('{"response":"done"}') });
    const t = loopbackTransport('http://h', 'k', fetcher, () => fakeStream().stream);
    expect(await t.invoke('execute', {})).toEqual({ response: 'done' });
    expect(await t.invoke('app_version', {})).toBe('{"response":"done"}');
  });

  it('rejects a 400 with the JSON error value, and another status with a text', async () => {
    const refused = { error: 'invalid', data: { message: 'no database is open', said: null } };
    let status = 400;
    const fetcher = async () => ({ status, text: async () => JSON.stringify(refused) });
    const t = loopbackTransport('http://h', 'k', fetcher, () => fakeStream().stream);
    await expect(t.invoke('execute', {})).rejects.toEqual(refused);
    status = 403;
    await expect(t.invoke('execute', {})).rejects.toBe('the bridge answered HTTP 403 to execute');
  });

  it('delivers the three page hooks from the event stream', () => {
    const { stream, emit } = fakeStream();
    const open = vi.fn(() => stream);
    const t = loopbackTransport('http://h', 'a b', async () => ({ status: 200, text: async () => 'null' }), open);
    const hooks = { __velkNews: vi.fn(), __velkArrivals: vi.fn(), __velkClosing: vi.fn() };
    const stop = t.listen(hooks);
    expect(open).toHaveBeenCalledWith('http://h/events?token=a%20b');
    emit('news', '42');
    emit('arrivals');
    emit('closing');
    expect(hooks.__velkNews).toHaveBeenCalledWith(42);
    expect(hooks.__velkArrivals).toHaveBeenCalled();
    expect(hooks.__velkClosing).toHaveBeenCalled();
    stop();
    expect(stream.close).toHaveBeenCalled();
  });

  it('tells the page where the file chooser waits, and cancels it with the token', async () => {
    const { stream, emit } = fakeStream();
    const fetcher = vi.fn(async () => ({ status: 200, text: async () => 'null' }));
    const t = loopbackTransport('http://h', 'k', fetcher, () => stream);
    const hooks = { __velkChooser: vi.fn() };
    t.listen(hooks);
    emit('chooser', 'http://127.0.0.1:7/?nonce=ab12');
    emit('chooser', '');
    expect(hooks.__velkChooser.mock.calls).toEqual([['http://127.0.0.1:7/?nonce=ab12'], ['']]);
    await t.cancelChooser?.();
    expect(fetcher).toHaveBeenCalledWith('http://h/chooser/cancel', { method: 'POST', headers: { Authorization: 'Bearer k' }, body: '' });
  });

  it('opens secure web addresses in a tab of the browser, and says when it could not', async () => {
    const fetcher = vi.fn(async () => ({ status: 200, text: async () => 'null' }));
    let opens = true;
    const openTab = vi.fn(() => opens);
    const t = loopbackTransport('http://h', 'k', fetcher, () => fakeStream().stream, openTab);
    expect(await t.invoke('open_external', { url: 'https://help.example/x#a' })).toBeNull();
    expect(openTab).toHaveBeenCalledWith('https://help.example/x#a');
    opens = false;
    await expect(t.invoke('open_external', { url: 'https://help.example/' })).rejects.toBe(
      'the browser did not open https://help.example/ in a new tab; it may keep this page from opening tabs',
    );
    await expect(t.invoke('open_external', { url: 'javascript:alert(1)' })).rejects.toBe(
      'refusing to open javascript:alert(1) — only secure web pages open from here',
    );
    expect(openTab).toHaveBeenCalledTimes(2);
    expect(fetcher).not.toHaveBeenCalled();
  });
});

describe('the loopback transport when the program is out of reach', () => {
  afterEach(() => reach.reset());

  it('reports a call that reaches nobody, a refused token, and the next answer', async () => {
    let reply: () => Promise<{ status: number; text(): Promise<string> }> = async () => {
      throw new TypeError('Failed to fetch');
    };
    const t = loopbackTransport(
      'http://h',
      'k',
      () => reply(),
      () => fakeStream().stream,
      openBrowserTab,
      reach,
    );
    const gone = await t.invoke('execute', {}).catch((e: unknown) => e);
    expect(gone).toBeInstanceOf(HostUnreachable);
    expect((gone as HostUnreachable).why).toBe('gone');
    expect(reach.lost).toBe(gone);

    reply = async () => ({ status: 401, text: async () => '' });
    await expect(t.invoke('execute', {})).rejects.toMatchObject({ why: 'restarted' });
    expect(reach.lost?.why).toBe('restarted');

    const back = vi.fn();
    const unwatch = reach.whenBack(back);
    reply = async () => ({ status: 400, text: async () => '{"error":"invalid","data":{"message":"no database is open","said":null}}' });
    await expect(t.invoke('execute', {})).rejects.toMatchObject({ error: 'invalid' });
    expect(reach.lost).toBeNull();
    await Promise.resolve();
    expect(back).toHaveBeenCalledOnce();
    unwatch();
  });

  it('reports the end of the news stream at once and opens a stream that gave up again when the program answers', async () => {
    const streams: ReturnType<typeof fakeStream>[] = [];
    const open = vi.fn(() => {
      streams.push(fakeStream());
      return streams.at(-1)!.stream;
    });
    const t = loopbackTransport('http://h', 'k', async () => ({ status: 200, text: async () => 'null' }), open, openBrowserTab, reach);
    const stop = t.listen({});
    streams[0]!.emit('error');
    expect(reach.lost?.why).toBe('gone');
    streams[0]!.stream.readyState = 2;
    await t.invoke('execute', {});
    expect(reach.lost).toBeNull();
    expect(open).toHaveBeenCalledTimes(2);
    expect(streams[0]!.stream.close).toHaveBeenCalled();
    streams[0]!.emit('error');
    expect(reach.lost).toBeNull();
    stop();
  });
});

describe('the window transport', () => {
  it('calls the shell bridge with the name and arguments and reads execute answers given as text', async () => {
    const invoke = vi.fn(async (_name: string, _args: Record<string, unknown>): Promise<unknown> => '{"response":"pong","data":"t"}');
    const t = windowTransport({ __velkShell: { invoke } })!;
    expect(await t.invoke('execute', { command: { command: 'ping' } })).toEqual({ response: 'pong', data: 't' });
    expect(invoke).toHaveBeenCalledWith('execute', { command: { command: 'ping' } });
  });

  it('rejects with the error value, read from JSON text when it is one', async () => {
    const invoke = vi.fn(async (): Promise<unknown> => {
      throw '{"error":"internal","data":{"message":"x"}}';
    });
    const t = windowTransport({ __velkShell: { invoke } })!;
    await expect(t.invoke('open_report', {})).rejects.toEqual({ error: 'internal', data: { message: 'x' } });
  });
});

describe('the window transport reading reply text', () => {
  it('keeps integers beyond 2^53 exact, in plain answers and in execute answers', async () => {
    const invoke = vi.fn();
    const invokeText = vi.fn(async (name: string) =>
      name === 'execute' ? JSON.stringify({ ok: '{"response":"ids","data":[9007199254740993]}' }) : '{"ok":{"id":9007199254740993}}',
    );
    const t = windowTransport({ __velkShell: { invoke, invokeText } })!;
    expect(await t.invoke('read_thing', { id: 9007199254740995n })).toEqual({ id: 9007199254740993n });
    expect(invokeText).toHaveBeenCalledWith('read_thing', '{"id":9007199254740995}');
    expect(await t.invoke('execute', {})).toEqual({ response: 'ids', data: [9007199254740993n] });
    expect(invoke).not.toHaveBeenCalled();
  });

  it('rejects with the error of the reply', async () => {
    const invokeText = vi.fn(async () => '{"error":"{\\"error\\":\\"internal\\",\\"data\\":{\\"message\\":\\"x\\"}}"}');
    const t = windowTransport({ __velkShell: { invoke: vi.fn(), invokeText } })!;
    await expect(t.invoke('execute', {})).rejects.toEqual({ error: 'internal', data: { message: 'x' } });
    const plain = windowTransport({ __velkShell: { invoke: vi.fn(), invokeText: async () => '{"error":"no such command"}' } })!;
    await expect(plain.invoke('nope', {})).rejects.toBe('no such command');
  });
});

describe('choosing the transport', () => {
  it.each([
    [{ __velkShell: { invoke: async () => null } }, 'window'],
    [{ location: { protocol: 'http:', search: '?token=abc', origin: 'http://127.0.0.1:9' } }, 'loopback'],
    [{ location: { protocol: 'http:', search: '', origin: 'http://127.0.0.1:9' } }, 'none'],
    [{}, 'none'],
  ])('picks %o as %s', (global, kind) => {
    expect(chooseTransport(global as never).kind).toBe(kind);
  });
});
