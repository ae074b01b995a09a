// A process that takes places of every kind and holds them until it is killed
// (shared-bounds.test.mjs): its user's requests running and waiting, an upload, a socket and a
// tenant's turn. It says "held" once it holds them all.

import { SharedTenantTurns, SharedUploadReservations, SharedUserRequests, SharedUserSockets } from '../lib/shared-bounds.mjs';
import { RedisPlaces } from '../lib/shared-places.mjs';

const [url, prefix, ttl] = process.argv.slice(2);
const store = new RedisPlaces({ url }, { prefix, ttlMs: Number(ttl) });
const requests = new SharedUserRequests(() => ({ atOnce: 2, waiting: 2 }), store);
for (let i = 0; i < 4; i += 1) await requests.enter('u');
await new SharedUploadReservations(store).reserve('shop', 100, 100);
await new SharedUserSockets(() => ({ perUser: 1 }), store).join({}, 'u');
new SharedTenantTurns('writes', () => ({ atOnce: 1, pauseMs: 0 }), store).run('shop', () => new Promise(() => {}));
while ((await store.count('writes:shop', { line: true })) === 0) await new Promise((resolve) => setTimeout(resolve, 20));
process.stdout.write('held\n');
setInterval(() => {}, 1000);
