// Turns of one tenant's write transactions. A tenant's long writes (a checkout of hundreds of
// rows, a loyalty settlement) run a few at a time; its others wait here in order, holding no
// database connection. So a burst from one tenant neither takes every connection of the pool
// (PostgreSQL) nor queues ahead of every other tenant's statements (SQLite's one connection).

import { isPostgres } from './engine.mjs';
import { SharedTenantTurns } from './shared-bounds.mjs';
import { sharedPlaces } from './shared-places.mjs';

export class TenantTurns {
    // limits() answers {atOnce, pauseMs}: how many writes of a tenant run at once, and how long
    // the next one waits after one ends.
    constructor(limits) {
        this.limits = limits;
        this.turns = new Map(); // tenant -> { active, waiting: [resolve, ...] }
    }

    async run(tenant, work) {
        const { atOnce, pauseMs } = this.limits();
        const key = String(tenant);
        let turn = this.turns.get(key);
        if (!turn) {
            turn = { active: 0, waiting: [] };
            this.turns.set(key, turn);
        }
        if (turn.active < atOnce) turn.active += 1;
        else await new Promise((resolve) => turn.waiting.push(resolve));
        try {
            return await work();
        } finally {
            const next = turn.waiting.shift();
            // The turn passes to the next waiting write; the last one out forgets the tenant.
            if (next) setTimeout(next, pauseMs);
            else if (--turn.active === 0) this.turns.delete(key);
        }
    }
}

// PostgreSQL runs two of a tenant's writes side by side and keeps the rest of its connections
// for everyone else. SQLite runs one transaction at a time anyway; between two of one tenant's
// writes it leaves the connection free for a moment, long enough for another tenant's request
// (a handful of short statements) to get through instead of waiting behind every write.
// A server of several processes takes the turns in the places they share (lib/shared-places.mjs).
const turnsOf = (name, limits) => {
    const shared = sharedPlaces();
    return shared ? new SharedTenantTurns(name, limits, shared) : new TenantTurns(limits);
};

const serverTurns = turnsOf('writes', () =>
    isPostgres() ? { atOnce: 2, pauseMs: 0 } : { atOnce: 1, pauseMs: 60 },
);

export const inTenantTurn = (tenant, work) => serverTurns.run(tenant, work);

// A tenant's full reads (every row of a collection: the mirror's, a list's) run one at a time: a
// read of thousands of rows holds the server's one thread for a while at each step (the rows
// taken from the database, made into the answer, written), and reads side by side would stack
// those steps in front of every other shop's requests. Taking turns, another shop waits at most
// for one step of one read.
const readTurns = turnsOf('reads', () => ({ atOnce: 1, pauseMs: 0 }));

export const inReadTurn = (tenant, work) => readTurns.run(tenant, work);
