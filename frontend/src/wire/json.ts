// JSON text reading and writing that keeps whole numbers beyond 2^53 exact (as BigInt).

export type Json = null | boolean | number | bigint | string | Json[] | { [key: string]: Json };

export class JsonSyntaxError extends Error {
  override name = 'JsonSyntaxError';
}

const safe = BigInt(Number.MAX_SAFE_INTEGER);

/** Reads JSON text; an integer literal outside the safe range becomes a BigInt, never a rounded number. */
export function readJson(text: string): Json {
  let at = 0;
  const fail = (what: string): never => {
    throw new JsonSyntaxError(`${what} at character ${at}`);
  };
  const space = () => {
    while (at < text.length) {
      const c = text.charCodeAt(at);
      if (c === 0x20 || c === 0x09 || c === 0x0a || c === 0x0d) at++;
      else break;
    }
  };
  const literal = (word: string, value: Json): Json => {
    if (text.startsWith(word, at)) {
      at += word.length;
      return value;
    }
    return fail('unexpected text');
  };
  const string = (): string => {
    at++; // opening quote
    let out = '';
    let from = at;
    for (;;) {
      if (at >= text.length) fail('unterminated string');
      const c = text.charCodeAt(at);
      if (c === 0x22) {
        out += text.slice(from, at);
        at++;
        return out;
      }
      if (c < 0x20) fail('control character in string');
      if (c !== 0x5c) {
        at++;
        continue;
      }
      out += text.slice(from, at);
      const e = text[at + 1];
      at += 2;
      switch (e) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          const hex = text.slice(at, at + 4);
          if (!/^[0-9a-fA-F]{4}$/.test(hex)) fail('bad unicode escape');
          out += String.fromCharCode(parseInt(hex, 16));
          at += 4;
          break;
        }
        default:
          fail('bad escape');
      }
      from = at;
    }
  };
  const number = (): number | bigint => {
    const m = /^-?(0|[1-9]\d*)(\.\d+)?([eE][+-]?\d+)?/.exec(text.slice(at, at + 400));
    if (!m) return fail('bad number');
    at += m[0].length;
    if (m[2] === undefined && m[3] === undefined) {
      const whole = BigInt(m[0]);
      if (whole > safe || whole < -safe) return whole;
      return Number(m[0]);
    }
    return Number(m[0]);
  };
  const value = (depth: number): Json => {
    if (depth > 512) fail('nested too deeply');
    space();
    const c = text[at];
    if (c === '{') {
      at++;
      const obj: { [key: string]: Json } = {};
      space();
      if (text[at] === '}') {
        at++;
        return obj;
      }
      for (;;) {
        space();
        if (text[at] !== '"') fail('expected a key');
        const key = string();
        space();
        if (text[at] !== ':') fail('expected a colon');
        at++;
        Object.defineProperty(obj, key, { value: value(depth + 1), enumerable: true, writable: true, configurable: true });
        space();
        if (text[at] === ',') {
          at++;
          continue;
        }
        if (text[at] === '}') {
          at++;
          return obj;
        }
        fail('expected , or }');
      }
    }
    if (c === '[') {
      at++;
      const list: Json[] = [];
      space();
      if (text[at] === ']') {
        at++;
        return list;
      }
      for (;;) {
        list.push(value(depth + 1));
        space();
        if (text[at] === ',') {
          at++;
          continue;
        }
        if (text[at] === ']') {
          at++;
          return list;
        }
        fail('expected , or ]');
      }
    }
    if (c === '"') return string();
    if (c === 't') return literal('true', true);
    if (c === 'f') return literal('false', false);
    if (c === 'n') return literal('null', null);
    if (c === '-' || (c !== undefined && c >= '0' && c <= '9')) return number();
    return fail('unexpected character');
  };
  const result = value(0);
  space();
  if (at !== text.length) fail('text after the value');
  return result;
}

/** Writes compact JSON text; a BigInt is written as its exact digits. */
export function writeJson(value: unknown): string {
  const out: string[] = [];
  const write = (v: unknown): void => {
    if (v === null || v === undefined) out.push('null');
    else if (typeof v === 'bigint') out.push(v.toString());
    else if (typeof v === 'number') out.push(Number.isFinite(v) ? String(v) : 'null');
    else if (typeof v === 'boolean') out.push(v ? 'true' : 'false');
    else if (typeof v === 'string') out.push(JSON.stringify(v));
    else if (Array.isArray(v)) {
      out.push('[');
      v.forEach((item, i) => {
        if (i) out.push(',');
        write(item === undefined ? null : item);
      });
      out.push(']');
    } else if (typeof v === 'object') {
      out.push('{');
      let first = true;
      for (const [k, item] of Object.entries(v as Record<string, unknown>)) {
        if (item === undefined || typeof item === 'function') continue;
        if (!first) out.push(',');
        first = false;
        out.push(JSON.stringify(k), ':');
        write(item);
      }
      out.push('}');
    } else out.push('null');
  };
  write(value);
  return out.join('');
}

/**
 * Cell values carry an integer beyond the safe range as its decimal text, so that every part of
 * the page can treat an integer payload as `number | string`; this turns BigInt payloads into text.
 */
export function settleValues(tree: Json): Json {
  if (Array.isArray(tree)) return tree.map(settleValues);
  if (tree !== null && typeof tree === 'object') {
    const out: { [key: string]: Json } = {};
    for (const [k, v] of Object.entries(tree)) {
      Object.defineProperty(out, k, { value: settleValues(v), enumerable: true, writable: true, configurable: true });
    }
    if (out.type === 'integer' && typeof out.value === 'bigint') out.value = out.value.toString();
    return out;
  }
  return tree;
}
