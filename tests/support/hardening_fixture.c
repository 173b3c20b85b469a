/* A program for the hardening checks of the Debian package and the Windows
 * build, each built with one protection taken away. It has something for
 * each protection to act on: a local array whose address escapes (the strong
 * stack protector), a copy whose length the compiler cannot bound (a
 * fortified libc call), and calls into the C library (relocations and their
 * binding). */
#include <stdio.h>
#include <string.h>

int main(int argc, char **argv) {
    char line[64];
    size_t length = strlen(argv[0]);
    memcpy(line, argv[0], length < sizeof line ? length + 1 : (size_t)argc);
    line[sizeof line - 1] = '\0';
    puts(line);
    return 0;
}
