/* The floor for filetransfer_bench: the same stop-and-wait file transfer conversation (offer,
 * accept, file start, one request and one block at a time, file complete, all complete) in
 * plain blocking C, one process receiving and one sending over loopback, both with TCP_NODELAY.
 * It checks nothing a real peer would need checked (it only cuts a block before a byte 01 and
 * sends a 01 alone, so no block can end its frame early); it shows what the conversation itself costs here.
 *
 *   filetransfer_reference SOURCE TARGET BLOCK   prints "MB/s <figure>" (MB = 10^6 bytes)
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static const char term[5] = {1, ':', '.', ':', 1};

struct conn {
    int fd;
    char *buf;
    size_t len, cap;
};

static void die(const char *what) {
    perror(what);
    exit(1);
}

static void send_frame(int fd, char letter, const char *arg, size_t n) {
    static char *out;
    static size_t cap;
    if (cap < n + 6) {
        cap = n + 6;
        out = realloc(out, cap);
    }
    out[0] = letter;
    memcpy(out + 1, arg, n);
    memcpy(out + 1 + n, term, 5);
    for (size_t sent = 0; sent < n + 6;) {
        ssize_t w = write(fd, out + sent, n + 6 - sent);
        if (w <= 0)
            die("write");
        sent += (size_t)w;
    }
}

/* Reads until a whole frame is buffered; returns its length (letter included) and leaves it at
 * the front of the buffer. */
static size_t next_frame(struct conn *c, size_t *consumed) {
    for (;;) {
        for (size_t i = 0; i + 5 <= c->len; ++i) {
            if (c->buf[i] == 1 && memcmp(c->buf + i, term, 5) == 0) {
                *consumed = i + 5;
                return i;
            }
        }
        if (c->cap - c->len < 65536) {
            c->cap = c->cap * 2 + 65536;
            c->buf = realloc(c->buf, c->cap);
        }
        ssize_t r = read(c->fd, c->buf + c->len, c->cap - c->len);
        if (r <= 0)
            die("read");
        c->len += (size_t)r;
    }
}

static void drop(struct conn *c, size_t n) {
    memmove(c->buf, c->buf + n, c->len - n);
    c->len -= n;
}

static void nodelay(int fd) {
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

static void receive(int listener, const char *target) {
    int fd = accept(listener, NULL, NULL);
    if (fd < 0)
        die("accept");
    nodelay(fd);
    struct conn c = {fd, NULL, 0, 0};
    FILE *out = fopen(target, "wb");
    if (!out)
        die(target);
    size_t used, n;
    long long size = 0, next = 1;
    n = next_frame(&c, &used); /* C */
    drop(&c, used);
    send_frame(fd, 'W', "", 0);
    n = next_frame(&c, &used); /* S size name */
    size = atoll(c.buf + 1);
    drop(&c, used);
    send_frame(fd, 'G', "1", 1);
    while (next <= size) {
        n = next_frame(&c, &used); /* D block */
        fwrite(c.buf + 1, 1, n - 1, out);
        next += (long long)(n - 1);
        drop(&c, used);
        if (next <= size) {
            char pos[32];
            int len = snprintf(pos, sizeof pos, "%lld", next);
            send_frame(fd, 'G', pos, (size_t)len);
        }
    }
    fclose(out);
    send_frame(fd, 'F', "", 0);
    send_frame(fd, 'A', "", 0);
    char byte;
    while (read(fd, &byte, 1) > 0) /* the sender closes */
        ;
    close(fd);
}

static void send_file(int port, const char *source, long block) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in a = {0};
    a.sin_family = AF_INET;
    a.sin_port = htons((unsigned short)port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, (struct sockaddr *)&a, sizeof a) < 0)
        die("connect");
    nodelay(fd);
    FILE *in = fopen(source, "rb");
    if (!in)
        die(source);
    struct stat st;
    fstat(fileno(in), &st);
    struct conn c = {fd, NULL, 0, 0};
    char *data = malloc((size_t)block);
    size_t used;
    send_frame(fd, 'C', "ref 1", 5);
    next_frame(&c, &used); /* W */
    drop(&c, used);
    char s[64];
    int len = snprintf(s, sizeof s, "%lld source", (long long)st.st_size);
    send_frame(fd, 'S', s, (size_t)len);
    for (;;) {
        next_frame(&c, &used);
        char letter = c.buf[0];
        if (letter == 'G') {
            c.buf[used - 5] = 0;
            long long pos = atoll(c.buf + 1);
            drop(&c, used);
            long long want = st.st_size - pos + 1;
            if (want > block)
                want = block;
            fseeko(in, pos - 1, SEEK_SET);
            size_t got = fread(data, 1, (size_t)want, in);
            /* A 01 only as a block of its own, else the block ends before it: then no
             * terminator can end the frame early. */
            const char *cut = got > 1 ? memchr(data, 1, got) : NULL;
            if (cut)
                got = cut == data ? 1 : (size_t)(cut - data);
            send_frame(fd, 'D', data, got);
        } else {
            drop(&c, used);
            if (letter == 'A')
                break;
        }
    }
    close(fd);
    fclose(in);
}

int main(int argc, char **argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: %s SOURCE TARGET BLOCK\n", argv[0]);
        return 2;
    }
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in a = {0};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t alen = sizeof a;
    if (bind(listener, (struct sockaddr *)&a, sizeof a) < 0 || listen(listener, 1) < 0 ||
        getsockname(listener, (struct sockaddr *)&a, &alen) < 0)
        die("listen");
    pid_t child = fork();
    if (child == 0) {
        receive(listener, argv[2]);
        _exit(0);
    }
    close(listener);
    struct timespec t0, t1;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    send_file(ntohs(a.sin_port), argv[1], atol(argv[3]));
    int status;
    waitpid(child, &status, 0);
    clock_gettime(CLOCK_MONOTONIC, &t1);
    struct stat st;
    stat(argv[1], &st);
    double seconds = (double)(t1.tv_sec - t0.tv_sec) + (double)(t1.tv_nsec - t0.tv_nsec) / 1e9;
    printf("MB/s %.2f\n", (double)st.st_size / 1e6 / seconds);
    return 0;
}
