// Password-reset mails, made and handed over apart from the requests that ask for them. A request
// is answered the same, at the same time, whether its e-mail names an account or not, and all it
// leaves behind is an entry of this queue: the look-up, the token and the mail are the queue's
// work, a few at a time. An e-mail is looked up at most once a span (`spanMs`): a request naming
// one asked for within the span is dropped, so a flood naming a real account makes one mail, not
// one per request. A queue full of waiting e-mails drops the newest; the answer is the same.
// Processes that share a store also claim the e-mail's span there (`claim`), so the span holds
// for the whole server, not for each process apart.

export class ResetMails {
    // send(email, url) makes and hands over one mail (a missing account sends none); limits()
    // answers {spanMs, waitingAtMost, atOnce, keptAtMost}; claim(email, spanMs), when given,
    // answers whether no other process claimed the e-mail within the span.
    constructor(send, limits, { now = Date.now, failed = () => {}, claim = null } = {}) {
        this.send = send;
        this.limits = limits;
        this.now = now;
        this.failed = failed;
        this.claim = claim;
        this.asked = new Map(); // e-mail -> when its last mail was queued, oldest first
        this.waiting = [];
        this.running = 0;
    }

    // Queues a mail for `email` unless one was within the span; answers whether it did.
    ask(email, url) {
        const { spanMs, waitingAtMost, keptAtMost } = this.limits();
        const key = email.toLowerCase();
        const at = this.asked.get(key);
        if (at !== undefined && this.now() - at < spanMs) return false;
        if (this.waiting.length >= waitingAtMost) return false;
        this.asked.delete(key);
        this.asked.set(key, this.now());
        // Forget the e-mails whose span is over, and the oldest past the bound.
        for (const [old, when] of this.asked) {
            if (this.asked.size <= keptAtMost && this.now() - when < spanMs) break;
            this.asked.delete(old);
        }
        this.waiting.push([email, url]);
        this.next();
        return true;
    }

    next() {
        while (this.running < this.limits().atOnce && this.waiting.length > 0) {
            const [email, url] = this.waiting.shift();
            this.running += 1;
            Promise.resolve()
                .then(async () => {
                    const { spanMs } = this.limits();
                    if (this.claim && !(await this.claim(email.toLowerCase(), spanMs))) return;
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
