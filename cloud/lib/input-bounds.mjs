// Bounds on what a caller sends, applied to the raw text before anything parses or walks it: a
// JSON body, a query value or a realtime message nests no deeper than the application ever
// nests one, and a body or message is no larger than its route takes. The server's own code
// walks a parsed value level by level (its socket logs a message with JSON.stringify, a filter
// is read recursively), so a value nested thousands deep would overflow the stack and stop the
// process for every shop; refused at the entrance, it never reaches any of them.

import { InvalidPayloadError, InvalidQueryError, UnsupportedMediaTypeError } from '@directus/errors';

// The application nests a body at most 5 deep, a filter 10 (an "_and" of "_and"s of a related
// row's fields) and a socket message 4; this leaves room and still bounds every walker.
export const MAX_DEPTH = 32;

const KiB = 1024;
// The most bytes of a JSON body the sign-in family and the self-order guest's order take: both
// are sent before anyone signs in and are small. Every other route takes the server's own bound.
export const SMALL_BODIES = [
    [['auth'], 16 * KiB],
    [['api', 'public'], 64 * KiB],
];
// The most bytes of a realtime message: the application signs in, pongs and subscribes.
export const MAX_MESSAGE_BYTES = 16 * KiB;

const QUOTE = 0x22;
const BACKSLASH = 0x5c;
const OPENS = new Set([0x5b, 0x7b]); // [ {
const CLOSES = new Set([0x5d, 0x7d]); // ] }

// Hands each character of a JSON text (a string, or UTF-8 bytes) that stands outside its strings
// to `visit`, in order, until visit answers true; answers whether it did. One pass, without
// recursion.
function someOutsideStrings(text, visit) {
    const at = typeof text === 'string' ? (i) => text.charCodeAt(i) : (i) => text[i];
    let inString = false;
    let escaped = false;
    for (let i = 0; i < text.length; i += 1) {
        const c = at(i);
        if (inString) {
            if (escaped) escaped = false;
            else if (c === BACKSLASH) escaped = true;
            else if (c === QUOTE) inString = false;
        } else if (c === QUOTE) {
            inString = true;
        } else if (visit(c)) {
            return true;
        }
    }
    return false;
}

// Whether a JSON text nests deeper than `limit`, read from its brackets outside strings. A
// malformed text is the parser's to refuse.
export function nestsDeeper(text, limit = MAX_DEPTH) {
    let depth = 0;
    return someOutsideStrings(text, (c) => {
        if (OPENS.has(c)) depth += 1;
        else if (CLOSES.has(c)) depth -= 1;
        return depth > limit;
    });
}

const COLON = 0x3a;
const OPEN_OBJECT = 0x7b;

// Whether a JSON text holds an object of more than `limit` keys, read from its colons outside
// strings, counted per open object, before anything parses it (parsing an object of many
// thousand keys is the costly part). A malformed text is the parser's to refuse.
export function widerThan(text, limit) {
    const counts = []; // per open bracket: the keys of an object, or -1 for an array
    return someOutsideStrings(text, (c) => {
        if (OPENS.has(c)) counts.push(c === OPEN_OBJECT ? 0 : -1);
        else if (CLOSES.has(c)) counts.pop();
        else if (c === COLON && counts.length > 0 && counts.at(-1) >= 0) return ++counts[counts.length - 1] > limit;
        return false;
    });
}

const tooDeep = () =>
    new InvalidPayloadError({ reason: `A body nests at most ${MAX_DEPTH} levels deep` });

// The byte bound of a request's JSON body.
export function bodyBound(path, serverBound) {
    const segments = path.toLowerCase().split('/').filter(Boolean);
    const small = SMALL_BODIES.find(([prefix]) => prefix.every((s, i) => segments[i] === s));
    return small ? Math.min(small[1], serverBound) : serverBound;
}

// Each value of the raw query, decoded as the server will decode it (its JSON filter, deep,
// alias and aggregate are parsed from these); a value that cannot be decoded is left to it.
function queryValues(url) {
    const start = url.indexOf('?');
    if (start < 0) return [];
    return url
        .slice(start + 1)
        .split('&')
        .map((pair) => {
            const value = pair.slice(pair.indexOf('=') + 1).replace(/\+/g, ' ');
            try {
                return decodeURIComponent(value);
            } catch {
                return value;
            }
        });
}

export function checkQuery(url) {
    if (queryValues(url).some((value) => nestsDeeper(value)))
        throw new InvalidQueryError({ reason: `A query nests at most ${MAX_DEPTH} levels deep` });
}

// Whether the request carries a JSON body, as the server's JSON parser decides it.
const hasBody = (req) =>
    req.headers['transfer-encoding'] !== undefined || !Number.isNaN(Number(req.headers['content-length']));
const isJson = (req) => hasBody(req) && Boolean(req.is('application/json'));

function charsetOf(req) {
    const match = /;\s*charset\s*=\s*"?([^";]+)"?/i.exec(req.headers['content-type'] ?? '');
    return (match?.[1] ?? 'utf-8').toLowerCase();
}

// Whether a parsed JSON value holds a number that is not finite: a literal too large for a
// double (1e999) parses to Infinity, which a number column would take as null (SQLite) or refuse
// with a failure of the server (PostgreSQL). One pass without recursion.
export function holdsNonFinite(value) {
    const stack = [value];
    while (stack.length > 0) {
        const next = stack.pop();
        if (typeof next === 'number') {
            if (!Number.isFinite(next)) return true;
        } else if (typeof next === 'object' && next !== null) {
            for (const inner of Array.isArray(next) ? next : Object.values(next)) stack.push(inner);
        }
    }
    return false;
}

const utf8 = new TextDecoder('utf-8', { fatal: true });

// Reads a JSON body ahead of the server's parser, at most maxBytes of it, and parses it once its
// depth is known to be bounded. Resolves to the body; rejects with the refusal. A refused body's
// rest is read and dropped unkept, so the connection carries the next request whole.
function readJson(req, maxBytes, maxKeys) {
    return new Promise((resolve, reject) => {
        const encoding = String(req.headers['content-encoding'] ?? 'identity').toLowerCase();
        if (encoding !== 'identity' || !['utf-8', 'utf8'].includes(charsetOf(req))) {
            req.resume();
            reject(new UnsupportedMediaTypeError({ mediaType: req.headers['content-type'], where: 'a body' }));
            return;
        }
        const tooLarge = () =>
            new InvalidPayloadError({ reason: `This route takes a body of at most ${maxBytes} bytes` });
        if (Number(req.headers['content-length'] ?? 0) > maxBytes) {
            req.resume();
            reject(tooLarge());
            return;
        }
        const chunks = [];
        let size = 0;
        let settled = false;
        const settle = (outcome) => {
            if (settled) return;
            settled = true;
            req.removeListener('data', keep);
            outcome();
        };
        function keep(chunk) {
            size += chunk.length;
            if (size > maxBytes) {
                settle(() => reject(tooLarge()));
                req.resume();
            } else {
                chunks.push(chunk);
            }
        }
        req.on('data', keep);
        req.on('error', (error) =>
            settle(() => reject(new InvalidPayloadError({ reason: error.message }))));
        // A connection closed before the body's end leaves no body to answer.
        req.on('close', () =>
            settle(() => reject(new InvalidPayloadError({ reason: 'The body ended early' }))));
        req.on('end', () =>
            settle(() => {
                const raw = Buffer.concat(chunks);
                // The width first: a row of made-up keys is refused at its first keys past the
                // bound, where the depth is read to the body's end.
                if (maxKeys !== undefined && widerThan(raw, maxKeys))
                    return reject(new InvalidPayloadError({ reason: `A row of this route names at most ${maxKeys} fields` }));
                if (nestsDeeper(raw)) return reject(tooDeep());
                let text;
                try {
                    text = utf8.decode(raw);
                } catch {
                    // Decoded leniently, its bad bytes would be stored as replacement marks.
                    return reject(new InvalidPayloadError({ reason: 'A body is UTF-8' }));
                }
                if (text.trim() === '') return resolve({}); // as the server's parser answers
                if (!/^\s*[[{]/.test(text))
                    return reject(new InvalidPayloadError({ reason: 'A body is a JSON object or list' }));
                let body;
                try {
                    body = JSON.parse(text);
                } catch (error) {
                    return reject(new InvalidPayloadError({ reason: error.message }));
                }
                if (holdsNonFinite(body))
                    return reject(new InvalidPayloadError({ reason: 'A number in a body is finite' }));
                return resolve(body);
            }));
    });
}

// Mounted before the server's own middleware: a JSON body is left unread by the server's parser,
// for readBody below to read once the caller is known; every query value's depth is checked.
export function deferJsonBodies(app) {
    app.use((req, _res, next) => {
        try {
            checkQuery(req.originalUrl ?? req.url);
        } catch (error) {
            return next(error);
        }
        if (isJson(req)) {
            req._body = true; // the server's parser passes a body it takes as read
            req.bodyUnread = true;
        }
        return next();
    });
}

// Reads the deferred body, bounded, into req.body. serverBound: the server's MAX_PAYLOAD_SIZE;
// maxKeys, when given: the most keys an object of the body may have.
export async function readBody(req, serverBound, maxKeys) {
    if (!req.bodyUnread) return;
    req.bodyUnread = false;
    req.body = await readJson(req, bodyBound(req.path, serverBound), maxKeys);
}

// The realtime socket: a message larger than MAX_MESSAGE_BYTES closes the socket (1009, by the
// socket library, before it is kept), and one nested deeper than MAX_DEPTH is answered with the
// socket's error answer and reaches nothing else. wss: the server's socket server; each of its
// connections is guarded before the server's own handlers see a message, the sign-in included.
export function boundSocketMessages(wss) {
    if (!wss || typeof wss.handleUpgrade !== 'function' || !wss.options)
        throw new Error('brindo-guard: the realtime socket is not the one this knows; not starting');
    wss.options.maxPayload = MAX_MESSAGE_BYTES;
    const handleUpgrade = wss.handleUpgrade.bind(wss);
    wss.handleUpgrade = (request, socket, head, done) =>
        handleUpgrade(request, socket, head, (ws) => {
            guardMessages(ws);
            done(ws);
        });
}

const refusedMessage = JSON.stringify({
    type: 'server',
    status: 'error',
    error: { code: 'INVALID_PAYLOAD', message: `A message nests at most ${MAX_DEPTH} levels deep.` },
});

function guardMessages(ws) {
    const emit = ws.emit;
    ws.emit = function guarded(event, data, ...rest) {
        if (event === 'message') {
            const bytes = Array.isArray(data) ? Buffer.concat(data) : data;
            if (!(typeof bytes === 'string' || Buffer.isBuffer(bytes)) || nestsDeeper(bytes)) {
                ws.send(refusedMessage);
                return true;
            }
        }
        return emit.call(this, event, data, ...rest);
    };
}
