// The npm peers of the round-trip benchmark, driven by roundtrip_bench over stdin/stdout.
//
//   node peers.js <peer> <host> <port> <udp|tcp> <frame> <ascii|binary> <address> <words>
//                 <first value> <last value>
//
// <peer> is "mcprotocol" (MC over TCP, frame 1E or 3E) or "omron-fins" (FINS, frame "-").
// The peer connects, reads the words once and checks the first and last value, then
// answers "ready" (or "none <why>" when it does not speak this link, or "error <why>").
// Each line "run <ms>" then reads the same block back to back, one read at a time, for
// about <ms> milliseconds and answers "<reads> <wall seconds> <cpu seconds>" (the CPU time
// of the whole node process). "quit" ends it.
'use strict';

const out = (line) => process.stdout.write(line + '\n');
// The peers log through console.log; the replies go on stdout, so their logging goes nowhere.
console.log = () => {};
console.info = () => {};
console.warn = () => {};

const [peer, host, portText, link, frame, coding, addressText, wordsText, firstText, lastText] =
    process.argv.slice(2);
const port = Number(portText);
const address = Number(addressText);
const words = Number(wordsText);
const first = Number(firstText);
const last = Number(lastText);

function fail(why) {
    out('error ' + why);
    process.exit(1);
}

// Each peer gives read(callback(error, values)) for the block D<address>..+words.
function openMcprotocol(done) {
    if (link !== 'tcp') return out('none mcprotocol has no UDP transport'), process.exit(0);
    if (frame !== '1E' && frame !== '3E') {
        return out('none mcprotocol has no ' + frame + ' frame'), process.exit(0);
    }
    const MC = require('mcprotocol');
    const conn = new MC();
    const item = words === 1 ? 'D' + address : 'D' + address + ',' + words;
    conn.initiateConnection({port, host, ascii: coding === 'ascii', frame}, (err) => {
        if (err !== undefined) fail('mcprotocol connect: ' + err);
        conn.setTranslationCB((tag) => tag);
        conn.addItems(item);
        done((callback) => {
            conn.readAllItems((bad, values) => {
                if (bad) return callback('read failed');
                const v = values[item];
                callback(null, Array.isArray(v) ? v : [v]);
            });
        });
    });
}

function openOmronFins(done) {
    const fins = require('omron-fins');
    const client = fins.FinsClient(port, host, {protocol: link, timeout: 2000, DA1: 0, SA1: 1});
    client.on('error', (e) => fail('omron-fins: ' + e));
    const start = () => done((callback) => {
        client.read('D' + address, words, (err, msg) => {
            if (err) return callback(String(err));
            if (msg.timeout || msg.error) return callback('read failed');
            callback(null, msg.response.values);
        });
    });
    // 'open' is emitted just before the client counts itself connected.
    client.once('open', () => setImmediate(start));
}

function serve(read) {
    // A peer that gets no answer retries for seconds; the first read must come back by then.
    const stalled = setTimeout(() => fail('no answer to the first read within 3 s'), 3000);
    read((err, values) => {
        clearTimeout(stalled);
        if (err) fail(err);
        // The peers hand words over as signed numbers.
        if (!values || values.length !== words || (values[0] & 0xFFFF) !== first ||
            (values[words - 1] & 0xFFFF) !== last) {
            const n = values ? values.length : 0;
            const got = values ? [values[0], values[n - 1]] : [];
            fail(`values differ from the seeded memory: ${n} values, first and last ${got}`);
        }
        out('ready');
        const lines = require('readline').createInterface({input: process.stdin});
        lines.on('line', (line) => {
            const w = line.split(' ');
            if (w[0] === 'quit') process.exit(0);
            if (w[0] !== 'run') fail('unknown command ' + w[0]);
            const ms = Number(w[1]);
            const cpu0 = process.cpuUsage();
            const t0 = process.hrtime.bigint();
            const end = t0 + BigInt(Math.round(ms * 1e6));
            let reads = 0;
            const next = () => {
                read((e) => {
                    if (e) fail(e);
                    ++reads;
                    const now = process.hrtime.bigint();
                    if (now < end) return setImmediate(next);
                    const cpu = process.cpuUsage(cpu0);
                    out(reads + ' ' + Number(now - t0) / 1e9 + ' ' + (cpu.user + cpu.system) / 1e6);
                });
            };
            next();
        });
    });
}

if (peer === 'mcprotocol') openMcprotocol(serve);
else if (peer === 'omron-fins') openOmronFins(serve);
else fail('unknown peer ' + peer);
