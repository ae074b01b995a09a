// The server checks every request's token with its secret given as text, and the token library
// takes a text for a public key first: only when that fails (an exception, a millisecond or so)
// does it make the secret key the text is. What it makes of a text is the same every time, so
// here it is made once per text and handed to the library as the key it would have made. A
// server whose token library lacks what this wraps does not start.

import { createPublicKey, createSecretKey } from 'node:crypto';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const PATCHED = Symbol('brindo: token keys made once');
const KEPT = 16; // texts kept (the server's secret, and a few a flow may use)

// The server's own copy of the library.
const serverRequire = () => createRequire(fileURLToPath(import.meta.resolve('@directus/api/utils/jwt')));

export function makeTokenKeysOnce(jwt = serverRequire()('jsonwebtoken')) {
    if (typeof jwt?.verify !== 'function' || jwt.verify.length !== 4)
        throw new Error('brindo: the token library is not the one whose keys are kept here; not starting');
    if (jwt[PATCHED]) return;
    const keys = new Map(); // text -> the key the library makes of it, or null for none
    const keyOf = (text) => {
        if (!keys.has(text)) {
            let key = null;
            try {
                key = createPublicKey(text);
            } catch {
                try {
                    key = createSecretKey(Buffer.from(text));
                } catch {
                    // no key: the library answers so itself
                }
            }
            if (keys.size >= KEPT) keys.clear();
            keys.set(text, key);
        }
        return keys.get(text);
    };
    const verify = jwt.verify;
    jwt.verify = function (token, secret, options, callback) {
        const key = typeof secret === 'string' && secret !== '' ? keyOf(secret) : null;
        return verify.call(this, token, key ?? secret, options, callback);
    };
    jwt[PATCHED] = true;
}
