/* Something for each protection to act on: a local array whose address
 * escapes (the strong stack protector), a read whose length the compiler
 * cannot bound (a fortified libc call), and calls into libc through the
 * procedure linkage table (relocations and their binding). */
#include <stdio.h>
#include <unistd.h>

int main(int argc, char **argv) {
    char line[64];
    ssize_t got = read(0, line, (size_t)argc * 8);
    if (got > 0 && got < (ssize_t)sizeof line) {
        line[got] = '\0';
        puts(line);
    }
    return argv[0] == NULL;
}
