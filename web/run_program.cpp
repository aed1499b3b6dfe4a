// The web page's runtime: the C++ library and the platform layer, shared by
// the lesson's program and by each experiment's, which are built apart as
// side modules, so that the page carries one copy of the runtime rather than
// one for each program. It runs the program whose module is named as its
// first argument, and exits with that program's status.

#include <cstdio>
#include <cstdlib>

#include <dlfcn.h>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fputs("run_program: name the program's module\n", stderr);
        return EXIT_FAILURE;
    }
    void *program = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (program == nullptr) {
        std::fprintf(stderr, "run_program: %s\n", dlerror());
        return EXIT_FAILURE;
    }
    // clang gives a main() that takes no arguments this name in WebAssembly.
    void *entry = dlsym(program, "__original_main");
    if (entry == nullptr) {
        std::fprintf(stderr, "run_program: %s has no main(): %s\n", argv[1], dlerror());
        return EXIT_FAILURE;
    }
    return reinterpret_cast<int (*)()>(entry)();
}
