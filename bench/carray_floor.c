/* The same C header as "vkftool c-array FILE.vkf --force -o OUT.h", from
 * plain C alone: the file read with fread, the text made with snprintf and
 * a table of hex digits into one buffer, written with fwrite. What c-array
 * costs beyond it is its own. Names are taken as they are (vkftool escapes
 * control characters and bytes that are not UTF-8 in them).
 *
 *   carray_floor FILE.vkf OUT.h
 */

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { HeaderSize = 149, BytesPerLine = 12, PieceBytes = BytesPerLine * 4096 };

static int u16(const unsigned char *bytes, int offset)
{
    return bytes[offset] | bytes[offset + 1] << 8;
}

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: %s FILE.vkf OUT.h\n", argv[0]);
        return 2;
    }
    FILE *in = fopen(argv[1], "rb");
    FILE *out = fopen(argv[2], "wb");
    if (!in || !out) {
        perror("carray_floor");
        return 1;
    }
    unsigned char head[HeaderSize];
    if (fread(head, 1, HeaderSize, in) != HeaderSize || memcmp(head, "VKFT", 4) != 0) {
        fprintf(stderr, "%s: not a font file\n", argv[1]);
        return 1;
    }
    fseek(in, 0, SEEK_END);
    const long long total = ftell(in);
    fseek(in, 0, SEEK_SET);

    /* The base name made into an identifier, as vkftool's default. */
    const char *slash = strrchr(argv[1], '/');
    const char *file = slash ? slash + 1 : argv[1];
    char name[512] = "";
    const char *dot = strrchr(file, '.');
    size_t length = dot && dot != file ? (size_t)(dot - file) : strlen(file);
    if (length > 400)
        length = 400;
    if (length == 0 || isdigit((unsigned char)file[0]))
        strcpy(name, "vkf_");
    size_t at = strlen(name);
    for (size_t i = 0; i < length; ++i)
        name[at++] = isalnum((unsigned char)file[i]) || file[i] == '_' ? file[i] : '_';
    name[at] = '\0';
    char upper[512];
    for (size_t i = 0; i <= at; ++i)
        upper[i] = (char)toupper((unsigned char)name[i]);

    static const char *const optionNames[] = {"antialias", "proportional", "merge", "sharpen", "center"};
    char options[128] = "";
    for (int bit = 0; bit < 5; ++bit) {
        if (head[16] & (1 << bit)) {
            if (options[0])
                strcat(options, ", ");
            strcat(options, optionNames[bit]);
        }
    }

    static char text[PieceBytes / BytesPerLine * (4 + 6 * BytesPerLine) + 4096];
    int used = snprintf(text, sizeof text,
                        "/* VKD612 font file %s, made into C by vkftool.\n"
                        " * Cell %d x %d pixels, codes %d up to but not including %d, options: %s.\n"
                        " * Define it in one source file only. */\n"
                        "#ifndef %s_VKF_H\n#define %s_VKF_H\n\n"
                        "#define %s_LENGTH %lldu\n\n"
                        "const unsigned char %s[] = {\n",
                        file, head[6], head[7], u16(head, 8), u16(head, 10), options[0] ? options : "none",
                        upper, upper, upper, total, name);
    fwrite(text, 1, (size_t)used, out);

    static const char digits[] = "0123456789abcdef";
    static unsigned char piece[PieceBytes];
    long long n = 0;
    size_t got;
    while ((got = fread(piece, 1, sizeof piece, in)) > 0) {
        char *to = text;
        for (size_t i = 0; i < got; ++i, ++n) {
            if (n % BytesPerLine == 0) {
                memcpy(to, "    0x", 6);
                to += 6;
            } else {
                memcpy(to, " 0x", 3);
                to += 3;
            }
            to[0] = digits[piece[i] >> 4];
            to[1] = digits[piece[i] & 0x0f];
            to[2] = ',';
            to += 3;
            if (n % BytesPerLine == BytesPerLine - 1 || n == total - 1)
                *to++ = '\n';
        }
        fwrite(text, 1, (size_t)(to - text), out);
    }
    fputs("};\n\n#endif\n", out);
    return fclose(out) == 0 && !ferror(in) ? 0 : 1;
}
