// A WASI (preview 1) for the lesson's programs, and the learner's: no more
// than they use. They write to standard output and error, read standard
// input, which holds what the learner typed for it, take their arguments,
// set the page's title and exit with a status; they open no files, and there
// are none to open. Any other WASI
// function answers ENOSYS, "not implemented", as a system without it would.
// (npm's WASI shims do more, in more code, for programs that need files.)
//
// Gives: lessonPage.runWasiProgram, the one function of this script, which
// uses nothing from outside itself, so that runner.js can put its text into
// a worker. Takes: nothing.
"use strict";

// Runs `module`, a WebAssembly.Module built for wasm32-wasi, to its end and
// returns its exit status. `args` become argv (argv[0] first); `input`, a
// Uint8Array, its standard input, after which it reads an end of file;
// `write(fd, bytes)` gets what it writes to descriptor 1 or 2;
// `setTitle(text)` gets the title it gives itself; and `readWithoutInput()`
// is called once, at its first read, where `input` is empty. Whatever these
// throw, or a trap (WebAssembly.RuntimeError), ends the program and is
// thrown on.
(self.lessonPage ??= {}).runWasiProgram = function runWasiProgram(
    module, { args, input = new Uint8Array(), write, setTitle, readWithoutInput = () => {} }) {
    const SUCCESS = 0, BADF = 8, NOSYS = 52, SPIPE = 70; // errno values
    const CHARACTER_DEVICE = 2; // filetype
    const RIGHT_READ = 1n << 1n, RIGHT_WRITE = 1n << 6n;

    class Exit {
        constructor(status) { this.status = status; }
    }

    let memory = null;
    const view = () => new DataView(memory.buffer);
    const bytesAt = (address, length) => new Uint8Array(memory.buffer, address, length);
    const isOpen = [true, true, true]; // standard input, output, error
    const argBytes = args.map((arg) => new TextEncoder().encode(arg + "\0"));
    let inputRead = 0;
    let saidNoInput = false;

    // Each (address, length) pair of an iovec array.
    function* iovecs(address, count) {
        for (let i = 0; i < count; i++) {
            yield [view().getUint32(address + 8 * i, true), view().getUint32(address + 8 * i + 4, true)];
        }
    }

    const wasi = {
        args_sizes_get(countAt, sizeAt) {
            view().setUint32(countAt, argBytes.length, true);
            view().setUint32(sizeAt, argBytes.reduce((sum, arg) => sum + arg.length, 0), true);
            return SUCCESS;
        },
        args_get(pointersAt, textAt) {
            argBytes.forEach((arg, i) => {
                view().setUint32(pointersAt + 4 * i, textAt, true);
                bytesAt(textAt, arg.length).set(arg);
                textAt += arg.length;
            });
            return SUCCESS;
        },
        environ_sizes_get(countAt, sizeAt) {
            view().setUint32(countAt, 0, true);
            view().setUint32(sizeAt, 0, true);
            return SUCCESS;
        },
        environ_get() {
            return SUCCESS;
        },
        fd_write(fd, iovecsAt, count, writtenAt) {
            if ((fd !== 1 && fd !== 2) || !isOpen[fd]) return BADF;
            let written = 0;
            for (const [address, length] of iovecs(iovecsAt, count)) {
                write(fd, bytesAt(address, length).slice());
                written += length;
            }
            view().setUint32(writtenAt, written, true);
            return SUCCESS;
        },
        fd_read(fd, iovecsAt, count, readAt) {
            if (fd !== 0 || !isOpen[fd]) return BADF;
            if (input.length === 0 && !saidNoInput) {
                saidNoInput = true;
                readWithoutInput();
            }
            let read = 0;
            for (const [address, length] of iovecs(iovecsAt, count)) {
                const chunk = input.subarray(inputRead, inputRead + length);
                bytesAt(address, chunk.length).set(chunk);
                inputRead += chunk.length;
                read += chunk.length;
                if (chunk.length < length) break;
            }
            view().setUint32(readAt, read, true); // 0: the end of the input
            return SUCCESS;
        },
        fd_seek(fd) {
            return isOpen[fd] ? SPIPE : BADF;
        },
        fd_close(fd) {
            if (!isOpen[fd]) return BADF;
            isOpen[fd] = false;
            return SUCCESS;
        },
        // A terminal: a character device that cannot seek, so that the C
        // library buffers standard output by lines, as on a console.
        fd_fdstat_get(fd, statAt) {
            if (!isOpen[fd]) return BADF;
            bytesAt(statAt, 24).fill(0);
            view().setUint8(statAt, CHARACTER_DEVICE);
            view().setBigUint64(statAt + 8, fd === 0 ? RIGHT_READ : RIGHT_WRITE, true);
            return SUCCESS;
        },
        // No preopened directories: the C library asks for them from
        // descriptor 3 on until it hears BADF. (Any other answer, ENOSYS
        // too, makes a newer wasi-libc end the program with status 71.)
        fd_prestat_get() {
            return BADF;
        },
        fd_prestat_dir_name() {
            return BADF;
        },
        proc_exit(status) {
            throw new Exit(status);
        },
    };
    const lesson = {
        set_title(address, length) {
            setTitle(new TextDecoder().decode(bytesAt(address, length)));
        },
    };

    const imports = { wasi_snapshot_preview1: {}, lesson: {} };
    for (const { module: from, name } of WebAssembly.Module.imports(module)) {
        if (from === "wasi_snapshot_preview1") {
            imports[from][name] = wasi[name] || (() => NOSYS);
        } else if (from === "lesson" && lesson[name]) {
            imports[from][name] = lesson[name];
        } else {
            throw new Error(`the program needs ${from}.${name}, which this page does not have`);
        }
    }

    const instance = new WebAssembly.Instance(module, imports);
    memory = instance.exports.memory;
    try {
        instance.exports._start();
        return 0;
    } catch (error) {
        if (error instanceof Exit) return error.status;
        throw error;
    }
};
