// The supervisor of the cloud server's processes: runs each process of a plan, starts it again
// when it exits, however it ended, and a process that stops answering too; ends them all when it
// is told to stop (TERM, INT, HUP).
//
//   node cloud/tools/supervise.mjs <plan.json>
//
// The plan (written by scripts/cloud-peer for an instance, or by hand for a production unit):
//   { "children": [ { "name": "server", "command": ["node", "…/run.js", "start"], "cwd": "…",
//                     "env": { "PORT": "8056" }, "pidFile": "…", "restartsFile": "…",
//                     "ownGroup": false, "alive": "ipc", "awaited": false },
//                   … ] }
// Each child runs with the supervisor's environment and its own "env" over it (the server's
// processes differ in their port alone). They start in the plan's order; one "awaited" is asked
// until it answers (at most AWAIT_MS) before the next starts (Redis, before the processes that
// share it). Each is watched on its own: a process that exits or stops answering is started
// again alone, the others left as they are. "ownGroup" gives it a session and process
// group of its own, ended whole when it exits (nginx: workers left by a master that died would
// keep its port and answer in the new one's place). "pidFile" holds its process id while it
// runs; "restartsFile" gets a line each time it is started again: "<time> exit <status>" or
// "<time> unanswered <checks>".
//
// Alive means answering: a child with "alive" is asked every CHECK_EVERY_MS whether it is. With
// "ipc" it is asked over the channel a Node child is given (the server answers from its event
// loop alone: no request, no database, no queue; brindo-guard); with an address, that address is
// asked on a connection of its own, and any answer at all counts (an HTTP address a request,
// a "redis://host:port" one a PING, whose refusal for want of a password is an answer too). Busy is not dead: a child is
// ended (TERM, and KILL a moment later: it is not answering anyway) and started again only after
// CHECKS_UNANSWERED checks in a row got nothing within CHECK_TIMEOUT_MS, once it has answered
// since its start or START_GRACE_MS after it. A check starts no program, and between checks the
// supervisor only waits.

import { spawn } from 'node:child_process';
import { appendFileSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import http from 'node:http';
import { constants } from 'node:os';
import { fileURLToPath } from 'node:url';
import { storeAnswers } from '../lib/store-failures.mjs';

export const CHECK_EVERY_MS = 5000;
export const CHECK_TIMEOUT_MS = 4000;
export const CHECKS_UNANSWERED = 3;
export const START_GRACE_MS = 60000;
// A process ended for not answering gets this long to end by itself before it is killed.
const END_GRACE_MS = 1000;
// On a stop, how long every process gets to end before it is killed.
const STOP_GRACE_MS = 8000;
// A process started again waits a second at first; one that keeps exiting soon after its start
// (within STEADY_MS) waits twice as long each time, up to MAX_PAUSE_MS, so a fault that stops
// every start does not spin.
const STEADY_MS = 30000;
const MAX_PAUSE_MS = 30000;
// The longest wait for an awaited child's first answer before the next children start anyway.
const AWAIT_MS = 10000;

const say = (text) => process.stderr.write(`cloud-peer: ${text}\n`);
const now = () => new Date().toISOString().replace(/\.[0-9]+Z$/, 'Z');

// Whether `child` answers over its channel within `ms`.
function answersOverChannel(child, ms) {
    return new Promise((resolve) => {
        const done = (answered) => {
            clearTimeout(timer);
            child.off('message', heard);
            resolve(answered);
        };
        const heard = (message) => {
            if (message === 'alive') done(true);
        };
        const timer = setTimeout(() => done(false), ms);
        child.on('message', heard);
        try {
            child.send('alive?', (error) => {
                if (error) done(false);
            });
        } catch {
            done(false);
        }
    });
}

// Whether `url` answers at all within `ms`, on a connection of its own.
export function answers(url, ms) {
    return new Promise((resolve) => {
        const request = http.get(url, { agent: false, timeout: ms }, (response) => {
            response.resume();
            resolve(true);
        });
        request.on('timeout', () => request.destroy());
        request.on('error', () => resolve(false));
    });
}

// Whether the Redis server at `address` ("redis://host:port") answers a PING within `ms`.
export function redisAnswers(address, ms) {
    const { hostname, port } = new URL(address);
    return storeAnswers(hostname, Number(port), ms);
}

function asked(alive, ms) {
    return alive.startsWith('redis://') ? redisAnswers(alive, ms) : answers(alive, ms);
}

class Child {
    constructor(spec) {
        this.spec = spec;
        this.name = spec.name;
        this.process = null;
        this.pause = 1000;
        this.timers = new Set();
        this.ending = null; // why the supervisor ends it, if it does
    }

    later(ms, run) {
        const timer = setTimeout(() => {
            this.timers.delete(timer);
            run();
        }, ms);
        this.timers.add(timer);
    }

    start() {
        const { command, cwd, ownGroup, pidFile } = this.spec;
        const child = spawn(command[0], command.slice(1), {
            cwd,
            env: { ...process.env, ...(this.spec.env ?? {}) },
            detached: Boolean(ownGroup),
            stdio: ['ignore', 'inherit', 'inherit', ...(this.spec.alive === 'ipc' ? ['ipc'] : [])],
        });
        this.process = child;
        this.startedAt = Date.now();
        this.answered = false;
        this.unanswered = 0;
        this.ending = null;
        if (pidFile && child.pid) writeFileSync(pidFile, `${child.pid}\n`);
        child.once('error', (error) => {
            say(`the ${this.name} could not start: ${error.message}`);
            if (!child.pid) this.exited(child, 127);
        });
        child.once('exit', (code, signal) => this.exited(child, code ?? 128 + (constants.signals[signal] ?? 0)));
        if (this.spec.alive) this.later(CHECK_EVERY_MS, () => this.check(child));
    }

    // Asks the child whether it answers; ends it once it has not CHECKS_UNANSWERED times in a row.
    async check(child) {
        if (this.process !== child || this.ending) return;
        const startedAt = Date.now();
        const answered = this.spec.alive === 'ipc'
            ? await answersOverChannel(child, CHECK_TIMEOUT_MS)
            : await asked(this.spec.alive, CHECK_TIMEOUT_MS);
        if (this.process !== child || this.ending || stopping) return;
        if (answered) {
            this.answered = true;
            this.unanswered = 0;
        } else {
            this.unanswered += 1;
            const due = this.answered || Date.now() - this.startedAt >= START_GRACE_MS;
            if (this.unanswered >= CHECKS_UNANSWERED && due) {
                say(`the ${this.name} did not answer ${this.unanswered} checks in a row; starting it again`);
                this.end(`unanswered ${this.unanswered}`, END_GRACE_MS);
                return;
            }
        }
        this.later(Math.max(0, startedAt + CHECK_EVERY_MS - Date.now()), () => this.check(child));
    }

    signal(name) {
        const { pid } = this.process;
        for (const sig of [name, 'SIGCONT']) {
            try {
                process.kill(this.spec.ownGroup ? -pid : pid, sig);
            } catch {
                // ended already
            }
        }
    }

    // TERM now (and CONT, should it be stopped), KILL after `graceMs`.
    end(why, graceMs) {
        if (!this.process) return;
        this.ending = why;
        const child = this.process;
        this.signal('SIGTERM');
        this.later(graceMs, () => {
            if (this.process === child) this.signal('SIGKILL');
        });
    }

    exited(child, status) {
        if (this.process !== child) return;
        this.process = null;
        for (const timer of this.timers) clearTimeout(timer);
        this.timers.clear();
        // What its group left (a master's workers) goes with it.
        if (this.spec.ownGroup) {
            try {
                process.kill(-child.pid, 'SIGKILL');
            } catch {
                // nothing left
            }
        }
        if (this.spec.pidFile) rmSync(this.spec.pidFile, { force: true });
        if (stopping) {
            settle();
            return;
        }
        const why = this.ending ?? `exit ${status}`;
        if (!this.ending) say(`the ${this.name} exited (status ${status}); starting it again`);
        if (this.spec.restartsFile) appendFileSync(this.spec.restartsFile, `${now()} ${why}\n`);
        if (Date.now() - this.startedAt >= STEADY_MS) this.pause = 1000;
        this.later(this.pause, () => {
            if (!stopping) this.start();
        });
        this.pause = Math.min(this.pause * 2, MAX_PAUSE_MS);
    }
}

let stopping = false;
let children = [];
let settled = () => {};
function settle() {
    if (children.every((child) => !child.process)) settled();
}

function stop() {
    if (stopping) return;
    stopping = true;
    for (const child of children) {
        for (const timer of child.timers) clearTimeout(timer);
        child.timers.clear();
        if (child.process) child.end('stop', STOP_GRACE_MS);
    }
    new Promise((resolve) => {
        settled = resolve;
        settle();
    }).then(() => process.exit(0));
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
    const planFile = process.argv[2];
    if (!planFile) {
        console.error('usage: supervise.mjs <plan.json>');
        process.exit(2);
    }
    const plan = JSON.parse(readFileSync(planFile, 'utf8'));
    children = plan.children.map((spec) => new Child(spec));
    for (const name of ['SIGTERM', 'SIGINT', 'SIGHUP']) process.on(name, stop);
    for (const child of children) {
        if (stopping) break;
        child.start();
        if (child.spec.awaited && typeof child.spec.alive === 'string') {
            const deadline = Date.now() + AWAIT_MS;
            while (!stopping && Date.now() < deadline && !(await asked(child.spec.alive, 1000)))
                await new Promise((resolve) => setTimeout(resolve, 100));
        }
    }
}
