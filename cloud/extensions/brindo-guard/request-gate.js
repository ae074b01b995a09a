// The gate in front of the server's routes, mounted before them as the server mounts its own
// ("app.use"), so it meets every spelling the router takes:
// - a write that names its rows by a query is refused (400) to everyone but the server's
//   administrator, before any row is read (lib/app-requests.mjs);
// - a signed-in user of a tenant sends the application's requests and nothing else: any other
//   route or method answers 403, a shape its route does not take 400 (lib/app-requests.mjs);
// - a read of such a user names, in its filter, sort and grouping, only what the role may read,
//   through every relation (lib/read-paths.mjs).
// The server's administrator passes untouched: Directus's own tools stay theirs.

import { InvalidPayloadError } from '@directus/errors';

import { judgeRequest, judgeSocketMessage, writesByQuery } from '../../lib/app-requests.mjs';
import { checkReadPaths } from '../../lib/read-paths.mjs';
import { roleOf } from '../../lib/tenancy.mjs';

const byQuery = () =>
    new InvalidPayloadError({ reason: 'A write names its rows by their ids, not by a query' });

// The collection a read of rows reads, or null for any other request.
function readCollection(entry, segments) {
    if (entry.method !== 'GET') return null;
    const [root] = entry.path;
    if (root === 'items' && segments.length === 2) return segments[1];
    if (root === 'files') return 'directus_files';
    return null;
}

export function installRequestGate(app) {
    app.use((req, _res, next) => {
        const accountability = req.accountability;
        if (accountability?.admin === true) return next();
        if (writesByQuery(req)) return next(byQuery());
        if (!accountability?.user) return next();
        const { refusal, entry, segments } = judgeRequest(req);
        if (refusal) return next(refusal);
        const collection = readCollection(entry, segments);
        try {
            if (collection) {
                checkReadPaths(req.sanitizedQuery, collection, {
                    schema: req.schema,
                    role: roleOf(accountability.role),
                });
            }
        } catch (error) {
            return next(error);
        }
        return next();
    });
}

function parsedFilter(filter) {
    if (typeof filter !== 'string') return filter;
    try {
        return JSON.parse(filter);
    } catch {
        return filter; // the server answers what it cannot read
    }
}

// The same for a message of the realtime socket: a tenant's user signs in, answers pings and
// subscribes, with a filter naming only what the role may read. Throws the refusal.
export async function judgeMessage(message, accountability, getSchema) {
    if (accountability?.admin === true) return;
    const refusal = judgeSocketMessage(message);
    if (refusal) throw refusal;
    if (message.type !== 'subscribe' || !message.query) return;
    checkReadPaths({ filter: parsedFilter(message.query.filter) }, String(message.collection), {
        schema: await getSchema(),
        role: roleOf(accountability?.role),
    });
}
