/* The floor for the file walker: a bare parallel getdents64 + statx loop with
 * the same work queue and thread count as the walker, that only adds up
 * st_size. Whatever the walker costs above this is its own overhead. */
#define _GNU_SOURCE
#include "bare_walk.h"

#include <fcntl.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

/* Walks a directory tree with a pool of threads that share one mutex-guarded stack of directory
   paths. A worker pops a path and lists it in read_dir, which counts the regular files and pushes
   the subdirectories back for whichever thread is free. The walk ends when the stack is empty and
   no worker is still listing. Totals stay local to a thread until it exits, and bare_walk reads
   the sums after joining the pool. */
struct dirent64_rec {
    unsigned long long d_ino;
    long long d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

struct node {
    char* path;
    struct node* next;
};

struct walk {
    pthread_mutex_t lock;
    pthread_cond_t cond;
    struct node* head;
    /* Directories popped but not yet fully read; while it is above zero, an empty stack may still
       fill up again. */
    int active;
    long long files;
    long long bytes;
};

static void push(struct walk* w, struct node* list)
{
    if (!list)
        return;
    pthread_mutex_lock(&w->lock);
    struct node* last = list;
    /* Finds the tail so that the whole list is spliced in under one lock. */
    while (last->next)
        last = last->next;
    last->next = w->head;
    w->head = list;
    pthread_cond_broadcast(&w->cond);
    pthread_mutex_unlock(&w->lock);
}

static void read_dir(struct walk* w, const char* path, char* buf, long long* files, long long* bytes)
{
    /* A directory that can't be opened, or a path that is itself a symlink, adds nothing to the
       totals. */
    int fd = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    size_t plen = strlen(path);
    struct node* subdirs = NULL;
    for (;;) {
        long n = syscall(SYS_getdents64, fd, buf, 65536);
        if (n <= 0)
            break;
        for (long off = 0; off < n;) {
            struct dirent64_rec* de = (struct dirent64_rec*)(buf + off);
            /* Advanced before the checks below, so that their continue moves on to the next
               record. */
            off += de->d_reclen;
            const char* name = de->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            struct statx st;
            if (statx(fd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                      STATX_TYPE | STATX_MODE | STATX_NLINK | STATX_INO | STATX_SIZE | STATX_BLOCKS |
                          STATX_ATIME | STATX_MTIME | STATX_CTIME,
                      &st) != 0)
                continue;
            if (S_ISREG(st.stx_mode)) {
                /* Counted per name: a file with two hard links in the tree adds its size twice. */
                ++*files;
                *bytes += (long long)st.stx_size;
            } else if (S_ISDIR(st.stx_mode)) {
                size_t nlen = strlen(name);
                struct node* d = malloc(sizeof *d);
                /* Room for the slash and the terminating NUL: "/a" and "bc" need 2 + 2 + 2 = 6
                   bytes for "/a/bc". */
                d->path = malloc(plen + nlen + 2);
                memcpy(d->path, path, plen);
                d->path[plen] = '/';
                memcpy(d->path + plen + 1, name, nlen + 1);
                d->next = subdirs;
                subdirs = d;
            }
        }
    }
    close(fd);
    push(w, subdirs);
}

static void* worker(void* arg)
{
    struct walk* w = arg;
    char* buf = malloc(65536);
    long long files = 0, bytes = 0;
    for (;;) {
        pthread_mutex_lock(&w->lock);
        while (!w->head && w->active > 0)
            pthread_cond_wait(&w->cond, &w->lock);
        if (!w->head) {
            pthread_cond_broadcast(&w->cond);
            pthread_mutex_unlock(&w->lock);
            break;
        }
        struct node* d = w->head;
        w->head = d->next;
        /* Raised under the same lock as the pop; otherwise another worker could see an empty stack
           with nobody active and quit early. */
        ++w->active;
        pthread_mutex_unlock(&w->lock);
        read_dir(w, d->path, buf, &files, &bytes);
        free(d->path);
        free(d);
        pthread_mutex_lock(&w->lock);
        /* Lowered only after read_dir has pushed the subdirectories, so the count can't reach zero
           while work is still to come. */
        --w->active;
        pthread_cond_broadcast(&w->cond);
        pthread_mutex_unlock(&w->lock);
    }
    pthread_mutex_lock(&w->lock);
    w->files += files;
    w->bytes += bytes;
    pthread_mutex_unlock(&w->lock);
    free(buf);
    return NULL;
}

struct bare_walk_result bare_walk(const char* root, int threads)
{
    struct walk w;
    pthread_mutex_init(&w.lock, NULL);
    pthread_cond_init(&w.cond, NULL);
    w.head = malloc(sizeof *w.head);
    w.head->path = strdup(root);
    w.head->next = NULL;
    w.active = 0;
    w.files = 0;
    w.bytes = 0;
    pthread_t* pool = malloc(sizeof(pthread_t) * (size_t)threads);
    for (int i = 0; i < threads; ++i)
        pthread_create(&pool[i], NULL, worker, &w);
    for (int i = 0; i < threads; ++i)
        pthread_join(pool[i], NULL);
    free(pool);
    pthread_mutex_destroy(&w.lock);
    pthread_cond_destroy(&w.cond);
    struct bare_walk_result r = {w.files, w.bytes};
    return r;
}
