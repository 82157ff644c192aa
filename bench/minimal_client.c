/* The least a program can do to write a firmware image into a module: the
 * same exchange as `orvanetools-cli update` (identity, model, identity,
 * version, boot-in, start, every packet, end, reboot, then version queries
 * until the module answers with the image's version block, at most 30), one
 * blocking request and answer after another on a raw serial line, no
 * threads, no event loop.
 * bench/turnaround_bench.sh runs it beside the command line against the
 * same simulated module, as the yardstick of the command line's turnaround.
 *
 *   minimal_client DEVICE IMAGE
 *   minimal_client tcp:HOST:PORT IMAGE
 *
 * The second form speaks the same exchange over a raw TCP connection (a
 * device server's raw accepter), with nothing but TCP_NODELAY set: the
 * yardstick of the command line through a device server.
 *
 * Prints "packets N" and exits 0 when the module confirmed every step; an
 * unanswered request is sent again, up to 10 times (3000 ms each). */
#define _DEFAULT_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

enum { start_byte = 0x80, end_byte = 0x81, escape_byte = 0x1B };
enum { packet_size = 64, request_size = 70, identity_size = 12, answer_wait_ms = 3000, max_tries = 10 };
enum { max_body = 4096 };

static int line = -1;

/* What has been read from the line and not yet taken as a frame. */
static uint8_t pending[8192];
static size_t pending_length;

static uint16_t check16(const uint8_t *data, size_t length)
{
    uint16_t reg = 0xFFFF;
    for (size_t i = 0; i < length; ++i) {
        reg ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            const int shifted_out = reg & 1;
            reg >>= 1;
            if (!shifted_out)
                reg ^= 0xA001;
        }
    }
    return reg;
}

static size_t put_escaped(uint8_t *out, uint8_t byte)
{
    switch (byte) {
    case 0x1B: out[0] = escape_byte; out[1] = 0x00; return 2;
    case 0x80: out[0] = escape_byte; out[1] = 0xE7; return 2;
    case 0x81: out[0] = escape_byte; out[1] = 0xE8; return 2;
    default: out[0] = byte; return 1;
    }
}

static int send_payload(const uint8_t *payload, size_t length)
{
    uint8_t frame[2 * request_size + 8];
    size_t n = 0;
    uint8_t check = 0;
    frame[n++] = start_byte;
    for (size_t i = 0; i < length; ++i) {
        check ^= payload[i];
        n += put_escaped(frame + n, payload[i]);
    }
    n += put_escaped(frame + n, check & 0x7F);
    frame[n++] = end_byte;
    for (size_t done = 0; done < n;) {
        const ssize_t written = write(line, frame + done, n - done);
        if (written < 0 && errno != EINTR && errno != EAGAIN)
            return -1;
        if (written > 0)
            done += (size_t)written;
    }
    return 0;
}

/* Unescapes body[0..length) in place, in one pass (the simulator sends no
 * byte sequence on which this differs from the codec's three passes). */
static size_t unescape(uint8_t *body, size_t length)
{
    size_t out = 0;
    for (size_t i = 0; i < length; ++i) {
        if (body[i] == escape_byte && i + 1 < length && (body[i + 1] == 0xE7 || body[i + 1] == 0xE8 || body[i + 1] == 0x00)) {
            body[out++] = body[i + 1] == 0xE7 ? 0x80 : body[i + 1] == 0xE8 ? 0x81 : 0x1B;
            ++i;
        } else {
            body[out++] = body[i];
        }
    }
    return out;
}

/* Takes the first complete frame out of `pending`; its checked payload goes
 * to `payload`. Returns the payload length, 0 when no frame is complete, -1
 * for a frame that failed its check. */
static int take_frame(uint8_t *payload)
{
    uint8_t *start = memchr(pending, start_byte, pending_length);
    if (!start) {
        pending_length = 0;
        return 0;
    }
    uint8_t *stop = memchr(start + 1, end_byte, pending_length - (size_t)(start + 1 - pending));
    if (!stop) {
        const size_t keep = pending_length - (size_t)(start - pending);
        memmove(pending, start, keep);
        pending_length = keep;
        return 0;
    }
    size_t length = unescape(start + 1, (size_t)(stop - start - 1));
    int result = -1;
    if (length > 0 && length <= max_body) {
        uint8_t check = 0;
        for (size_t i = 0; i + 1 < length; ++i)
            check ^= start[1 + i];
        if ((check & 0x7F) == start[length]) {
            memcpy(payload, start + 1, length - 1);
            result = (int)(length - 1);
        }
    }
    const size_t rest = pending_length - (size_t)(stop + 1 - pending);
    memmove(pending, stop + 1, rest);
    pending_length = rest;
    return result;
}

/* Waits up to answer_wait_ms for a good frame whose code is `code`; other
 * frames are dropped. Returns its payload length, or -1. */
static int wait_answer(uint8_t code, uint8_t *payload)
{
    for (;;) {
        int length;
        while ((length = take_frame(payload)) != 0)
            if (length > 0 && payload[0] == code)
                return length;
        struct pollfd p = {line, POLLIN, 0};
        if (poll(&p, 1, answer_wait_ms) <= 0)
            return -1;
        if (pending_length == sizeof pending)
            pending_length = 0;
        const ssize_t n = read(line, pending + pending_length, sizeof pending - pending_length);
        if (n <= 0 && errno != EAGAIN && errno != EINTR)
            return -1;
        if (n > 0)
            pending_length += (size_t)n;
    }
}

/* Sends `request` until an answer of `code` (with `step` as its second byte
 * when step >= 0) comes; returns the answer's length or -1. */
static int exchange(const uint8_t *request, size_t length, uint8_t code, int step, uint8_t *answer)
{
    for (int tries = 0; tries < max_tries; ++tries) {
        if (send_payload(request, length) < 0)
            return -1;
        const int n = wait_answer(code, answer);
        if (n < 0)
            continue;
        if (step < 0 || (n >= 2 && (answer[1] == step || (step == 3 && answer[1] == 0xFE))))
            return n;
    }
    return -1;
}

static void step_request(uint8_t *request, uint8_t step)
{
    memset(request, 0, request_size);
    request[0] = 0x04;
    request[1] = step;
}

static void put_le(uint8_t *out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out[i] = (uint8_t)(value >> (8 * i));
}

static uint8_t *read_file(const char *path, size_t *size)
{
    FILE *file = fopen(path, "rb");
    if (!file)
        return NULL;
    fseek(file, 0, SEEK_END);
    const long length = ftell(file);
    fseek(file, 0, SEEK_SET);
    uint8_t *bytes = length > 0 ? malloc((size_t)length) : NULL;
    if (bytes && fread(bytes, 1, (size_t)length, file) != (size_t)length) {
        free(bytes);
        bytes = NULL;
    }
    fclose(file);
    *size = (size_t)length;
    return bytes;
}

static int connect_tcp(const char *host_and_port)
{
    char host[256];
    const char *colon = strrchr(host_and_port, ':');
    if (!colon || (size_t)(colon - host_and_port) >= sizeof host)
        return -1;
    memcpy(host, host_and_port, (size_t)(colon - host_and_port));
    host[colon - host_and_port] = 0;
    struct addrinfo hints = {0}, *found = NULL;
    hints.ai_socktype = SOCK_STREAM;
    if (getaddrinfo(host, colon + 1, &hints, &found) != 0)
        return -1;
    const int fd = socket(found->ai_family, found->ai_socktype, found->ai_protocol);
    if (fd >= 0 && connect(fd, found->ai_addr, found->ai_addrlen) != 0) {
        close(fd);
        freeaddrinfo(found);
        return -1;
    }
    freeaddrinfo(found);
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

static int open_line(const char *device)
{
    if (strncmp(device, "tcp:", 4) == 0)
        return connect_tcp(device + 4);
    const int fd = open(device, O_RDWR | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct termios t;
    if (tcgetattr(fd, &t) == 0) {
        cfmakeraw(&t);
        cfsetispeed(&t, B115200);
        cfsetospeed(&t, B115200);
        t.c_cc[VMIN] = 0;
        t.c_cc[VTIME] = 0;
        tcsetattr(fd, TCSANOW, &t);
    }
    return fd;
}

static int fail(const char *what)
{
    fprintf(stderr, "minimal_client: %s\n", what);
    return 1;
}

int main(int argc, char **argv)
{
    if (argc != 3)
        return fail("usage: minimal_client DEVICE IMAGE");
    size_t size = 0;
    uint8_t *image = read_file(argv[2], &size);
    if (!image)
        return fail("cannot read the image");
    line = open_line(argv[1]);
    if (line < 0)
        return fail("cannot open the device");

    uint8_t request[request_size];
    uint8_t answer[max_body];
    const uint8_t identity_query[] = {0x00, 0x02};
    const uint8_t model_query[] = {0x0D, 0x03, 0x00, 0x00};
    const uint8_t version_query[] = {0x00, 0x00};
    uint8_t identity[identity_size];

    /* Connection: identity, then the model; the update run asks again. */
    if (exchange(identity_query, sizeof identity_query, 0x01, -1, answer) < 1 + identity_size)
        return fail("no identity");
    if (exchange(model_query, sizeof model_query, 0x0E, -1, answer) < 0)
        return fail("no model");
    const int n = exchange(identity_query, sizeof identity_query, 0x01, -1, answer);
    if (n < 1 + identity_size)
        return fail("no identity");
    memcpy(identity, answer + n - identity_size, identity_size);
    if (exchange(version_query, sizeof version_query, 0x01, -1, answer) < 0)
        return fail("no version");

    step_request(request, 1);
    memcpy(request + 2, identity, identity_size);
    put_le(request + 2 + identity_size, check16(identity, identity_size), 2);
    if (exchange(request, request_size, 0x05, 1, answer) < 0)
        return fail("boot-in not confirmed");

    step_request(request, 2);
    put_le(request + 2, (uint32_t)size, 4);
    put_le(request + 6, check16(image, size), 2);
    if (exchange(request, request_size, 0x05, 2, answer) < 0)
        return fail("start not confirmed");

    uint32_t packets = 0;
    for (size_t offset = 0; offset < size; offset += packet_size, ++packets) {
        step_request(request, 3);
        const size_t length = size - offset < packet_size ? size - offset : packet_size;
        memset(request + 2, 0xFF, packet_size);
        memcpy(request + 2, image + offset, length);
        put_le(request + 2 + packet_size, packets, 4);
        if (exchange(request, request_size, 0x05, 3, answer) < 0)
            return fail("packet not confirmed");
    }

    step_request(request, 4);
    if (exchange(request, request_size, 0x05, 4, answer) < 0)
        return fail("end not confirmed");
    step_request(request, 5);
    exchange(request, request_size, 0x05, 5, answer);

    /* The module runs the image once it answers with the image's block. */
    enum { block_offset = 1536, block_size = 64, max_checks = 30 };
    int runs = 0;
    for (int check = 0; check < max_checks && !runs && size >= block_offset + block_size; ++check) {
        const int got = exchange(version_query, sizeof version_query, 0x01, -1, answer);
        runs = got >= 1 + block_size && memcmp(answer + 1, image + block_offset, block_size) == 0;
    }
    if (!runs)
        return fail("the module does not run the image");

    printf("packets %u\n", (unsigned)packets);
    free(image);
    close(line);
    return 0;
}
