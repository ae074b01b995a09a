// Password-reset mails, made and handed over apart from the requests that ask for them. A request
// is answered the same, at the same time, whether its e-mail names an account or not, and all it
// leaves behind is an entry of this queue: the look-up, the token and the mail are the queue's
// work, a few at a time. An e-mail is looked up at most once a span (`spanMs`): a request naming
// one asked for within the span is dropped, so a flood naming a real account makes one mail, not
// one per request. A queue full of waiting e-mails drops the newest; the answer is the same.
// Processes that share a store also claim the e-mail's span there (`claim`), so the span holds
// for the whole server, not for each process apart. An e-mail is known by its digest only
// (emailKey), so what is kept is of one size whatever a caller sends.
// The queue first looks the account up (`active`), at once: an e-mail of no active account leaves
// it then, unclaimed, so a flood naming unknown e-mails drains as fast as it comes and holds back
// no real account's mail; and an address keeps at most `waitingPerAddress` mails waiting.

import { emailKey } from './sign-in-bounds.mjs';

export class ResetMails {
    // send(email, url) makes and hands over one mail (a missing account sends none); limits()
    // answers {spanMs, waitingAtMost, waitingPerAddress, atOnce, keptAtMost}; claim(key, spanMs),
    // when given, answers whether no other process claimed the e-mail's key within the span;
    // active(email), when given, whether the e-mail names an active account.
    constructor(send, limits, { now = Date.now, failed = () => {}, claim = null, active = null } = {}) {
        this.send = send;
        this.limits = limits;
        this.now = now;
        this.failed = failed;
        this.claim = claim;
        this.active = active;
        this.asked = new Map(); // e-mail's key -> when its last mail was queued, oldest first
        this.waiting = [];
        this.waitingOf = new Map(); // address -> how many of its mails wait
        this.running = 0;
    }

    // Queues a mail for `email`, asked from `address`, unless one was within the span; answers
    // whether it did.
    ask(email, url, address = '') {
        const { spanMs, waitingAtMost, waitingPerAddress = Infinity, keptAtMost } = this.limits();
        const key = emailKey(email);
        const at = this.asked.get(key);
        if (at !== undefined && this.now() - at < spanMs) return false;
        if (this.waiting.length >= waitingAtMost) return false;
        if ((this.waitingOf.get(address) ?? 0) >= waitingPerAddress) return false;
        this.asked.delete(key);
        this.asked.set(key, this.now());
        // Forget the e-mails whose span is over, and the oldest past the bound.
        for (const [old, when] of this.asked) {
            if (this.asked.size <= keptAtMost && this.now() - when < spanMs) break;
            this.asked.delete(old);
        }
        this.waiting.push([email, url, key, address]);
        this.waitingOf.set(address, (this.waitingOf.get(address) ?? 0) + 1);
        this.next();
        return true;
    }

    next() {
        while (this.running < this.limits().atOnce && this.waiting.length > 0) {
            const [email, url, key, address] = this.waiting.shift();
            const left = this.waitingOf.get(address) - 1;
            if (left > 0) this.waitingOf.set(address, left);
            else this.waitingOf.delete(address);
            this.running += 1;
            Promise.resolve()
                .then(async () => {
                    const { spanMs } = this.limits();
                    if (this.active && !(await this.active(email))) return;
                    if (this.claim && !(await this.claim(key, spanMs))) return;
                    await this.send(email, url);
                })
                .catch((error) => this.failed(error))
                .finally(() => {
                    this.running -= 1;
                    this.next();
                });
        }
    }
}
