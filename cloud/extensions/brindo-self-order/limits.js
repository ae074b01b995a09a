// Bounds on anonymous self-orders: how many orders one table link, and one address, may place
// in a sliding window. Kept in memory: a restart forgets them, which only ever allows more.

export class WindowLimit {
    constructor(max, windowMs, now = () => Date.now()) {
        Object.assign(this, { max, windowMs, now });
        this.taken = new Map(); // key -> times of the places taken, oldest first
    }

    recent(key) {
        const since = this.now() - this.windowMs;
        const times = (this.taken.get(key) ?? []).filter((t) => t > since);
        if (times.length === 0) this.taken.delete(key);
        else this.taken.set(key, times);
        return times;
    }

    // Takes a place for the key; false when the window is full.
    take(key) {
        const times = this.recent(key);
        if (times.length >= this.max) return false;
        times.push(this.now());
        this.taken.set(key, times);
        this.sweep();
        return true;
    }

    // Gives back the newest place of the key (the order it was taken for was not placed).
    give(key) {
        const times = this.taken.get(key);
        if (!times) return;
        times.pop();
        if (times.length === 0) this.taken.delete(key);
    }

    // Forgets keys whose places have all expired, so that many addresses cannot grow the map.
    sweep() {
        if (this.taken.size < 10_000) return;
        for (const key of [...this.taken.keys()]) this.recent(key);
    }
}

const WINDOW_MS = 10 * 60 * 1000;
// A table's guests order a few rounds in ten minutes; a crowd behind one shared address more.
export const ORDERS_PER_TABLE = 20;
export const ORDERS_PER_ADDRESS = 200;

export const perTable = new WindowLimit(ORDERS_PER_TABLE, WINDOW_MS);
export const perAddress = new WindowLimit(ORDERS_PER_ADDRESS, WINDOW_MS);

// Takes a place for the table and for the address, both or neither; answers the release, or
// null when either is full.
export function reservePlace(tableKey, address) {
    if (!perTable.take(tableKey)) return null;
    if (!perAddress.take(address)) {
        perTable.give(tableKey);
        return null;
    }
    return () => {
        perTable.give(tableKey);
        perAddress.give(address);
    };
}
